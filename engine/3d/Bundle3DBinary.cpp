// The .c3b (binary) branch of the model reader. Every count is checked
// against the bytes that follow before it allocates or reads.
#include <memory>
#include <new>
#include <string>

#include "3d/Bundle3D.h"
#include "core/Log.h"

namespace kiln {

namespace {

// Section type codes, matched against the type field of the reference table by seekToFirstType.
constexpr unsigned int kSectionNodes = 2;
constexpr unsigned int kSectionAnimation = 3;
constexpr unsigned int kSectionMaterials = 16;
constexpr unsigned int kSectionMeshes = 34;
constexpr unsigned int kSectionSkin = 36;

// Node trees deeper than this are refused (they only come from broken files).
constexpr int kMaxBinaryNodeDepth = 256;

// 64 bytes, one 4x4 float matrix, used in the smallest-size checks below.
constexpr size_t kMatrixBytes = 16 * sizeof(float);

// Attribute slots by the usage codes of the oldest binary layout.
int slotForUsageCode(uint32_t code) {
    // Codes 0 to 5 map to slots in parseGLProgramAttribute's list: code 3 gives slot 6, the NORMAL
    // entry. Larger codes pass through unchanged.
    static const int slots[] = {0, 1, 2, 6, 7, 8};
    return code < 6 ? slots[code] : static_cast<int>(code);
}

// A vertex attribute has one to four components.
bool validComponentCount(uint32_t count) { return count >= 1 && count <= 4; }

// The oldest layouts name only a diffuse texture per material.
NMaterialData diffuseOnlyMaterial(const std::string& filename) {
    NTextureData texture;
    texture.filename = filename;
    texture.type = NTextureData::Usage::Diffuse;
    NMaterialData material;
    material.textures.push_back(texture);
    return material;
}

} // namespace

// Binary meshes.

bool Bundle3D::loadMeshDatasBinary_0_1(MeshDatas& meshdatas) {
    // The section here holds an attribute count, (usage, size) pairs, a float count, the floats,
    // an index count and the indices.
    if (!seekToFirstType(kSectionMeshes)) {
        return failed("no mesh section");
    }
    auto* mesh = new (std::nothrow) MeshData();
    if (!mesh) {
        return false;
    }
    // Frees the mesh on every early return; the mesh is released only when it is pushed.
    std::unique_ptr<MeshData> guard(mesh);
    uint32_t attribCount = 0;
    // Each attribute is two u32 values, hence 8 bytes per entry.
    if (!_reader.readU32(attribCount) || attribCount == 0 || !_reader.fits(attribCount, 8)) {
        return failed("bad attribute count");
    }
    for (uint32_t i = 0; i < attribCount; ++i) {
        uint32_t usage = 0;
        uint32_t size = 0;
        if (!_reader.readU32(usage) || !_reader.readU32(size) || !validComponentCount(size)) {
            return failed("bad attribute");
        }
        MeshVertexAttrib attrib;
        attrib.size = static_cast<GLint>(size);
        // This layout stores only floats, so the byte size is four per component: size 3 gives 12.
        attrib.type = GL_FLOAT;
        attrib.attribute = slotForUsageCode(usage);
        attrib.sizeInBytes = attrib.size * 4;
        mesh->attributes.push_back(attrib);
    }
    uint32_t floatCount = 0;
    // An empty vertex array is refused.
    if (!_reader.readU32(floatCount) || floatCount == 0 || !_reader.fits(floatCount, 4)) {
        return failed("bad vertex count");
    }
    mesh->vertexFloatCount = static_cast<int>(floatCount);
    mesh->vertices.resize(floatCount);
    if (!_reader.readExact(mesh->vertices.data(), 4, floatCount)) {
        return failed("short vertices");
    }
    uint32_t indexCount = 0;
    // A count of zero passes, which leaves an empty part whose box is the default one.
    if (!_reader.readU32(indexCount) || !_reader.fits(indexCount, 2)) {
        return failed("bad index count");
    }
    MeshData::IndexArray indices(indexCount);
    if (!_reader.readExact(indices.data(), 2, indexCount)) {
        return failed("short indices");
    }
    const size_t vertexCount = mesh->getVertexCount();
    for (unsigned short index : indices) {
        // Indices are checked before they are kept, so every kept index names an existing vertex.
        if (index >= vertexCount) {
            return failed("index past the vertices");
        }
    }
    mesh->partIndices.push_back(std::move(indices));
    // The box is computed from the indices that were just moved into partIndices.
    mesh->partBoxes.push_back(
        calculateAABB(mesh->vertices, mesh->getPerVertexSize(), mesh->partIndices.back()));
    meshdatas.meshes.push_back(guard.release());
    return true;
}

bool Bundle3D::loadMeshDatasBinary(MeshDatas& meshdatas) {
    if (!seekToFirstType(kSectionMeshes)) {
        return failed("no mesh section");
    }
    uint32_t meshCount = 0;
    // Each mesh takes at least its 4-byte attribute count.
    if (!_reader.readU32(meshCount) || !_reader.fits(meshCount, 4)) {
        return failed("bad mesh count");
    }
    for (uint32_t m = 0; m < meshCount; ++m) {
        std::unique_ptr<MeshData> mesh(new (std::nothrow) MeshData());
        if (!mesh) {
            return false;
        }
        uint32_t attribCount = 0;
        // An attribute takes at least 12 bytes: a size and two string lengths.
        if (!_reader.readU32(attribCount) || attribCount == 0 || !_reader.fits(attribCount, 12)) {
            return failed("bad attribute count");
        }
        mesh->attributeCount = static_cast<int>(attribCount);
        for (uint32_t i = 0; i < attribCount; ++i) {
            uint32_t size = 0;
            std::string type;
            std::string name;
            if (!_reader.readU32(size) || !validComponentCount(size) || !_reader.readString(type) ||
                !_reader.readString(name)) {
                return failed("bad attribute");
            }
            MeshVertexAttrib attrib;
            attrib.size = static_cast<GLint>(size);
            // Unknown type or attribute names become 0 and -1, not failures.
            attrib.type = parseGLType(type);
            attrib.attribute = parseGLProgramAttribute(name);
            // The byte size assumes four-byte components, whatever type was parsed.
            attrib.sizeInBytes = attrib.size * 4;
            mesh->attributes.push_back(attrib);
        }
        uint32_t floatCount = 0;
        if (!_reader.readU32(floatCount) || floatCount == 0 || !_reader.fits(floatCount, 4)) {
            return failed("bad vertex count");
        }
        mesh->vertices.resize(floatCount);
        if (!_reader.readExact(mesh->vertices.data(), 4, floatCount)) {
            return failed("short vertices");
        }
        uint32_t partCount = 0;
        // A part takes at least 8 bytes: an id length and an index count.
        if (!_reader.readU32(partCount) || !_reader.fits(partCount, 8)) {
            return failed("bad part count");
        }
        // Computed once the vertices have been read; every part is checked against the same vertex
        // count.
        const size_t vertexCount = mesh->getVertexCount();
        const int stride = mesh->getPerVertexSize();
        for (uint32_t p = 0; p < partCount; ++p) {
            std::string id;
            uint32_t indexCount = 0;
            if (!_reader.readString(id) || !_reader.readU32(indexCount) ||
                !_reader.fits(indexCount, 2)) {
                return failed("bad part");
            }
            MeshData::IndexArray indices(indexCount);
            if (!_reader.readExact(indices.data(), 2, indexCount)) {
                return failed("short indices");
            }
            for (unsigned short index : indices) {
                if (index >= vertexCount) {
                    return failed("index past the vertices");
                }
            }
            mesh->partIds.push_back(id);
            // The box is computed before the move, while indices still holds the data.
            mesh->partBoxes.push_back(calculateAABB(mesh->vertices, stride, indices));
            mesh->partIndices.push_back(std::move(indices));
            // Stays equal to the number of parts read so far.
            mesh->partCount = static_cast<int>(mesh->partIndices.size());
        }
        meshdatas.meshes.push_back(mesh.release());
    }
    return true;
}

// Binary materials.

bool Bundle3D::loadMaterialsBinary_0_1(MaterialDatas& materialdatas) {
    if (!seekToFirstType(kSectionMaterials)) {
        return failed("no material section");
    }
    std::string path;
    if (!_reader.readString(path) || path.empty()) {
        return failed("bad texture path");
    }
    // A single diffuse texture, with its path made relative to the model's directory.
    materialdatas.materials.push_back(diffuseOnlyMaterial(_modelDirectory + path));
    return true;
}

bool Bundle3D::loadMaterialsBinary_0_2(MaterialDatas& materialdatas) {
    if (!seekToFirstType(kSectionMaterials)) {
        return failed("no material section");
    }
    uint32_t count = 0;
    // Each entry takes at least a 4-byte string length.
    if (!_reader.readU32(count) || !_reader.fits(count, 4)) {
        return failed("bad material count");
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::string path;
        if (!_reader.readString(path)) {
            return failed("bad texture path");
        }
        // An empty path ends the list; materials read before it are kept, and the call still
        // succeeds.
        if (path.empty()) {
            break;
        }
        materialdatas.materials.push_back(diffuseOnlyMaterial(_modelDirectory + path));
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary(MaterialDatas& materialdatas) {
    if (!seekToFirstType(kSectionMaterials)) {
        return failed("no material section");
    }
    uint32_t count = 0;
    // A material takes at least its id length, 14 floats and a texture count.
    if (!_reader.readU32(count) || !_reader.fits(count, 4 + 56 + 4)) {
        return failed("bad material count");
    }
    for (uint32_t i = 0; i < count; ++i) {
        NMaterialData material;
        float colours[14];
        uint32_t textureCount = 0;
        if (!_reader.readString(material.id) || !_reader.readExact(colours, 4, 14) ||
            !_reader.readU32(textureCount) || !_reader.fits(textureCount, 4 * 5 + 16)) {
            return failed("bad material");
        }
        for (uint32_t t = 0; t < textureCount; ++t) {
            NTextureData texture;
            std::string path;
            float mapping[4];
            std::string usage;
            std::string wrapU;
            std::string wrapV;
            if (!_reader.readString(texture.id) || texture.id.empty() ||
                !_reader.readString(path) || path.empty() || !_reader.readExact(mapping, 4, 4) ||
                !_reader.readString(usage) || !_reader.readString(wrapU) ||
                !_reader.readString(wrapV)) {
                return failed("bad texture");
            }
            // Wrap names go through parseGLType, so "REPEAT" and "CLAMP" give GL_REPEAT and
            // GL_CLAMP_TO_EDGE; unknown usage names give Unknown.
            texture.filename = _modelDirectory + path;
            texture.type = parseGLTextureType(usage);
            texture.wrapModeU = parseGLType(wrapU);
            texture.wrapModeV = parseGLType(wrapV);
            material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

// Binary nodes.

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas) {
    if (!seekToFirstType(kSectionNodes)) {
        return failed("no node section");
    }
    uint32_t rootCount = 0;
    // Each root takes at least 77 bytes: the id length, the flag byte, the matrix, the part count
    // and the child count.
    if (!_reader.readU32(rootCount) || !_reader.fits(rootCount, 4 + 1 + kMatrixBytes + 8)) {
        return failed("bad node count");
    }
    for (uint32_t i = 0; i < rootCount; ++i) {
        bool skeleton = false;
        // The flag applies per root tree: any flagged node in the tree sends the whole root into
        // skeleton instead of nodes.
        NodeData* node = parseNodesRecursivelyBinary(skeleton, 0);
        if (!node) {
            return failed("bad node");
        }
        (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    return true;
}

NodeData* Bundle3D::parseNodesRecursivelyBinary(bool& skeleton, int depth) {
    // Recursion depth is bounded, so a file with a very deep chain of children fails instead of
    // recursing without end.
    if (depth > kMaxBinaryNodeDepth) {
        return nullptr;
    }
    // The node is owned here until its tree is complete, and an early null return frees it.
    std::unique_ptr<NodeData> node(new (std::nothrow) NodeData());
    if (!node) {
        return nullptr;
    }
    uint8_t flag = 0;
    uint32_t partCount = 0;
    // A node record holds an id, a skeleton flag byte, a transform and a part count. Each part
    // takes at least 16 bytes: two string lengths, a bone count and a mapping count.
    if (!_reader.readString(node->id) || !_reader.readByte(flag) ||
        !_reader.readExact(node->transform.m, 4, 16) || !_reader.readU32(partCount) ||
        !_reader.fits(partCount, 4 + 4 + 4 + 4)) {
        return nullptr;
    }
    if (flag) {
        skeleton = true;
    }
    for (uint32_t p = 0; p < partCount; ++p) {
        auto* part = new (std::nothrow) ModelData();
        if (!part) {
            return nullptr;
        }
        // The part is added to the node before its fields are read and is then filled in place.
        node->modelParts.push_back(part);
        uint32_t boneCount = 0;
        // Both ids must be non-empty, and each bone takes at least a name length and a matrix.
        if (!_reader.readString(part->meshPartId) || part->meshPartId.empty() ||
            !_reader.readString(part->materialId) || part->materialId.empty() ||
            !_reader.readU32(boneCount) || !_reader.fits(boneCount, 4 + kMatrixBytes)) {
            return nullptr;
        }
        for (uint32_t b = 0; b < boneCount; ++b) {
            std::string name;
            Mat4 pose;
            if (!_reader.readString(name) || !_reader.readExact(pose.m, 4, 16)) {
                return nullptr;
            }
            // Bone names and inverse bind poses stay parallel, so entry i of one list belongs to
            // entry i of the other.
            part->bones.push_back(name);
            part->inverseBindPoses.push_back(pose);
        }
        uint32_t mappingCount = 0;
        // Each mapping entry is a count n followed by n 4-byte values, which are skipped with a
        // relative seek rather than read: n = 5 skips 20 bytes.
        if (!_reader.readU32(mappingCount) || !_reader.fits(mappingCount, 4)) {
            return nullptr;
        }
        for (uint32_t k = 0; k < mappingCount; ++k) {
            uint32_t n = 0;
            if (!_reader.readU32(n) || !_reader.fits(n, 4)) {
                return nullptr;
            }
            _reader.seek(static_cast<long int>(n) * 4, 1);
        }
    }
    uint32_t childCount = 0;
    // Children are checked against the same 77-byte minimum as roots.
    if (!_reader.readU32(childCount) || !_reader.fits(childCount, 4 + 1 + kMatrixBytes + 8)) {
        return nullptr;
    }
    for (uint32_t c = 0; c < childCount; ++c) {
        // The same flag reference is passed down, so a flagged descendant marks the whole tree of
        // its root.
        NodeData* child = parseNodesRecursivelyBinary(skeleton, depth + 1);
        if (!child) {
            return nullptr;
        }
        node->children.push_back(child);
    }
    return node.release();
}

// Binary skin.

namespace {

// Gives a bone its local transform. Node bone transforms stay at the position
// of their names even when a file names a parent before the parent's link.
void setBoneTransform(SkinData* skin, const std::string& name, const Mat4& transform) {
    // A name in the skin list gets its slot in skinBoneTransforms directly.
    const int skinIndex = skin->getSkinBoneNameIndex(name);
    if (skinIndex >= 0) {
        skin->skinBoneTransforms[static_cast<size_t>(skinIndex)] = transform;
        return;
    }
    skin->addNodeBoneNames(name);
    // The subtraction treats the combined index as counting skin bones first and node bones after
    // them: with 3 skin bones, combined index 4 is node slot 1.
    const size_t index =
        static_cast<size_t>(skin->getBoneNameIndex(name)) - skin->skinBoneNames.size();
    if (skin->nodeBoneTransforms.size() <= index) {
        // The transform list grows as needed, so the slot exists even when names were added
        // earlier without a transform.
        skin->nodeBoneTransforms.resize(index + 1);
    }
    skin->nodeBoneTransforms[index] = transform;
}

int ensureBoneIndex(SkinData* skin, const std::string& name) {
    int index = skin->getBoneNameIndex(name);
    if (index < 0) {
        skin->addNodeBoneNames(name);
        // Keeps nodeBoneTransforms as long as nodeBoneNames, giving default matrices to parents
        // that have no transform yet.
        skin->nodeBoneTransforms.resize(skin->nodeBoneNames.size());
        index = skin->getBoneNameIndex(name);
    }
    return index;
}

} // namespace

bool Bundle3D::loadSkinDataBinary(SkinData* skindata) {
    if (!seekToFirstType(kSectionSkin)) {
        return failed("no skin section");
    }
    std::string name;
    Mat4 bindShape;
    uint32_t boneCount = 0;
    // The skin header holds a name, a bind-shape matrix and a bone count; each bone takes at least
    // a name length and a matrix (68 bytes).
    if (!_reader.readString(name) || !_reader.readExact(bindShape.m, 4, 16) ||
        !_reader.readU32(boneCount) || !_reader.fits(boneCount, 4 + kMatrixBytes)) {
        return failed("bad skin");
    }
    for (uint32_t i = 0; i < boneCount; ++i) {
        std::string boneName;
        Mat4 pose;
        if (!_reader.readString(boneName) || !_reader.readExact(pose.m, 4, 16)) {
            return failed("bad skin bone");
        }
        skindata->skinBoneNames.push_back(boneName);
        skindata->inverseBindPoses.push_back(pose);
    }
    // One transform per skin bone, filled in by the root and link records below.
    skindata->skinBoneTransforms.resize(skindata->skinBoneNames.size());

    std::string rootName;
    Mat4 rootTransform;
    if (!_reader.readString(rootName) || !_reader.readExact(rootTransform.m, 4, 16)) {
        return failed("bad skin root");
    }
    setBoneTransform(skindata, rootName, rootTransform);
    // The root index is in the combined numbering of skin and node bones.
    skindata->rootBoneIndex = skindata->getBoneNameIndex(rootName);

    uint32_t linkCount = 0;
    // A missing link count is read as zero, and a zero count passes fits, so a skin without links
    // still loads.
    if (!_reader.readU32(linkCount)) {
        linkCount = 0;
    }
    if (!_reader.fits(linkCount, 4 + 4 + kMatrixBytes)) {
        return failed("bad skin link count");
    }
    for (uint32_t i = 0; i < linkCount; ++i) {
        std::string boneName;
        std::string parentName;
        Mat4 transform;
        if (!_reader.readString(boneName) || !_reader.readString(parentName) ||
            !_reader.readExact(transform.m, 4, 16)) {
            return failed("bad skin link");
        }
        // Setting the transform first adds a bone that is not in the skin list as a node bone, so
        // the lookup on the next line finds it.
        setBoneTransform(skindata, boneName, transform);
        const int bone = skindata->getBoneNameIndex(boneName);
        const int parent = ensureBoneIndex(skindata, parentName);
        // Children lists are keyed by parent index; a parent that has no link of its own yet is
        // added by ensureBoneIndex.
        skindata->boneChildren[parent].push_back(bone);
    }
    return true;
}

bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas) {
    SkinData skin;
    // Without a skin, the model still gets one node with one empty part, and the call succeeds.
    if (!loadSkinData("", &skin)) {
        auto* node = new (std::nothrow) NodeData();
        auto* part = new (std::nothrow) ModelData();
        if (!node || !part) {
            delete node;
            delete part;
            return false;
        }
        node->modelParts.push_back(part);
        nodedatas.nodes.push_back(node);
        return true;
    }
    const size_t skinCount = skin.skinBoneNames.size();
    const size_t total = skinCount + skin.nodeBoneNames.size();
    // The bones are owned here until they are attached, and any return frees all of them.
    std::vector<std::unique_ptr<NodeData>> bones(total);
    for (size_t i = 0; i < total; ++i) {
        bones[i].reset(new (std::nothrow) NodeData());
        if (!bones[i]) {
            return false;
        }
        // Bones are numbered like the skin's combined index: skin bones first, then node bones.
        if (i < skinCount) {
            bones[i]->id = skin.skinBoneNames[i];
            bones[i]->transform = skin.skinBoneTransforms[i];
        } else {
            const size_t n = i - skinCount;
            bones[i]->id = skin.nodeBoneNames[n];
            // A node bone with no stored transform keeps the default one.
            if (n < skin.nodeBoneTransforms.size()) {
                bones[i]->transform = skin.nodeBoneTransforms[n];
            }
        }
    }
    // Links may repeat or loop in a broken file: a bone gets one parent at
    // most, the root none, and no bone becomes its own ancestor.
    std::vector<int> parentOf(total, -1);
    // Walks up from `of` through the recorded parents and is true when it meets `candidate`. After
    // B is placed under A, a link placing A under B is refused, because walking up from B reaches
    // A.
    auto isAncestor = [&](int candidate, int of) {
        for (int p = of; p >= 0; p = parentOf[static_cast<size_t>(p)]) {
            if (p == candidate) {
                return true;
            }
        }
        return false;
    };
    const int root = skin.rootBoneIndex;
    for (const auto& entry : skin.boneChildren) {
        const int parent = entry.first;
        if (parent < 0 || static_cast<size_t>(parent) >= total) {
            continue;
        }
        for (int child : entry.second) {
            if (child < 0 || static_cast<size_t>(child) >= total || child == root ||
                parentOf[static_cast<size_t>(child)] >= 0 || isAncestor(child, parent)) {
                continue;
            }
            parentOf[static_cast<size_t>(child)] = parent;
        }
    }
    // Raw pointers stay valid after the unique_ptrs are released, so a parent that has already
    // moved into its own parent can still take children.
    std::vector<NodeData*> raw(total);
    for (size_t i = 0; i < total; ++i) {
        raw[i] = bones[i].get();
    }
    for (const auto& entry : skin.boneChildren) {
        const int parent = entry.first;
        if (parent < 0 || static_cast<size_t>(parent) >= total) {
            continue;
        }
        for (int child : entry.second) {
            // The second pass attaches exactly the links the first pass accepted; a repeated link
            // finds the child already released and is skipped.
            if (child >= 0 && static_cast<size_t>(child) < total &&
                parentOf[static_cast<size_t>(child)] == parent && bones[static_cast<size_t>(child)]) {
                raw[static_cast<size_t>(parent)]->children.push_back(
                    bones[static_cast<size_t>(child)].release());
            }
        }
    }
    // Only the root goes into skeleton, and its subtree comes with it through children.
    if (root >= 0 && static_cast<size_t>(root) < total && bones[static_cast<size_t>(root)]) {
        nodedatas.skeleton.push_back(bones[static_cast<size_t>(root)].release());
    }
    // Bones attached nowhere are freed with `bones`.

    auto* node = new (std::nothrow) NodeData();
    auto* part = new (std::nothrow) ModelData();
    if (!node || !part) {
        delete node;
        delete part;
        return false;
    }
    // The single model part lists the skin bones and their inverse bind poses, in the skin's
    // order.
    part->bones = skin.skinBoneNames;
    part->inverseBindPoses = skin.inverseBindPoses;
    node->modelParts.push_back(part);
    nodedatas.nodes.push_back(node);
    return true;
}

// Binary animations.

bool Bundle3D::loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata) {
    // Up to 0.4, the first animation section is taken whatever the id. Later versions look up the
    // section whose reference id is the requested id plus "animation", so "walk" looks for
    // "walkanimation".
    const bool early = _version == "0.1" || _version == "0.2" || _version == "0.3" ||
                       _version == "0.4";
    const BundleReference* ref = early ? seekToFirstType(kSectionAnimation)
                                       : seekToFirstType(kSectionAnimation,
                                                         id.empty() ? id : id + "animation");
    if (!ref) {
        return failed("no animation section");
    }
    // Versions 0.3 and 0.4 store a count of animations; other versions hold one, so count stays 1.
    const bool counted = _version == "0.3" || _version == "0.4";
    // Every version other than 0.1, 0.2 and 0.3 has a flag byte per key.
    const bool hasFlags = !(_version == "0.1" || _version == "0.2" || _version == "0.3");
    uint32_t count = 1;
    if (counted && (!_reader.readU32(count) || count == 0)) {
        return failed("bad animation count");
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Each animation is read into the same record after a reset, so a skipped one leaves
        // nothing behind.
        animationdata->resetData();
        std::string animationId;
        if (!_reader.readString(animationId)) {
            return failed("bad animation");
        }
        if (!readBinaryAnimation(animationdata, hasFlags)) {
            animationdata->resetData();
            return failed("bad animation");
        }
        // An empty id takes the first animation; otherwise the first one with a matching id is
        // taken.
        if (id.empty() || animationId == id) {
            return true;
        }
    }
    // If none of the count animations matches, the record is left empty.
    animationdata->resetData();
    log("Bundle3D: %s: no animation '%s'", _path.c_str(), id.c_str());
    return false;
}

bool Bundle3D::readBinaryAnimation(Animation3DData* animationdata, bool hasFlags) {
    uint32_t boneCount = 0;
    if (!_reader.readFloat(animationdata->totalTime) || !_reader.readU32(boneCount) ||
        !_reader.fits(boneCount, 8)) {
        return false;
    }
    // The smallest key is 5 bytes with flags (a time and a flag byte), or 44 bytes without them (a
    // time plus all ten floats of rotation, scale and translation).
    const size_t smallestKey = hasFlags ? 5 : 4 + 40;
    for (uint32_t b = 0; b < boneCount; ++b) {
        std::string name;
        uint32_t keyCount = 0;
        if (!_reader.readString(name) || !_reader.readU32(keyCount) ||
            !_reader.fits(keyCount, smallestKey)) {
            return false;
        }
        // operator[] creates the three lists for the bone name, so a bone with zero keys still
        // gets entries, and a repeated name appends to the earlier lists.
        auto& translations = animationdata->translationKeys[name];
        auto& rotations = animationdata->rotationKeys[name];
        auto& scales = animationdata->scaleKeys[name];
        // The reserve is bounded by the fits check above.
        translations.reserve(keyCount);
        rotations.reserve(keyCount);
        scales.reserve(keyCount);
        for (uint32_t k = 0; k < keyCount; ++k) {
            float time = 0.0f;
            // Without a flag byte, all three channels (0x07) are read for every key.
            uint8_t flags = 0x07;
            if (!_reader.readFloat(time) || (hasFlags && !_reader.readByte(flags))) {
                return false;
            }
            // Within a key, the channels follow in this order: rotation (bit 0x01, four floats),
            // then scale (0x02, three floats), then translation (0x04, three floats).
            if (flags & 0x01) {
                float q[4];
                if (!_reader.readExact(q, 4, 4)) return false;
                rotations.emplace_back(time, Quaternion(q[0], q[1], q[2], q[3]));
            }
            if (flags & 0x02) {
                float s[3];
                if (!_reader.readExact(s, 4, 3)) return false;
                scales.emplace_back(time, Vec3(s[0], s[1], s[2]));
            }
            if (flags & 0x04) {
                float t[3];
                if (!_reader.readExact(t, 4, 3)) return false;
                translations.emplace_back(time, Vec3(t[0], t[1], t[2]));
            }
        }
    }
    return true;
}

} // namespace kiln
