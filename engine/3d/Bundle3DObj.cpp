// The OBJ branch of the model reader: one mesh, and per shape a part, a
// material and a node.
#include <new>
#include <string>

#include "3d/Bundle3D.h"
#include "3d/ObjLoader.h"
#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kiln {

bool Bundle3D::loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                       const std::string& fullPath, const char* mtl_basepath) {
    // All three outputs are reset first. A false return therefore leaves them holding only what
    // was pushed before the failure, which may include the mesh and earlier shapes.
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();

    ObjLoader::shapes_t shapes;
    // The loader signals failure with a non-empty string. The text is trimmed before logging.
    const std::string error = ObjLoader::LoadObj(shapes, fullPath.c_str(), mtl_basepath);
    if (!error.empty()) {
        log("Bundle3D: %s: %s", fullPath.c_str(), trim(error).c_str());
        return false;
    }

    // One MeshData holds the vertices of the whole file, and each shape becomes a part of it.
    // meshdatas takes the pointer once it is filled.
    auto* mesh = new (std::nothrow) MeshData();
    if (!mesh) {
        return false;
    }
    const bool hasNormals = !shapes.normals.empty();
    const bool hasTexcoords = !shapes.texcoords.empty();
    // Every attribute is GL_FLOAT, so its byte size is four per component. The attributes are
    // pushed in the same order as the vertex data is interleaved below: position, normal,
    // texcoord.
    auto addAttribute = [mesh](int size, int slot) {
        MeshVertexAttrib attrib;
        attrib.size = size;
        attrib.type = GL_FLOAT;
        attrib.attribute = slot;
        attrib.sizeInBytes = size * 4;
        mesh->attributes.push_back(attrib);
    };
    if (!shapes.positions.empty()) {
        addAttribute(3, 0);
    }
    if (hasNormals) {
        addAttribute(3, 6);
    }
    if (hasTexcoords) {
        addAttribute(2, 2);
    }
    // The vertex count comes from the positions alone, and normals and texcoords are read with the
    // same index v. For example, 9 position floats give 3 vertices; with normals and texcoords
    // each vertex adds 3+3+2 = 8 floats, 24 in all.
    const size_t vertexCount = shapes.positions.size() / 3;
    for (size_t v = 0; v < vertexCount; ++v) {
        mesh->vertices.insert(mesh->vertices.end(), shapes.positions.begin() + v * 3,
                              shapes.positions.begin() + v * 3 + 3);
        if (hasNormals) {
            mesh->vertices.insert(mesh->vertices.end(), shapes.normals.begin() + v * 3,
                                  shapes.normals.begin() + v * 3 + 3);
        }
        if (hasTexcoords) {
            mesh->vertices.insert(mesh->vertices.end(), shapes.texcoords.begin() + v * 2,
                                  shapes.texcoords.begin() + v * 2 + 2);
        }
    }
    meshdatas.meshes.push_back(mesh);

    // The folder keeps its trailing slash: "models/box.obj" gives "models/". A path without a
    // slash gives an empty folder.
    const size_t slash = fullPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    // The stride is taken only after every attribute is added, so calculateAABB steps through the
    // interleaved vertices correctly.
    const int stride = mesh->getPerVertexSize();
    for (size_t i = 0; i < shapes.shapes.size(); ++i) {
        const ObjLoader::shape_t& shape = shapes.shapes[i];
        // The shape's index is the id shared by its mesh part, its material and its model part;
        // shape 2 uses "2" for all three. The node itself is named after the shape.
        const std::string id = std::to_string(i);

        NTextureData texture;
        // Relative to the model's folder; a name leaving the resource folders
        // is dropped like a missing one (the folder alone names no image).
        const std::string& map = shape.material.diffuse_map;
        const std::string resolved =
            map.empty() ? std::string() : FileUtils::getInstance()->resolveReferencedName(map, fullPath);
        texture.filename = resolved.empty() ? folder : resolved;
        texture.type = NTextureData::Usage::Diffuse;
        texture.wrapModeU = GL_CLAMP_TO_EDGE;
        texture.wrapModeV = GL_CLAMP_TO_EDGE;
        NMaterialData material;
        material.id = id;
        material.textures.push_back(texture);
        materialdatas.materials.push_back(material);

        mesh->partIndices.push_back(shape.indices);
        // Each part's box covers only the vertices that this shape's indices reference.
        mesh->partBoxes.push_back(calculateAABB(mesh->vertices, stride, shape.indices));
        mesh->partIds.push_back(id);

        auto* node = new (std::nothrow) NodeData();
        auto* part = new (std::nothrow) ModelData();
        // If either allocation fails, both pointers are deleted (deleting a null does nothing) and
        // loading stops, leaving the earlier shapes in the outputs.
        if (!node || !part) {
            delete node;
            delete part;
            return false;
        }
        node->id = shape.name;
        part->meshPartId = id;
        part->materialId = id;
        node->modelParts.push_back(part);
        nodedatas.nodes.push_back(node);
    }
    return true;
}

} // namespace kiln
