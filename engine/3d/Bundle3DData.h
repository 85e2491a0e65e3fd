#pragma once

#include <GLES2/gl2.h>
#include <map>
#include <string>
#include <vector>

#include "3d/AABB.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec3.h"

namespace kiln {

// Plain records that the model readers fill and the 3D classes consume.

// One attribute of an interleaved vertex: `size` floats for shader slot
// `attribute`.
struct MeshVertexAttrib {
    GLint size = 0;
    GLenum type = 0;
    int attribute = 0;
    int sizeInBytes = 0;
};

// One vertex array shared by one or more index lists (the mesh parts).
struct MeshData {
    using IndexArray = std::vector<unsigned short>;

    std::vector<float> vertices;
    int vertexFloatCount = 0;
    std::vector<IndexArray> partIndices;
    std::vector<std::string> partIds;
    std::vector<AABB> partBoxes;
    int partCount = 0;
    std::vector<MeshVertexAttrib> attributes;
    int attributeCount = 0;

    // Bytes per vertex: the attributes' sizes added up.
    int getPerVertexSize() const;
    // Whole vertices held by `vertices` (0 for an empty layout).
    size_t getVertexCount() const;
    void resetData();
    MeshData() = default;
    ~MeshData() { resetData(); }
};

struct MeshDatas {
    std::vector<MeshData*> meshes;

    void resetData();
    MeshDatas() = default;
    MeshDatas(const MeshDatas&) = delete;
    MeshDatas& operator=(const MeshDatas&) = delete;
    ~MeshDatas() { resetData(); }
};

// Names that the model files use for a texture's purpose.
enum class TextureUsage : int {
    Unknown = 0,
    None = 1,
    Diffuse = 2,
    Emissive = 3,
    Ambient = 4,
    Specular = 5,
    Shininess = 6,
    Normal = 7,
    Bump = 8,
    Transparency = 9,
    Reflection = 10,
};

struct NTextureData {
    using Usage = TextureUsage;

    std::string id;
    std::string filename;
    Usage type = Usage::Unknown;
    GLenum wrapModeU = GL_CLAMP_TO_EDGE;
    GLenum wrapModeV = GL_CLAMP_TO_EDGE;
};

struct NMaterialData {
    std::vector<NTextureData> textures;
    std::string id;

    const NTextureData* getTextureByUsage(NTextureData::Usage usage) const;
};

struct MaterialDatas {
    std::vector<NMaterialData> materials;

    void resetData() { materials.clear(); }
    const NMaterialData* getMaterialData(const std::string& materialId) const;
};

// One drawable part of a node: which mesh part, with which material and bones.
struct ModelData {
    std::string meshPartId;
    std::string materialId;
    std::vector<std::string> bones;
    std::vector<Mat4> inverseBindPoses;

    virtual ~ModelData() { resetData(); }
    virtual void resetData();
};

// One node of a model's hierarchy; owns its model parts and children.
struct NodeData {
    std::string id;
    Mat4 transform;
    std::vector<ModelData*> modelParts;
    std::vector<NodeData*> children;

    NodeData() = default;
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;
    virtual ~NodeData() { resetData(); }
    virtual void resetData();
};

struct NodeDatas {
    std::vector<NodeData*> skeleton;
    std::vector<NodeData*> nodes;

    NodeDatas() = default;
    NodeDatas(const NodeDatas&) = delete;
    NodeDatas& operator=(const NodeDatas&) = delete;
    virtual ~NodeDatas() { resetData(); }
    void resetData();
};

// The bone set of a skinned model in the old formats. A combined index counts
// skin bones first, then node bones.
struct SkinData {
    std::vector<std::string> skinBoneNames;
    std::vector<std::string> nodeBoneNames;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneTransforms;
    std::vector<Mat4> nodeBoneTransforms;
    std::map<int, std::vector<int>> boneChildren;
    int rootBoneIndex = -1;

    void resetData();
    void addSkinBoneNames(const std::string& name);
    void addNodeBoneNames(const std::string& name);
    int getSkinBoneNameIndex(const std::string& name) const;
    int getBoneNameIndex(const std::string& name) const;
};

struct Animation3DData {
    struct Vec3Key {
        Vec3Key() = default;
        Vec3Key(float t, const Vec3& v) : time(t), value(v) {}
        float time = 0.0f;
        Vec3 value;
    };
    struct QuatKey {
        QuatKey() = default;
        QuatKey(float t, const Quaternion& q) : time(t), value(q) {}
        float time = 0.0f;
        Quaternion value;
    };

    std::map<std::string, std::vector<Vec3Key>> translationKeys;
    std::map<std::string, std::vector<QuatKey>> rotationKeys;
    std::map<std::string, std::vector<Vec3Key>> scaleKeys;
    float totalTime = 0.0f;

    void resetData();
};

} // namespace kiln
