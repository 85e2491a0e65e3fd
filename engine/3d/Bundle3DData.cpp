/*
 * Implements the helpers of the model-loading records: layout arithmetic for interleaved vertex
 * arrays, linear lookups by id or by texture usage, and resetData methods that empty a record and
 * delete the heap objects its pointer vectors hold. Because the destructors of MeshData,
 * MeshDatas, NodeData and NodeDatas call resetData, putting a pointer into those vectors hands
 * over ownership. SkinData keeps each bone name once and numbers bones in one combined index
 * space, skin bones first, then node bones.
 */
#include "3d/Bundle3DData.h"

#include <algorithm>

namespace kiln {

int MeshData::getPerVertexSize() const {
    int size = 0;
    for (const MeshVertexAttrib& attrib : attributes) {
        size += attrib.sizeInBytes;
    }
    return size;
}

size_t MeshData::getVertexCount() const {
    // The JSON reader stores each attribute as its float count times 4 bytes, so dividing by 4
    // gives floats per vertex. For example, attributes of 3 and 2 floats make 20 bytes, which is 5
    // floats, and 50 floats in vertices then give 10 vertices. Integer division drops any partial
    // trailing vertex.
    const int floatsPerVertex = getPerVertexSize() / 4;
    return floatsPerVertex > 0 ? vertices.size() / static_cast<size_t>(floatsPerVertex) : 0;
}

void MeshData::resetData() {
    vertices.clear();
    partIndices.clear();
    partIds.clear();
    partBoxes.clear();
    attributes.clear();
    vertexFloatCount = 0;
    partCount = 0;
    attributeCount = 0;
}

void MeshDatas::resetData() {
    // The meshes are owned here and are deleted before the vector is cleared.
    for (MeshData* mesh : meshes) {
        delete mesh;
    }
    meshes.clear();
}

const NTextureData* NMaterialData::getTextureByUsage(NTextureData::Usage usage) const {
    for (const NTextureData& texture : textures) {
        if (texture.type == usage) {
            return &texture;
        }
    }
    return nullptr;
}

const NMaterialData* MaterialDatas::getMaterialData(const std::string& materialId) const {
    for (const NMaterialData& material : materials) {
        if (material.id == materialId) {
            return &material;
        }
    }
    return nullptr;
}

void ModelData::resetData() {
    bones.clear();
    inverseBindPoses.clear();
}

void NodeData::resetData() {
    id.clear();
    transform.setIdentity();
    // Deleting a child runs its destructor, which calls resetData again, so the whole subtree
    // below this node is freed depth-first.
    for (ModelData* part : modelParts) {
        delete part;
    }
    modelParts.clear();
    for (NodeData* child : children) {
        delete child;
    }
    children.clear();
}

void NodeDatas::resetData() {
    for (NodeData* node : skeleton) {
        delete node;
    }
    skeleton.clear();
    for (NodeData* node : nodes) {
        delete node;
    }
    nodes.clear();
}

void SkinData::resetData() {
    skinBoneNames.clear();
    nodeBoneNames.clear();
    inverseBindPoses.clear();
    skinBoneTransforms.clear();
    nodeBoneTransforms.clear();
    boneChildren.clear();
    rootBoneIndex = -1;
}

void SkinData::addSkinBoneNames(const std::string& name) {
    // A name that is already present is ignored, so each name keeps the index of its first
    // insertion.
    if (std::find(skinBoneNames.begin(), skinBoneNames.end(), name) == skinBoneNames.end()) {
        skinBoneNames.push_back(name);
    }
}

void SkinData::addNodeBoneNames(const std::string& name) {
    if (std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name) == nodeBoneNames.end()) {
        nodeBoneNames.push_back(name);
    }
}

int SkinData::getSkinBoneNameIndex(const std::string& name) const {
    auto it = std::find(skinBoneNames.begin(), skinBoneNames.end(), name);
    return it == skinBoneNames.end() ? -1 : static_cast<int>(it - skinBoneNames.begin());
}

int SkinData::getBoneNameIndex(const std::string& name) const {
    const int skin = getSkinBoneNameIndex(name);
    if (skin >= 0) {
        return skin;
    }
    // Node bone indices follow the skin bones. With 3 skin bones, the node bone at position 1 gets
    // index 4. A name found in both lists resolves to its skin index.
    auto it = std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name);
    if (it == nodeBoneNames.end()) {
        return -1;
    }
    return static_cast<int>(skinBoneNames.size() + (it - nodeBoneNames.begin()));
}

void Animation3DData::resetData() {
    translationKeys.clear();
    rotationKeys.clear();
    scaleKeys.clear();
    totalTime = 0.0f;
}

} // namespace kiln
