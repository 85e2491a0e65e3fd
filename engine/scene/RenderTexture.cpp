/*
 * Sets up an off-screen framebuffer whose colour attachment is a texture, shows that texture
 * through a child sprite, and routes drawing into it through the renderer's queue. begin pushes
 * both matrix stacks, opens a group command and queues onBegin, which binds the framebuffer and
 * viewport when the queue runs. end queues onEnd, which restores the earlier framebuffer, viewport
 * and matrices, and then pops the group and the stacks, so the two calls must come in pairs. The
 * begin, clear and end commands are members reused on every call, while each save gets its own
 * queued command in a list and reads the pixels back through newImage when its turn comes.
 */
#include "scene/RenderTexture.h"

#include <GLES2/gl2ext.h>
#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/Configuration.h"
#include "core/CreateAutoreleased.h"
#include "core/EngineUtils.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "scene/SceneServices.h"
#include "scene/Sprite.h"

namespace kiln {

namespace {

// Looked up on each call; when a GL_QCOM extension is reported, init allocates a second texture
// that onBegin and newImage attach and clear before attaching the real one again.
bool hasQcomExtension() { return Configuration::getInstance()->checkForGLExtension("GL_QCOM"); }

Renderer* directorRenderer() { return SceneServices::get()->getRenderer(); }

}  // namespace

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format,
                                     GLuint depthStencilFormat) {
    return createAutoreleased(new (std::nothrow) RenderTexture(), [&](RenderTexture* rt) {
        return rt->initWithWidthAndHeight(w, h, format, depthStencilFormat);
    });
}

// A depth-stencil format of 0 means init attaches no depth renderbuffer.
RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format) {
    return create(w, h, format, 0);
}

// RGBA8888 with no depth or stencil buffer.
RenderTexture* RenderTexture::create(int w, int h) {
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

// The texture is not released here because init handed its reference to the sprite. Each GL name
// stays 0 unless init generated it, so only created objects are deleted.
RenderTexture::~RenderTexture() {
    dropHeld(_sprite);
    KILN_SAFE_RELEASE(_textureCopy);
    if (_FBO != 0) {
        glDeleteFramebuffers(1, &_FBO);
    }
    if (_depthRenderBuffer != 0) {
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
    }
    KILN_SAFE_RELEASE(_UITextureImage);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

// Sizes are in points: the target is w and h times the content scale, so 100 x 50 at scale 2 gives
// 200 x 100 pixels, padded to 256 x 128 when NPOT textures are unsupported. Every early exit frees
// the staging buffer. Only the exit after the framebuffer was bound also rebinds the old
// renderbuffer and framebuffer, because the exits before it have not changed either binding.
bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
    SceneServices* director = SceneServices::get();
    _fullRect = _rtTextureRect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    const float scale = director->getContentScaleFactor();
    // Checked in floating point: the product may not fit an int.
    const double wantW = static_cast<double>(w) * scale;
    const double wantH = static_cast<double>(h) * scale;
    int maxSide = Configuration::getInstance()->getMaxTextureSize();
    if (maxSide <= 0) {
        maxSide = 16384;  // the context's figure is not known yet
    }
    // The negated test also refuses NaN, zero and negative sizes. For example, 20000 x 10 at scale
    // 1 fails against the 16384 fallback.
    if (!(wantW >= 1.0 && wantH >= 1.0) || wantW > maxSide || wantH > maxSide) {
        log("RenderTexture: cannot make a %g x %g pixel texture (the largest side is %d)", wantW, wantH, maxSide);
        return false;
    }
    // The cast truncates toward zero, so 100.7 becomes 100; the check above keeps both sides at
    // least 1.
    const int pixelW = static_cast<int>(wantW);
    const int pixelH = static_cast<int>(wantH);
    _fullviewPort = Rect(0, 0, static_cast<float>(pixelW), static_cast<float>(pixelH));

    // Saved so the earlier framebuffer can be bound again at the end of init; onBegin overwrites
    // it for each pass.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);

    int powW = pixelW;
    int powH = pixelH;
    if (!Configuration::getInstance()->supportsNPOT()) {
        powW = ccNextPOT(pixelW);
        powH = ccNextPOT(pixelH);
    }
    // Four bytes per pixel whatever the pixel format. The zeroed buffer gives the texture empty
    // starting content and is reused for the copy texture.
    const size_t dataLen = static_cast<size_t>(powW) * static_cast<size_t>(powH) * 4;
    void* data = std::calloc(dataLen, 1);
    if (data == nullptr) {
        log("RenderTexture: out of memory for a %d x %d texture", powW, powH);
        return false;
    }
    _pixelFormat = format;

    const Size contentSize(static_cast<float>(pixelW), static_cast<float>(pixelH));
    _texture = new (std::nothrow) Texture2D();
    if (_texture == nullptr ||
        !_texture->initWithData(data, static_cast<ssize_t>(dataLen), _pixelFormat, powW, powH, contentSize)) {
        KILN_SAFE_RELEASE_NULL(_texture);
        std::free(data);
        return false;
    }

    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    // The copy matches the main texture in size and format, so swapping it in as the colour
    // attachment in onBegin and newImage leaves the framebuffer complete.
    if (hasQcomExtension()) {
        _textureCopy = new (std::nothrow) Texture2D();
        if (_textureCopy == nullptr || !_textureCopy->initWithData(data, static_cast<ssize_t>(dataLen),
                                                                    _pixelFormat, powW, powH, contentSize)) {
            KILN_SAFE_RELEASE_NULL(_textureCopy);
            KILN_SAFE_RELEASE_NULL(_texture);
            std::free(data);
            return false;
        }
    }

    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);

    // The renderbuffer matches the padded texture size. Only GL_DEPTH24_STENCIL8_OES is also
    // attached as the stencil buffer; any other format serves depth only.
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, powW, powH);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      _depthRenderBuffer);
        }
    }

    _texture->setAliasTexParameters();

    Sprite* sprite = Sprite::createWithTexture(_texture);
    // The sprite holds the texture from here on.
    _texture->release();
    // After the release above, the texture pointer may no longer be valid, so it is only cleared.
    // The framebuffer, copy texture and depth buffer are left for the destructor.
    if (sprite == nullptr) {
        _texture = nullptr;
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
        std::free(data);
        return false;
    }
    // The sprite is flipped in Y because GL writes the texture with a bottom-left origin.
    setSprite(sprite);
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));

    // Auto draw starts off, so visit shows the sprite without rendering the other children into
    // the texture until setAutoDraw(true) is called.
    _autoDraw = false;
    addChild(_sprite);
    std::free(data);
    return true;
}

void RenderTexture::setSprite(Sprite* sprite) {
    // Visited below this node, whether or not it is also a child.
    holdBelow(_sprite, sprite, "RenderTexture::setSprite");
}

// rtBegin places the texture's origin inside a larger virtual area; onBegin derives the viewport
// offset from these three rectangles.
void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

// Multiplies the current projection by an orthographic matrix bounded by ±1/ratio. For a 1024 x
// 768 window and a 256 x 256 texture the ratios are 4 and 3, giving bounds of ±0.25 and ±1/3.
void RenderTexture::fitProjectionToTexture() {
    SceneServices* director = SceneServices::get();
    director->setProjection(director->getProjection());
    const Size texSize = _texture->getContentSizeInPixels();
    const Size size = director->getWinSizeInPixels();
    const float widthRatio = size.width / texSize.width;
    const float heightRatio = size.height / texSize.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
}

// Must be paired with end, which pops both stacks and the group. The matrices captured here are
// reloaded by onBegin when the queue runs. The group collects every command added until end, so
// they render as one block at this node's global Z order.
void RenderTexture::begin() {
    SceneServices* director = SceneServices::get();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _projectionMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _transformMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // Applied here so nodes visited before end see the texture's projection. _projectionMatrix was
    // captured before this fit, so onBegin repeats it on the matrices in effect at render time.
    if (!_keepMatrix && _texture != nullptr) {
        fitProjectionToTexture();
    }

    Renderer* renderer = directorRenderer();
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this]() { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

// Clears colour only; the depth and stencil values are stored as 0 but the flags leave those
// buffers untouched.
void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The clear values are stored on the node and read by onClear when the queue runs. The clear
// command is queued after begin's command, so it runs with the framebuffer already bound.
void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);

    begin();

    _beginWithClearCommand.init(_globalZOrder);
    _beginWithClearCommand.func = [this]() { onClear(); };
    directorRenderer()->addCommand(&_beginWithClearCommand);
}

// A complete pass that only clears: the texture is filled with the colour and nothing else is
// drawn.
void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

// Follows the same order as clear: begin binds the target, the depth clear runs inside it, and end
// restores. The depth value stays stored on the node afterwards.
void RenderTexture::clearDepth(float depthValue) {
    setClearDepth(depthValue);
    begin();
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this]() { onClearDepth(); };
    directorRenderer()->addCommand(&_clearDepthCommand);
    end();
}

void RenderTexture::clearStencil(int stencilValue) {
    // Immediate, on whatever framebuffer is bound now.
    GLint oldStencil = 0;
    // The old clear value is read first and restored afterwards, so other drawing keeps its own
    // stencil clear value.
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(oldStencil);
}

// Queued after every command added since begin. popGroup closes the group begin opened, and the
// two pops undo begin's pushes, so calls must nest exactly.
void RenderTexture::end() {
    Renderer* renderer = directorRenderer();
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this]() { onEnd(); };
    renderer->addCommand(&_endCommand);
    renderer->popGroup();

    SceneServices* director = SceneServices::get();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Runs from the queue: it saves the live matrices for onEnd, then installs the ones captured in
// begin.
void RenderTexture::onBegin() {
    SceneServices* director = SceneServices::get();
    _oldProjMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);

    if (!_keepMatrix && _texture != nullptr) {
        fitProjectionToTexture();
    }

    // Example: a 200-pixel viewport over a 100-point full rect gives a ratio of 2. If the texture
    // starts at x 30 and the full rect at 0, the viewport x is (0 − 30) × 2 = −60, which shifts
    // the drawing so the texture holds its own part of the full area.
    const float ratioW = _fullviewPort.size.width / _fullRect.size.width;
    const float ratioH = _fullviewPort.size.height / _fullRect.size.height;
    const float x = (_fullRect.origin.x - _rtTextureRect.origin.x) * ratioW;
    const float y = (_fullRect.origin.y - _rtTextureRect.origin.y) * ratioH;
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(_fullviewPort.size.width),
               static_cast<GLsizei>(_fullviewPort.size.height));

    // Read again here because the binding in effect at render time may differ from the one seen in
    // init.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);

    // Some tiled GPUs need the target swapped and cleared before reuse.
    if (_textureCopy != nullptr) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    }
}

// setViewport restores the director's viewport, undoing the one set in onBegin, before the saved
// matrices are reloaded.
void RenderTexture::onEnd() {
    SceneServices* director = SceneServices::get();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    director->setViewport();
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

// Swaps in and restores only the clear values named in the flags, so the context's clear colour,
// depth and stencil are unchanged after the call.
void RenderTexture::onClear() {
    GLfloat oldClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLfloat oldDepthClearValue = 0.0f;
    GLint oldStencilClearValue = 0;

    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClearColor);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
        glClearDepthf(_clearDepth);
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencilClearValue);
        glClearStencil(_clearStencil);
    }

    glClear(_clearFlags);

    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        glClearColor(oldClearColor[0], oldClearColor[1], oldClearColor[2], oldClearColor[3]);
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        glClearDepthf(oldDepthClearValue);
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        glClearStencil(oldStencilClearValue);
    }
}

void RenderTexture::onClearDepth() {
    GLfloat oldDepthClearValue = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepthClearValue);
}

// Visits only the sprite and this node's draw. The other children reach the screen only through
// draw when auto draw is on, which renders them into the texture.
void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneServices* director = SceneServices::get();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    if (_sprite != nullptr) {
        _sprite->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// With auto draw on, each frame clears the texture with the stored values and flags, then renders
// every child except the sprite into it. Skipping the sprite keeps it from drawing into the
// texture it shows.
void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_autoDraw) {
        return;
    }
    begin();

    _clearCommand.init(_globalZOrder);
    _clearCommand.func = [this]() { onClear(); };
    renderer->addCommand(&_clearCommand);

    sortAllChildren();
    // By index: a visit may change the list.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child != _sprite) {
            child->visit(renderer, transform, flags);
        }
    }
    end();
}

// Reads the content size (not the padded power-of-two size) directly from the framebuffer at call
// time, outside the queue, so it sees only what has already been rendered.
Image* RenderTexture::newImage(bool flipImage) {
    if (_texture == nullptr) {
        return nullptr;
    }
    const Size size = _texture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);

    auto* image = new (std::nothrow) Image();
    if (image == nullptr) {
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t total = rowBytes * static_cast<size_t>(height);
    // Both staging buffers are freed when the function returns.
    std::unique_ptr<GLubyte[]> buffer(new (std::nothrow) GLubyte[total]);
    std::unique_ptr<GLubyte[]> tempData(new (std::nothrow) GLubyte[total]);
    // On allocation failure the image is still returned, with no pixels set.
    if (!buffer || !tempData) {
        log("RenderTexture: out of memory reading back %d x %d pixels", width, height);
        return image;
    }

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (_textureCopy != nullptr) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    }
    // Alignment 1 packs rows with no padding, matching rowBytes = width × 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, tempData.get());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));

    const GLubyte* pixels = tempData.get();
    // GL rows run bottom-up. Flipping copies row i from row height−1−i, so with 3 rows the copies
    // are 0←2, 1←1 and 2←0.
    if (flipImage) {
        for (int i = 0; i < height; ++i) {
            std::memcpy(&buffer[static_cast<size_t>(i) * rowBytes],
                        &tempData[static_cast<size_t>(height - i - 1) * rowBytes], rowBytes);
        }
        pixels = buffer.get();
    }
    image->initWithRawData(pixels, static_cast<ssize_t>(total), width, height, 8, false);
    return image;
}

namespace {

// Every folder between the writable folder and the file exists and is a
// folder of its own (a symbolic link could lead the save out of the writable
// folder); an existing file of that name is no link either.
bool targetFolderIsSound(const std::string& writable, const std::string& filename) {
    // Walks the name one component at a time, appending each to the writable folder and checking
    // it with lstat, which reports on a link itself rather than its target. For "shots/a.png" it
    // checks <writable>/shots, which must be a real folder, then <writable>/shots/a.png, which may
    // be missing but must not be a link. Empty components such as the one in "a//b" are skipped.
    std::string path = writable;
    size_t start = 0;
    while (start < filename.size()) {
        size_t end = filename.find_first_of("/\\", start);
        const bool last = end == std::string::npos;
        if (last) {
            end = filename.size();
        }
        if (end > start) {
            if (!path.empty() && path.back() != '/') {
                path += '/';
            }
            path += filename.substr(start, end - start);
            struct stat info {};
            const bool exists = ::lstat(path.c_str(), &info) == 0;
            if (exists && S_ISLNK(info.st_mode)) {
                log("RenderTexture: refusing to save '%s' through a symbolic link", filename.c_str());
                return false;
            }
            // Only the last component may be missing; a missing or non-folder component anywhere
            // before it refuses the save.
            if (!last && (!exists || !S_ISDIR(info.st_mode))) {
                log("RenderTexture: cannot save '%s': its folder does not exist", filename.c_str());
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

// Splits on '/' and '\' and refuses an empty name, a leading separator, or any component exactly
// equal to "..". "a/../b" fails, while "a..b" and "..a" pass. The loop runs up to and including
// size, so a trailing separator yields an empty last component, which passes.
bool RenderTexture::isConfinedFileName(const std::string& filename) {
    if (filename.empty() || filename.front() == '/' || filename.front() == '\\') {
        return false;
    }
    size_t start = 0;
    while (start <= filename.size()) {
        size_t end = filename.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = filename.size();
        }
        if (filename.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The format comes from a case-insensitive search for ".png" anywhere in the name, so "A.PNG"
// takes the PNG path. Every other name takes the JPEG path with isRGBA forced to false.
bool RenderTexture::saveToFile(const std::string& filename, bool isRGBA, SaveCallback callback) {
    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos) {
        return saveToFile(filename, Image::Format::PNG, isRGBA, std::move(callback));
    }
    // JPEG has no alpha channel.
    return saveToFile(filename, Image::Format::JPG, false, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& filename, Image::Format format, bool isRGBA,
                               SaveCallback callback) {
    // The file type follows from the name when the image is written.
    (void)format;
    // Both checks run before anything is queued, so a refused name returns false and its callback
    // never runs.
    if (!isConfinedFileName(filename)) {
        log("RenderTexture: refusing to save '%s' outside the writable folder", filename.c_str());
        return false;
    }
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    if (!targetFolderIsSound(writable, filename)) {
        return false;
    }
    // Saves whose commands ran are done with.
    _pendingSaves.remove_if([](const PendingSave& save) { return save.done; });
    // A new node is added and its address captured. std::list keeps that address valid while other
    // saves are added or removed, and only saves already marked done are removed.
    _pendingSaves.emplace_back();
    PendingSave* save = &_pendingSaves.back();
    save->callback = std::move(callback);
    const std::string fullpath = writable + filename;
    save->command.init(_globalZOrder);
    // The lambda holds its own copies of the full path and the flag, so the caller's strings may
    // go away before the command runs.
    save->command.func = [this, save, fullpath, isRGBA]() { onSaveToFile(save, fullpath, isRGBA); };
    directorRenderer()->addCommand(&save->command);
    return true;
}

// Marks the save done first, so the next saveToFile call may drop it from the list. The pixels are
// read back with their rows flipped into top-down order.
void RenderTexture::onSaveToFile(PendingSave* save, const std::string& fullpath, bool isRGBA) {
    save->done = true;
    Image* image = newImage(true);
    bool saved = false;
    if (image != nullptr) {
        saved = image->saveToFile(fullpath, !isRGBA);
        image->release();
    }
    if (!saved) {
        // Reported here; the callback stands for a file that was written.
        log("RenderTexture: could not save the texture to '%s'", fullpath.c_str());
        return;
    }
    if (save->callback) {
        save->callback(this, fullpath);
    }
}

}  // namespace kiln
