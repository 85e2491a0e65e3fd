#pragma once

#include <GLES2/gl2.h>
#include <functional>
#include <list>
#include <string>

#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/Mat4.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"

namespace kiln {

class Sprite;

// An off-screen framebuffer whose colour target is a texture. Whatever is
// visited between `begin` and `end` (or by the node's own draw when auto draw
// is on) is drawn into the texture, which is shown through a child sprite and
// can be read back or saved.
class RenderTexture : public Node {
public:
    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;

    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h);

    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    virtual void clearDepth(float depthValue);
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);

    void clear(float r, float g, float b, float a);

    // The caller owns (releases) the image; null without a texture.
    Image* newImage(bool flipImage = true);

    // Saves into the writable folder once the queued command runs; every
    // save of a frame is served. The name must be relative and stay inside
    // that folder: an absolute name, a ".." component, a folder that does not
    // exist and a symbolic link on the way are refused (false). The callback
    // runs only after a successful save; a failed save is logged.
    bool saveToFile(const std::string& filename, bool isRGBA = true, SaveCallback callback = nullptr);
    bool saveToFile(const std::string& filename, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    unsigned int getClearFlags() const { return _clearFlags; }
    void setClearFlags(unsigned int clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool isAutoDraw) { _autoDraw = isAutoDraw; }
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    GLuint getFramebuffer() const { return _FBO; }
    GLuint getDepthRenderbuffer() const { return _depthRenderBuffer; }

    // Whether a file name is a relative path that stays inside its folder.
    static bool isConfinedFileName(const std::string& filename);

protected:
    RenderTexture() = default;
    ~RenderTexture() override;

    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    struct PendingSave;
    void onSaveToFile(PendingSave* save, const std::string& fullpath, bool isRGBA);
    // Fits the projection top to the texture (squeezes the window onto it).
    void fitProjectionToTexture();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Image* _UITextureImage = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor;
    GLclampf _clearDepth = 0.0f;
    GLint _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    struct PendingSave {
        CustomCommand command;
        SaveCallback callback;
        bool done = false;
    };
    // A list: each command stays where the renderer's queue points at it.
    std::list<PendingSave> _pendingSaves;
    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
};

}  // namespace kiln
