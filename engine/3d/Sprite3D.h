/*
 * A scene node that is also a BlendProtocol and shows a 3D model: it holds the model's meshes, the
 * vertex data they draw from, an optional skeleton, nodes attached to bones by name, one blend
 * function and a light mask. Meshes are reached by index, by name or through getMesh. The world
 * bounding box and the node-to-world transform it was built from sit in mutable fields, so the
 * const getAABB and getBoundingBox can recompute the box when _aabbDirty is set.
 */
#pragma once

#include <string>
#include <unordered_map>

#include "3d/AABB.h"
#include "3d/Bundle3DData.h"
#include "core/Vector.h"
#include "scene/BlendProtocol.h"
#include "scene/Node.h"

namespace kiln {

class AttachNode;
class GLProgram;
class GLProgramState;
class Mesh;
class MeshIndexData;
class MeshVertexData;
class Skeleton3D;
class Texture2D;

// A node showing a 3D model read from a ".obj", ".c3b" or ".c3t" file.
class Sprite3D : public Node, public BlendProtocol {
public:
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);

    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);

    Mesh* getMeshByIndex(int index) const;
    Mesh* getMeshByName(const std::string& name) const;
    Mesh* getMesh() const;
    // Returns the size of _meshes as a signed count, so it is 0 before any model is loaded.
    ssize_t getMeshCount() const { return _meshes.size(); }
    Skeleton3D* getSkeleton() const { return _skeleton; }

    // The node that follows the bone; null when there is no such bone.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    // The world-space box of the visible meshes; empty when none is visible.
    const AABB& getAABB() const;
    Rect getBoundingBox() const override;

    void setCullFace(GLenum cullFace);
    void setCullFaceEnabled(bool enable);

    // Stored as given with no check; the default has all 32 bits set.
    void setLightMask(unsigned int mask) { _lightMask = mask; }
    unsigned int getLightMask() const { return _lightMask; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setGLProgramState(GLProgramState* glProgramState) override;
    void setGLProgram(GLProgram* glprogram) override;

    bool isUsingLightPrograms() const { return _shaderUsingLight; }

    bool initWithFile(const std::string& path);
    bool initFrom(const NodeDatas& nodedatas, const MeshDatas& meshdatas,
                  const MaterialDatas& materialdatas);

    // The attribute names of the programs by vertex attribute slot.
    static const char* attributeName(int slot);

protected:
    Sprite3D();
    ~Sprite3D() override;

    bool loadFromCache(const std::string& path);
    bool loadFromObj(const std::string& path);
    bool loadFromC3x(const std::string& path);
    bool cacheAndInit(const std::string& key, NodeDatas* nodedatas, MeshDatas* meshdatas,
                      MaterialDatas* materialdatas);

    Sprite3D* createSprite3DNode(NodeData* nodedata, ModelData* modeldata,
                                 const MaterialDatas& materialdatas);
    void createNode(NodeData* nodedata, Node* root, const MaterialDatas& materialdatas,
                    bool singleSprite);
    void createAttachSprite3DNode(NodeData* nodedata, const MaterialDatas& materialdatas);
    Mesh* createMeshForPart(const NodeData& nodedata, const ModelData& modeldata,
                            const MaterialDatas& materialdatas, bool withSkin);
    MeshIndexData* getMeshIndexData(const std::string& indexId) const;
    // Without an argument the program state is generated with useLight false.
    void genGLProgramState(bool useLight = false);
    void clearModel();

    Skeleton3D* _skeleton = nullptr;
    Vector<MeshVertexData*> _meshVertexDatas;
    // Keyed by bone name, so there is at most one attach node per bone.
    std::unordered_map<std::string, AttachNode*> _attachments;
    // Used until setBlendFunc replaces it.
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vector<Mesh*> _meshes;
    // The box, the transform and the dirty flag are mutable so const queries can refresh them; the
    // flag starts true, so the first query computes the box.
    mutable AABB _aabb;
    mutable Mat4 _nodeToWorldTransform;
    mutable bool _aabbDirty = true;
    unsigned int _lightMask = 0xFFFFFFFFu;
    // Reported by isUsingLightPrograms.
    bool _shaderUsingLight = false;
};

} // namespace kiln
