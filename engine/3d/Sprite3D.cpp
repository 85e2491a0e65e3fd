/*
 * Loads a model file (.obj, .c3b or .c3t) into meshes, a skeleton and child sprites, then draws
 * each mesh as a mesh command. Parsed records are cached by full path: a later load of the same
 * file rebuilds meshes from the cached records and shares their vertex data. Loading runs
 * initWithFile → clearModel → cache or file loader → initFrom → createNode and
 * createAttachSprite3DNode → genGLProgramState. Each draw updates bones, picks lit or unlit
 * program states from the scene lights, and sorts transparent meshes by view depth.
 */
#include "3d/Sprite3D.h"

#include <cctype>
#include <memory>
#include <new>

#include "3d/AttachNode.h"
#include "3d/BaseLight.h"
#include "3d/Bundle3D.h"
#include "3d/Mesh.h"
#include "3d/MeshSkin.h"
#include "3d/MeshVertexData.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3DCache.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexBuffer.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneServices.h"
#include "scene/Sprite.h"

namespace kiln {

namespace {

// Indexed by vertex attribute slot; attributeName maps slots 0 to 8 here and gives null for any
// other slot.
const char* const s_attributeNames[] = {"a_position",    "a_color",       "a_texCoord",
                                        "a_texCoord1",   "a_texCoord2",   "a_texCoord3",
                                        "a_normal",      "a_blendWeight", "a_blendIndex"};

std::string lowerExtension(const std::string& path) {
    // The caller must ensure at least four characters; initWithFile checks this first. Example:
    // "Hero.OBJ" gives ".obj".
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// The 2x2 white texture that stands in for none (shared with sprites).
Texture2D* whiteTexture() {
    TextureCache* cache = RenderServices::get()->getTextureCache();
    if (!cache) {
        return nullptr;
    }
    Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    if (!texture) {
        // Sixteen bytes make the 2x2 image at 8 bits per component, four bytes per pixel.
        static const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                                255, 255, 255, 255, 255, 255, 255, 255};
        Image* image = new (std::nothrow) Image();
        if (image && image->initWithRawData(white, sizeof(white), 2, 2, 8)) {
            texture = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
        }
        // The image is released whether or not the cache took it; if addImage fails, the result
        // stays null.
        KILN_SAFE_RELEASE(image);
    }
    return texture;
}

// A texture name that names no image (an OBJ shape without a diffuse map
// gives the bare folder).
bool namesAnImage(const std::string& filename) {
    // Example: "models/" is false and "models/hero.png" is true.
    return !filename.empty() && filename.back() != '/';
}

} // namespace

const char* Sprite3D::attributeName(int slot) {
    return slot >= 0 && slot < 9 ? s_attributeNames[slot] : nullptr;
}

Sprite3D* Sprite3D::create(const std::string& modelPath) {
    // The content size is taken from the x and y extents of the world box, so it reflects the node
    // transform at load time.
    return createAutoreleased(new (std::nothrow) Sprite3D(), [&](Sprite3D* sprite) {
        if (!sprite->init() || !sprite->initWithFile(modelPath)) {
            return false;
        }
        const Rect box = sprite->getBoundingBox();
        sprite->setContentSize(box.size);
        return true;
    });
}

Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath) {
    Sprite3D* sprite = create(modelPath);
    if (sprite) {
        // Replaces the texture of every mesh that was loaded.
        sprite->setTexture(texturePath);
    }
    return sprite;
}

Sprite3D::Sprite3D() = default;

Sprite3D::~Sprite3D() {
    clearModel();
}

void Sprite3D::clearModel() {
    // The visibility callbacks capture this sprite, so they are cleared before the meshes are
    // dropped in case a mesh outlives it.
    for (Mesh* mesh : _meshes) {
        mesh->setVisibleChangedCallback(nullptr);
    }
    _meshes.clear();
    _meshVertexDatas.clear();
    KILN_SAFE_RELEASE_NULL(_skeleton);
    removeAllAttachNode();
    // The next getAABB recomputes instead of returning the old model's box.
    _aabbDirty = true;
}

bool Sprite3D::initWithFile(const std::string& path) {
    // Clearing first keeps a second load from stacking meshes onto the first.
    clearModel();
    if (path.size() < 4) {
        log("Sprite3D: '%s' is not a model file", path.c_str());
        return false;
    }
    const std::string ext = lowerExtension(path);
    if (ext != ".obj" && ext != ".c3b" && ext != ".c3t") {
        log("Sprite3D: '%s' is not a model file", path.c_str());
        return false;
    }
    // The cache is tried before either loader, so each file is parsed once per cache lifetime.
    if (loadFromCache(path)) {
        return true;
    }
    return ext == ".obj" ? loadFromObj(path) : loadFromC3x(path);
}

bool Sprite3D::loadFromCache(const std::string& path) {
    // The cache key is the full path, which is also the key cacheAndInit stores under.
    const std::string key = FileUtils::getInstance()->fullPathForFilename(path);
    Sprite3DCache::Sprite3DData* data = Sprite3DCache::getInstance()->getSpriteData(key);
    if (!data || !data->nodedatas || !data->materialdatas) {
        return false;
    }
    // The cached vertex data is shared, not rebuilt, while the skeleton, meshes and child sprites
    // are created anew for this sprite.
    _meshVertexDatas.pushBack(data->meshVertexDatas);
    _skeleton = Skeleton3D::create(data->nodedatas->skeleton);
    KILN_SAFE_RETAIN(_skeleton);
    // With exactly one top-level node, its parts without bones become meshes of this sprite rather
    // than child sprites.
    const bool single = data->nodedatas->nodes.size() == 1;
    for (NodeData* node : data->nodedatas->nodes) {
        if (node) {
            createNode(node, this, *data->materialdatas, single);
        }
    }
    for (NodeData* node : data->nodedatas->skeleton) {
        if (node) {
            createAttachSprite3DNode(node, *data->materialdatas);
        }
    }
    // Each sprite gets program states of its own: a uniform set on one
    // sprite must not show on the others.
    genGLProgramState(false);
    return true;
}

bool Sprite3D::loadFromObj(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // The mesh records only live until the vertex data is built from them. The node and material
    // records pass to the cache on success, so they are deleted here only when loading fails.
    auto meshdatas = std::make_unique<MeshDatas>();
    auto* materialdatas = new (std::nothrow) MaterialDatas();
    auto* nodedatas = new (std::nothrow) NodeDatas();
    if (!materialdatas || !nodedatas ||
        !Bundle3D::loadObj(*meshdatas, *materialdatas, *nodedatas, fullPath)) {
        delete materialdatas;
        delete nodedatas;
        return false;
    }
    return cacheAndInit(fullPath, nodedatas, meshdatas.get(), materialdatas);
}

bool Sprite3D::loadFromC3x(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    Bundle3D* bundle = Bundle3D::getInstance();
    // The bundle is shared: it is loaded with this file, then read from.
    if (!bundle || !bundle->load(fullPath)) {
        return false;
    }
    auto meshdatas = std::make_unique<MeshDatas>();
    auto* materialdatas = new (std::nothrow) MaterialDatas();
    auto* nodedatas = new (std::nothrow) NodeDatas();
    if (!materialdatas || !nodedatas || !bundle->loadMeshDatas(*meshdatas) ||
        !bundle->loadMaterials(*materialdatas) || !bundle->loadNodes(*nodedatas)) {
        log("Sprite3D: cannot build a model from '%s'", path.c_str());
        delete materialdatas;
        delete nodedatas;
        return false;
    }
    return cacheAndInit(fullPath, nodedatas, meshdatas.get(), materialdatas);
}

bool Sprite3D::cacheAndInit(const std::string& key, NodeDatas* nodedatas, MeshDatas* meshdatas,
                            MaterialDatas* materialdatas) {
    // initFrom runs first so that `_meshVertexDatas` is filled before it is copied into the cache
    // entry.
    initFrom(*nodedatas, *meshdatas, *materialdatas);
    auto* data = new (std::nothrow) Sprite3DCache::Sprite3DData();
    // Without a cache entry, the sprite is still built and stays usable; only the records are
    // freed.
    if (!data) {
        delete nodedatas;
        delete materialdatas;
        return true;
    }
    data->meshVertexDatas = _meshVertexDatas;
    data->nodedatas = nodedatas;
    data->materialdatas = materialdatas;
    // An entry the cache does not accept is deleted here.
    if (!Sprite3DCache::getInstance()->addSprite3DData(key, data)) {
        delete data;
    }
    return true;
}

bool Sprite3D::initFrom(const NodeDatas& nodedatas, const MeshDatas& meshdatas,
                        const MaterialDatas& materialdatas) {
    // Null records are skipped, and mesh data whose vertex data cannot be created is dropped;
    // parts that name it are later skipped by createMeshForPart.
    for (const MeshData* meshdata : meshdatas.meshes) {
        if (!meshdata) {
            continue;
        }
        if (MeshVertexData* data = MeshVertexData::create(*meshdata)) {
            _meshVertexDatas.pushBack(data);
        }
    }
    _skeleton = Skeleton3D::create(nodedatas.skeleton);
    // The skeleton is retained past its autorelease and released in clearModel.
    KILN_SAFE_RETAIN(_skeleton);
    const bool single = nodedatas.nodes.size() == 1;
    for (NodeData* node : nodedatas.nodes) {
        if (node) {
            createNode(node, this, materialdatas, single);
        }
    }
    // The skeleton records are walked after the nodes so that parts on bones hang under attach
    // nodes of this sprite's skeleton.
    for (NodeData* node : nodedatas.skeleton) {
        if (node) {
            createAttachSprite3DNode(node, materialdatas);
        }
    }
    // States start unlit; draw regenerates them when a light in the scene matches the light mask.
    genGLProgramState(false);
    return true;
}

MeshIndexData* Sprite3D::getMeshIndexData(const std::string& indexId) const {
    // The first vertex data holding a part with that id wins, in the order vertex data was added.
    for (MeshVertexData* data : _meshVertexDatas) {
        if (MeshIndexData* part = data->getMeshIndexDataById(indexId)) {
            return part;
        }
    }
    return nullptr;
}

Mesh* Sprite3D::createMeshForPart(const NodeData& nodedata, const ModelData& modeldata,
                                  const MaterialDatas& materialdatas, bool withSkin) {
    // A missing part is skipped with a log line; a skin is made only when requested, a skeleton
    // exists and the part lists bones, and a failed skin drops the whole part.
    MeshIndexData* indexData = getMeshIndexData(modeldata.meshPartId);
    if (!indexData) {
        log("Sprite3D: no mesh part '%s'; the part is skipped", modeldata.meshPartId.c_str());
        return nullptr;
    }
    MeshSkin* skin = nullptr;
    if (withSkin && _skeleton && !modeldata.bones.empty()) {
        skin = MeshSkin::create(_skeleton, modeldata.bones, modeldata.inverseBindPoses);
        if (!skin) {
            return nullptr;
        }
    }
    Mesh* mesh = Mesh::create(nodedata.id, indexData, skin);
    if (!mesh) {
        return nullptr;
    }
    // Texture rule: a part without material takes the first material's
    // diffuse texture; otherwise its own material's.
    if (modeldata.materialId.empty()) {
        if (!materialdatas.materials.empty()) {
            const NTextureData* texture =
                materialdatas.materials[0].getTextureByUsage(NTextureData::Usage::Diffuse);
            if (texture && namesAnImage(texture->filename)) {
                mesh->setTexture(texture->filename);
            }
        }
    } else if (const NMaterialData* material = materialdatas.getMaterialData(modeldata.materialId)) {
        const NTextureData* texture = material->getTextureByUsage(NTextureData::Usage::Diffuse);
        TextureCache* cache = RenderServices::get()->getTextureCache();
        if (texture && cache && namesAnImage(texture->filename)) {
            if (Texture2D* tex = cache->addImage(texture->filename)) {
                // Linear filtering with the material's own wrap modes; the mesh is flagged
                // transparent when the material also has a transparency texture, and only once its
                // diffuse texture has loaded.
                Texture2D::TexParams params = {GL_LINEAR, GL_LINEAR, texture->wrapModeU,
                                               texture->wrapModeV};
                tex->setTexParameters(params);
                mesh->setTexture(tex);
                mesh->setTransparent(
                    material->getTextureByUsage(NTextureData::Usage::Transparency) != nullptr);
            }
        }
    }
    return mesh;
}

void Sprite3D::createNode(NodeData* nodedata, Node* root, const MaterialDatas& materialdatas,
                          bool singleSprite) {
    Node* node = nullptr;
    // Each part becomes either a child sprite, when it has no bones and the model has several top
    // nodes, or a mesh of this sprite. Example: bone-less parts A and B both go under root, and
    // `node` ends as B, so the record's children go under B.
    for (ModelData* part : nodedata->modelParts) {
        if (!part) {
            continue;
        }
        if (part->bones.empty() && !singleSprite) {
            Sprite3D* child = createSprite3DNode(nodedata, part, materialdatas);
            if (child && root) {
                root->addChild(child);
            }
            node = child;
            continue;
        }
        Mesh* mesh = createMeshForPart(*nodedata, *part, materialdatas, true);
        if (!mesh) {
            continue;
        }
        _meshes.pushBack(mesh);
        // Visibility changes alter the set of merged boxes, so the cached AABB must be rebuilt.
        mesh->setVisibleChangedCallback([this]() { _aabbDirty = true; });
    }
    // A record without parts still becomes a plain node that carries its transform, so children
    // keep their place in the hierarchy.
    if (nodedata->modelParts.empty()) {
        node = Node::create();
        if (node) {
            node->setName(nodedata->id);
            node->setAdditionalTransform(&nodedata->transform);
            if (root) {
                root->addChild(node);
            }
        }
    }
    // Children of a node whose parts all became meshes of this sprite hang
    // under the same parent, so that they are not lost.
    Node* parent = node ? node : root;
    for (NodeData* child : nodedata->children) {
        if (child) {
            createNode(child, parent, materialdatas, singleSprite);
        }
    }
}

Sprite3D* Sprite3D::createSprite3DNode(NodeData* nodedata, ModelData* modeldata,
                                       const MaterialDatas& materialdatas) {
    // The child is initialised without a file. It borrows this sprite's vertex data only to find
    // the part, then keeps just the vertex data that owns the mesh, so its genGLProgramState
    // builds a single state. No skin is made for child sprites.
    Sprite3D* sprite = createAutoreleased(new (std::nothrow) Sprite3D(), &Sprite3D::init);
    if (!sprite) {
        return nullptr;
    }
    sprite->setName(nodedata->id);
    // The child finds the part through the vertex data of this sprite.
    sprite->_meshVertexDatas = _meshVertexDatas;
    Mesh* mesh = sprite->createMeshForPart(*nodedata, *modeldata, materialdatas, false);
    sprite->_meshVertexDatas.clear();
    if (mesh) {
        if (MeshVertexData* owner = mesh->getMeshIndexData()->getMeshVertexData()) {
            sprite->_meshVertexDatas.pushBack(owner);
        }
        sprite->_meshes.pushBack(mesh);
        mesh->setVisibleChangedCallback([sprite]() { sprite->_aabbDirty = true; });
    }
    sprite->setAdditionalTransform(&nodedata->transform);
    sprite->genGLProgramState(false);
    return sprite;
}

void Sprite3D::createAttachSprite3DNode(NodeData* nodedata, const MaterialDatas& materialdatas) {
    // For each part, the attach node of the bone with the record's id is fetched or created; a
    // record whose id names no bone yields nothing.
    for (ModelData* part : nodedata->modelParts) {
        if (!part) {
            continue;
        }
        if (AttachNode* attach = getAttachNode(nodedata->id)) {
            if (Sprite3D* sprite = createSprite3DNode(nodedata, part, materialdatas)) {
                attach->addChild(sprite);
            }
        }
    }
    for (NodeData* child : nodedata->children) {
        if (child) {
            createAttachSprite3DNode(child, materialdatas);
        }
    }
}

void Sprite3D::genGLProgramState(bool useLight) {
    // One program state is built per vertex data and shared by every mesh on it. Example: texture
    // coordinates and normals without blend attributes, with lighting on, select
    // SHADER_3D_POSITION_NORMAL_TEXTURE; with lighting off, SHADER_3D_POSITION_TEXTURE.
    _shaderUsingLight = useLight;
    std::unordered_map<const MeshVertexData*, GLProgramState*> states;
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (MeshVertexData* data : _meshVertexDatas) {
        const bool textured = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        const bool skinned = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_INDEX) &&
                             data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT);
        const bool lit = useLight && data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_NORMAL);
        const char* name;
        // Skinned meshes always take a skinning program (the untextured
        // position program would draw them at rest); without a texture they
        // draw with the white one.
        if (!textured && !skinned) {
            name = GLProgram::SHADER_3D_POSITION;
        } else if (!textured) {
            name = GLProgram::SHADER_3D_SKINPOSITION_TEXTURE;
        } else if (skinned) {
            name = lit ? GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE
                       : GLProgram::SHADER_3D_SKINPOSITION_TEXTURE;
        } else {
            name = lit ? GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE
                       : GLProgram::SHADER_3D_POSITION_TEXTURE;
        }
        GLProgram* program = cache ? cache->getGLProgram(name) : nullptr;
        GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
        // Vertex data without a program or state is left out of `states`, so its meshes keep
        // whatever state they had; draw skips a mesh whose state is null.
        if (!state) {
            continue;
        }
        // Attributes are interleaved in declaration order. Example: a 12-byte position, a 12-byte
        // normal and a texture coordinate sit at offsets 0, 12 and 24 within one stride. A slot
        // without a name is not bound but still advances the offset.
        long offset = 0;
        const int stride = data->getSizePerVertex();
        for (ssize_t i = 0; i < data->getMeshVertexAttribCount(); ++i) {
            const MeshVertexAttrib& attrib = data->getMeshVertexAttrib(static_cast<int>(i));
            if (const char* attribName = attributeName(attrib.attribute)) {
                state->setVertexAttribPointer(attribName, attrib.size, attrib.type, GL_FALSE,
                                              stride, reinterpret_cast<GLvoid*>(offset));
            }
            offset += attrib.sizeInBytes;
        }
        states[data] = state;
    }
    // Each mesh gets the state of the vertex data that owns its part.
    for (Mesh* mesh : _meshes) {
        MeshIndexData* part = mesh->getMeshIndexData();
        auto it = states.find(part ? part->getMeshVertexData() : nullptr);
        if (it != states.end()) {
            mesh->setGLProgramState(it->second);
        }
    }
}

void Sprite3D::setTexture(const std::string& texFile) {
    TextureCache* cache = RenderServices::get()->getTextureCache();
    // When the image cannot be added, every mesh gets a null texture.
    setTexture(cache ? cache->addImage(texFile) : nullptr);
}

void Sprite3D::setTexture(Texture2D* texture) {
    for (Mesh* mesh : _meshes) {
        mesh->setTexture(texture);
    }
}

Mesh* Sprite3D::getMeshByIndex(int index) const {
    // Out-of-range indices, including any index when there are no meshes, give null.
    if (index < 0 || index >= _meshes.size()) {
        return nullptr;
    }
    return _meshes.at(index);
}

Mesh* Sprite3D::getMeshByName(const std::string& name) const {
    for (Mesh* mesh : _meshes) {
        if (mesh->getName() == name) {
            return mesh;
        }
    }
    return nullptr;
}

Mesh* Sprite3D::getMesh() const { return getMeshByIndex(0); }

AttachNode* Sprite3D::getAttachNode(const std::string& boneName) {
    // Attach nodes are made lazily, one per bone name, and added as children. The result is null
    // when there is no skeleton or no bone has that name.
    auto it = _attachments.find(boneName);
    if (it != _attachments.end()) {
        return it->second;
    }
    Bone3D* bone = _skeleton ? _skeleton->getBoneByName(boneName) : nullptr;
    if (!bone) {
        return nullptr;
    }
    AttachNode* attach = AttachNode::create(bone);
    if (!attach) {
        return nullptr;
    }
    addChild(attach);
    _attachments[boneName] = attach;
    return attach;
}

void Sprite3D::removeAttachNode(const std::string& boneName) {
    auto it = _attachments.find(boneName);
    if (it != _attachments.end()) {
        AttachNode* attach = it->second;
        // The entry is erased before the child is removed, so the map never holds a node that has
        // left the tree.
        _attachments.erase(it);
        removeChild(attach, true);
    }
}

void Sprite3D::removeAllAttachNode() {
    // Moving the map out and clearing it leaves `_attachments` empty while the children are
    // removed.
    auto attachments = std::move(_attachments);
    _attachments.clear();
    for (auto& entry : attachments) {
        removeChild(entry.second, true);
    }
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    // An equal blend function returns early; otherwise the change is pushed to every mesh.
    if (_blend == blendFunc) {
        return;
    }
    _blend = blendFunc;
    for (Mesh* mesh : _meshes) {
        mesh->setBlendFunc(blendFunc);
    }
}

const BlendFunc& Sprite3D::getBlendFunc() const { return _blend; }

void Sprite3D::setGLProgramState(GLProgramState* glProgramState) {
    // This one state overrides the per-vertex-data states, until a change in lighting makes draw
    // call genGLProgramState, which assigns them again.
    Node::setGLProgramState(glProgramState);
    for (Mesh* mesh : _meshes) {
        mesh->setGLProgramState(glProgramState);
    }
}

void Sprite3D::setGLProgram(GLProgram* glprogram) {
    Node::setGLProgram(glprogram);
    // Node builds a state from the program; that state is then passed on to every mesh.
    setGLProgramState(getGLProgramState());
}

void Sprite3D::setCullFace(GLenum cullFace) {
    for (Mesh* mesh : _meshes) {
        mesh->setCullFace(cullFace);
    }
}

void Sprite3D::setCullFaceEnabled(bool enable) {
    for (Mesh* mesh : _meshes) {
        mesh->setCullFaceEnabled(enable);
    }
}

const AABB& Sprite3D::getAABB() const {
    const Mat4 nodeToWorld = getNodeToWorldTransform();
    // The box is reused until a mesh's visibility changes or the node-to-world transform differs
    // from the one it was built with.
    if (!_aabbDirty && nodeToWorld == _nodeToWorldTransform) {
        return _aabb;
    }
    _aabb.reset();
    // Visible mesh boxes are merged in model space, and the result is then moved into world space
    // once.
    for (Mesh* mesh : _meshes) {
        if (mesh->isVisible()) {
            _aabb.merge(mesh->getAABB());
        }
    }
    // An empty box stays empty: transforming its sentinel corners would make
    // a huge box out of nothing.
    if (!_aabb.isEmpty()) {
        _aabb.transform(nodeToWorld);
    }
    _nodeToWorldTransform = nodeToWorld;
    _aabbDirty = false;
    return _aabb;
}

Rect Sprite3D::getBoundingBox() const {
    const AABB& box = getAABB();
    if (box.isEmpty()) {
        return Rect::ZERO;
    }
    // Only x and y are used. Example: min (-1,-2,·) and max (3,4,·) give Rect(-1,-2,4,6).
    return Rect(box._min.x, box._min.y, box._max.x - box._min.x, box._max.y - box._min.y);
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (_skeleton) {
        // Bones are updated before the commands are built, so the skin palettes match this frame.
        _skeleton->updateBoneMatrix();
    }
    const Color3B& c = getDisplayedColor();
    // Colour and opacity go from 0–255 to 0–1; opacity 255 gives w = 1, which is still opaque.
    const Vec4 color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, getDisplayedOpacity() / 255.0f);

    bool lit = false;
    // The sprite counts as lit when any light's flag shares a bit with `_lightMask`. States are
    // regenerated only when this differs from the last choice.
    if (Scene* scene = SceneServices::get()->getRunningScene()) {
        for (const BaseLight* light : scene->getLights()) {
            if ((static_cast<unsigned int>(light->getLightFlag()) & _lightMask) != 0) {
                lit = true;
                break;
            }
        }
    }
    if (lit != _shaderUsingLight) {
        genGLProgramState(lit);
    }

    for (Mesh* mesh : _meshes) {
        if (!mesh->isVisible() || !mesh->getGLProgramState() || mesh->getIndexCount() == 0) {
            continue;
        }
        Texture2D* texture = mesh->getTexture();
        if (!texture && mesh->getSkin()) {
            // Only skinned meshes fall back to the white texture; other meshes without a texture
            // pass texture name 0.
            texture = whiteTexture();
        }
        float globalZ = _globalZOrder;
        const bool transparent = mesh->isTransparent() || color.w < 1.0f;
        if (transparent) {
            if (const Camera* camera = Camera::getVisitingCamera()) {
                const float* v = camera->getViewMatrix().m;
                const float* t = transform.m;
                // Transparent meshes sort by depth: the view-space z of the transform's origin,
                // negated, so farther meshes get larger values. Example: identity view and
                // translation (0,0,-10) give globalZ 10.
                globalZ = -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
            }
        }
        // Each mesh owns its command and reinitialises it every frame, so the renderer receives a
        // pointer that lives as long as the mesh.
        MeshCommand& command = mesh->getMeshCommand();
        command.init(globalZ, texture ? texture->getName() : 0, mesh->getGLProgramState(), _blend,
                     mesh->getVertexBuffer(), mesh->getIndexBuffer(), mesh->getPrimitiveType(),
                     mesh->getIndexFormat(), mesh->getIndexCount(), transform);
        command.setLightMask(_lightMask);
        if (MeshSkin* skin = mesh->getSkin()) {
            // Skinned meshes pass their bone matrix palette along with its size.
            command.setMatrixPaletteSize(static_cast<int>(skin->getMatrixPaletteSize()));
            command.setMatrixPalette(skin->getMatrixPalette());
        }
        command.setDisplayColor(color);
        command.setTransparent(transparent);
        renderer->addCommand(&command);
    }
}

} // namespace kiln
