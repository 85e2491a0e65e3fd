#pragma once

#include <functional>
#include <string>

#include "3d/AABB.h"
#include "core/Ref.h"
#include "core/Types.h"
#include "renderer/MeshCommand.h"

namespace kiln {

class GLProgramState;
class MeshIndexData;
class MeshSkin;
class MeshVertexData;
class Texture2D;

// One drawable piece of a 3D sprite: a part of a vertex buffer with its
// texture, program state, blend function, visibility and render command.
class Mesh : public Ref {
public:
    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);

    GLuint getVertexBuffer() const;
    bool hasVertexAttrib(int attrib) const;
    ssize_t getMeshVertexAttribCount() const;
    int getVertexSizeInBytes() const;

    void setTexture(Texture2D* tex);
    // A failed image load leaves the mesh without texture.
    void setTexture(const std::string& texPath);
    Texture2D* getTexture() const { return _texture; }

    void setVisible(bool visible);
    bool isVisible() const { return _visible; }

    MeshSkin* getSkin() const { return _skin; }
    void setSkin(MeshSkin* skin);
    MeshIndexData* getMeshIndexData() const { return _meshIndexData; }
    void setMeshIndexData(MeshIndexData* indexdata);

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* glProgramState);

    MeshCommand& getMeshCommand() { return _meshCommand; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blend; }

    GLenum getPrimitiveType() const;
    ssize_t getIndexCount() const;
    GLenum getIndexFormat() const { return GL_UNSIGNED_SHORT; }
    GLuint getIndexBuffer() const;

    const AABB& getAABB() const { return _aabb; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }

    // Culling chosen by the owning sprite; it survives every rebinding.
    void setCullFaceEnabled(bool enabled);
    void setCullFace(GLenum face);

    void setVisibleChangedCallback(const std::function<void()>& callback) {
        _visibilityChanged = callback;
    }

    // Recomputes the model-space box (spelled as the callers know it).
    void calcuateAABB();

protected:
    Mesh() = default;
    ~Mesh() override;

    void bindMeshCommand();

    Texture2D* _texture = nullptr;
    MeshSkin* _skin = nullptr;
    bool _visible = true;
    bool _isTransparent = false;
    std::string _name;
    MeshIndexData* _meshIndexData = nullptr;
    MeshVertexData* _vertexData = nullptr;  // retained with the index data
    GLProgramState* _glProgramState = nullptr;
    MeshCommand _meshCommand;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    AABB _aabb;
    std::function<void()> _visibilityChanged;
    int _cullFaceChoice = -1;  // -1: none made; 0 or 1: off or on
};

} // namespace kiln
