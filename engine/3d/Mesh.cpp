/*
 * Binds a mesh's index data (and the vertex data it refers to), texture, program state, blend
 * function and skin, and keeps its MeshCommand in step. Setters for the texture, index data,
 * program state and blend rebind the command. bindMeshCommand acts only once the program state,
 * index data and texture are all present. The setters retain the new object before dropping the
 * old one. The skin and program state are released only after the current draw, and the box is
 * recomputed whenever the index data or skin changes.
 */
#include "3d/Mesh.h"

#include <new>

#include "3d/Bone3D.h"
#include "3d/MeshSkin.h"
#include "3d/MeshVertexData.h"
#include "renderer/GLProgramState.h"
#include "renderer/IndexBuffer.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexBuffer.h"

namespace kiln {

Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin) {
    auto* mesh = new (std::nothrow) Mesh();
    if (!mesh) {
        return nullptr;
    }
    // The mesh is autoreleased, so the caller must retain it to keep it.
    mesh->autorelease();
    // Nothing is set yet, so this call returns early; the setters below rebind as each piece
    // arrives.
    mesh->bindMeshCommand();
    mesh->_name = name;
    mesh->setMeshIndexData(indexData);
    // The skin is set after the index data because calcuateAABB does nothing without index data.
    mesh->setSkin(skin);
    return mesh;
}

Mesh::~Mesh() {
    KILN_SAFE_RELEASE(_texture);
    KILN_SAFE_RELEASE(_skin);
    KILN_SAFE_RELEASE(_meshIndexData);
    KILN_SAFE_RELEASE(_vertexData);
    KILN_SAFE_RELEASE(_glProgramState);
}

GLuint Mesh::getVertexBuffer() const {
    VertexBuffer* buffer = _meshIndexData ? _meshIndexData->getVertexBuffer() : nullptr;
    return buffer ? buffer->getVBO() : 0;
}

bool Mesh::hasVertexAttrib(int attrib) const { return _vertexData && _vertexData->hasVertexAttrib(attrib); }

ssize_t Mesh::getMeshVertexAttribCount() const {
    return _vertexData ? _vertexData->getMeshVertexAttribCount() : 0;
}

int Mesh::getVertexSizeInBytes() const { return _vertexData ? _vertexData->getSizePerVertex() : 0; }

void Mesh::setTexture(Texture2D* tex) {
    if (tex == _texture) {
        return;
    }
    KILN_SAFE_RETAIN(tex);
    KILN_SAFE_RELEASE(_texture);
    _texture = tex;
    bindMeshCommand();
}

void Mesh::setTexture(const std::string& texPath) {
    TextureCache* cache = RenderServices::get()->getTextureCache();
    // Without a cache, or if the image fails to load, the texture becomes null, and
    // bindMeshCommand then leaves the command as it was.
    setTexture(cache ? cache->addImage(texPath) : nullptr);
}

void Mesh::setVisible(bool visible) {
    if (visible == _visible) {
        return;
    }
    _visible = visible;
    // The callback runs only on a real change of visibility.
    if (_visibilityChanged) {
        _visibilityChanged();
    }
}

void Mesh::setSkin(MeshSkin* skin) {
    if (skin == _skin) {
        return;
    }
    KILN_SAFE_RETAIN(skin);
    // The mesh command queued this frame may still read its matrix palette.
    Renderer::releaseAfterCurrentDraw(_skin);
    _skin = skin;
    calcuateAABB();
}

void Mesh::setMeshIndexData(MeshIndexData* indexdata) {
    if (indexdata == _meshIndexData) {
        return;
    }
    KILN_SAFE_RETAIN(indexdata);
    KILN_SAFE_RELEASE(_meshIndexData);
    _meshIndexData = indexdata;
    // The vertex data comes from the new index data and is retained separately, so null index data
    // also clears it.
    MeshVertexData* vertexData = indexdata ? indexdata->getMeshVertexData() : nullptr;
    KILN_SAFE_RETAIN(vertexData);
    KILN_SAFE_RELEASE(_vertexData);
    _vertexData = vertexData;
    calcuateAABB();
    bindMeshCommand();
}

void Mesh::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) {
        return;
    }
    KILN_SAFE_RETAIN(glProgramState);
    // The mesh command queued this frame may still apply the old state.
    Renderer::releaseAfterCurrentDraw(_glProgramState);
    _glProgramState = glProgramState;
    bindMeshCommand();
}

void Mesh::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blend == blendFunc) {
        return;
    }
    _blend = blendFunc;
    bindMeshCommand();
}

GLenum Mesh::getPrimitiveType() const {
    return _meshIndexData ? _meshIndexData->getPrimitiveType() : GL_TRIANGLES;
}

ssize_t Mesh::getIndexCount() const {
    IndexBuffer* buffer = _meshIndexData ? _meshIndexData->getIndexBuffer() : nullptr;
    return buffer ? buffer->getIndexNumber() : 0;
}

GLuint Mesh::getIndexBuffer() const {
    IndexBuffer* buffer = _meshIndexData ? _meshIndexData->getIndexBuffer() : nullptr;
    return buffer ? buffer->getVBO() : 0;
}

void Mesh::setCullFaceEnabled(bool enabled) {
    // The choice is recorded so that bindMeshCommand applies it again. Before any call the value
    // is -1, and -1 != 0 makes rebinding turn culling on.
    _cullFaceChoice = enabled ? 1 : 0;
    _meshCommand.setCullFaceEnabled(enabled);
}

void Mesh::setCullFace(GLenum face) { _meshCommand.setCullFace(face); }

void Mesh::calcuateAABB() {
    if (!_meshIndexData) {
        return;
    }
    // The box starts as the index data's model-space box. With a skin whose root bone is found, it
    // is moved by the root's world matrix times that bone's inverse bind pose.
    _aabb = _meshIndexData->getAABB();
    if (_skin) {
        if (Bone3D* root = _skin->getRootBone()) {
            _aabb.transform(root->getWorldMat() * _skin->getInvBindPose(root));
        }
    }
}

void Mesh::bindMeshCommand() {
    // If any of the three is missing, the command keeps its previous state.
    if (!_glProgramState || !_meshIndexData || !_texture) {
        return;
    }
    _meshCommand.genMaterialID(_texture->getName(), _glProgramState, getVertexBuffer(),
                               getIndexBuffer(), _blend);
    _meshCommand.setCullFaceEnabled(_cullFaceChoice != 0);
    // Depth testing is switched on at every binding, whatever it was set to before.
    _meshCommand.setDepthTestEnabled(true);
}

} // namespace kiln
