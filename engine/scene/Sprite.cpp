/*
 * Builds, configures and draws a textured quad node. Every factory passes a new sprite and one
 * initialiser to createAutoreleased; each initialiser that passes its checks ends in the
 * three-argument initWithTexture, which resets state, picks the shader, then calls setTexture and
 * setTextureRect. setTextureRect sets content size, region, texture coordinates and offset, then
 * rewrites the corners when self-rendered or marks the sprite dirty when batched. Sprite frames
 * and flips feed it again, colour and blend follow the texture's premultiplied alpha, and draw
 * submits one quad command only outside a batch.
 */
#include "scene/Sprite.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/AnimationFrame.h"
#include "scene/SceneServices.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kiln {

// Cache key under which setTexture stores the generated white texture, so later sprites without a
// texture find it instead of building another.
const char* Sprite::WHITE_TEXTURE_KEY = "/cc_2x2_white_image";

namespace {

// Four opaque white RGBA8888 pixels.
const unsigned char kWhiteImage[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                       255, 255, 255, 255, 255, 255, 255, 255};

// Both helpers look the services up on each call through SceneServices::get, so a current
// SceneServices must be set before any sprite is built.
float contentScale() { return SceneServices::get()->getContentScaleFactor(); }

TextureCache* textureCache() { return SceneServices::get()->getTextureCache(); }

} // namespace

// --- creation ---------------------------------------------------------------

Sprite* Sprite::create() {
    // Each factory allocates with nothrow new and hands createAutoreleased the sprite together
    // with the initialiser to run on it.
    return createAutoreleased(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return createAutoreleased(new (std::nothrow) Sprite(),
                              [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return createAutoreleased(new (std::nothrow) Sprite(),
                              [&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createAutoreleased(new (std::nothrow) Sprite(),
                              [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createAutoreleased(new (std::nothrow) Sprite(), [&](Sprite* s) {
        return s->initWithTexture(texture, rect, rotated);
    });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return createAutoreleased(new (std::nothrow) Sprite(),
                              [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

// _insideBounds starts true so that a sprite whose first draw carries no transform-dirty flag is
// still submitted rather than culled.
Sprite::Sprite()
    : _dirty(false),
      _recursiveDirty(false),
      _shouldBeHidden(false),
      _rectRotated(false),
      _opacityModifyRGB(false),
      _flippedX(false),
      _flippedY(false),
      _insideBounds(true) {}

Sprite::~Sprite() { KILN_SAFE_RELEASE(_texture); }

// --- initialisers -------------------------------------------------------------

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

bool Sprite::initWithTexture(Texture2D* texture) {
    // The whole texture is the region, so there must be one to measure.
    if (!texture) {
        log("Sprite: initWithTexture needs a texture");
        return false;
    }
    // For a 64x32 texture this gives a 64x32 region at the Rect's default origin, unrotated
    // through the two-argument overload.
    Rect rect;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

// The core initialiser every other one reaches; its return value only reflects Node::init, since
// the texture and rect steps report no failure.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        // Only the batch pointer is cleared; an existing Batched record with its atlas pointer and
        // index stays, and setBatchNode(nullptr) runs again at the end.
        if (_batched) {
            _batched->batchNode = nullptr;
        }
        // Dirty flags are cleared while the fields are rebuilt; because batchNode() is now null,
        // setTextureRect below rewrites the corners directly instead of marking dirty.
        _recursiveDirty = false;
        setDirty(false);

        // Defaults for a premultiplied texture; setTexture replaces them through updateBlendFunc
        // only if the texture actually changes.
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;

        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;

        // All four corners start opaque white, so the texture shows unchanged until updateColor
        // applies the node's colour and opacity.
        _quad = V3F_C4B_T2F_Quad();
        _quad.bottomLeft.color = Color4B::WHITE;
        _quad.bottomRight.color = Color4B::WHITE;
        _quad.topLeft.color = Color4B::WHITE;
        _quad.topRight.color = Color4B::WHITE;

        // Made once: the name is too long to be built without an allocation.
        static const std::string programName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(programName));

        // setTexture must come first: setTextureCoords inside setTextureRect divides by the pixel
        // size of _texture. A null texture turns into the shared white texture here.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
        result = true;
    }
    // Runs even when Node::init failed, so the sprite always leaves initialisation marked dirty,
    // recursively too.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("Sprite: initWithSpriteFrame needs a frame");
        return false;
    }
    // The frame's texture and rect set up the sprite, then setSpriteFrame adds the offset,
    // rotation and original size; it runs even if initialisation failed, and ok still reports that
    // failure.
    bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return ok;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = filename.empty() ? nullptr : textureCache()->addImage(filename);
    if (!texture) {
        log("Sprite: can't load the image '%s'", filename.c_str());
        return false;
    }
    Rect rect;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = filename.empty() ? nullptr : textureCache()->addImage(filename);
    if (!texture) {
        log("Sprite: can't load the image '%s'", filename.c_str());
        return false;
    }
    return initWithTexture(texture, rect);
}

// --- texture and region ---------------------------------------------------------

void Sprite::setTexture(const std::string& filename) {
    // An empty name or failed load leaves texture null: setTexture then falls back to the white
    // texture while the region keeps the Rect's default size.
    Texture2D* texture = filename.empty() ? nullptr : textureCache()->addImage(filename);
    setTexture(texture);
    Rect rect;
    if (texture) {
        rect.size = texture->getContentSize();
    }
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture) {
    // With no texture given, the shared white texture is fetched from the cache, or built from
    // kWhiteImage and stored there on first need.
    if (!texture) {
        TextureCache* cache = textureCache();
        texture = cache->getTextureForKey(WHITE_TEXTURE_KEY);
        if (!texture) {
            Image* image = new (std::nothrow) Image();
            if (image && image->initWithRawData(kWhiteImage, sizeof(kWhiteImage), 2, 2, 8)) {
                texture = cache->addImage(image, WHITE_TEXTURE_KEY);
            }
            KILN_SAFE_RELEASE(image);
        }
    }
    // A batched sprite draws with the batch's texture.
    if (!batchNode() && _texture != texture) {
        // Retain the new texture before releasing the old; blend mode and opacity handling are
        // recomputed only on a real change.
        KILN_SAFE_RETAIN(texture);
        KILN_SAFE_RELEASE(_texture);
        _texture = texture;
        updateBlendFunc();
    }
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// Content size is the untrimmed size and the region is centred in it, shifted by the frame offset,
// flipped with the sprite. Example: untrimmed 100x80, rect 60x40, offset (5,-3) gives
// _offsetPosition (25,17); with _flippedX it becomes (15,17).
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (_flippedY) {
        relativeOffset.y = -relativeOffset.y;
    }
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // A batched sprite only gets marked dirty; a self-rendered one has its four corners rewritten
    // at once.
    if (batchNode()) {
        setDirty(true);
    } else {
        setQuadVerticesFromRect();
    }
}

// Corners lie in node space starting at the offset position. Continuing the example, offset
// (25,17) and a 60x40 region put x at 25..85 and y at 17..57.
void Sprite::setQuadVerticesFromRect() {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bottomLeft.position = Vec3(x1, y1, 0);
    _quad.bottomRight.position = Vec3(x2, y1, 0);
    _quad.topLeft.position = Vec3(x1, y2, 0);
    _quad.topRight.position = Vec3(x2, y2, 0);
}

// The rect is in points and is scaled by the content scale before being divided by the texture's
// pixel size; a batched sprite measures against its atlas texture. Example: rect (32,0,64,64),
// scale 1, texture 256x128 gives left 0.125, right 0.375, top 0, bottom 0.5, and bottomLeft
// samples (0.125, 0.5).
void Sprite::setTextureCoords(Rect rect) {
    const float s = contentScale();
    rect = Rect(rect.origin.x * s, rect.origin.y * s, rect.size.width * s, rect.size.height * s);

    TextureAtlas* atlas = getTextureAtlas();
    Texture2D* texture = (batchNode() && atlas) ? atlas->getTexture() : _texture;
    if (!texture) {
        return;
    }
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    if (atlasWidth <= 0 || atlasHeight <= 0) {
        return;  // an empty texture has no coordinates to give
    }

    float left, right, top, bottom;
    // For a rotated region the texture axes are exchanged, so the x flip swaps top and bottom and
    // the y flip swaps left and right.
    if (_rectRotated) {
        // Stored turned clockwise: the width runs down the texture.
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        if (_flippedX) {
            std::swap(top, bottom);
        }
        if (_flippedY) {
            std::swap(left, right);
        }
        _quad.bottomLeft.texCoord = Tex2F(left, top);
        _quad.bottomRight.texCoord = Tex2F(left, bottom);
        _quad.topLeft.texCoord = Tex2F(right, top);
        _quad.topRight.texCoord = Tex2F(right, bottom);
    } else {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) {
            std::swap(left, right);
        }
        if (_flippedY) {
            std::swap(top, bottom);
        }
        _quad.bottomLeft.texCoord = Tex2F(left, bottom);
        _quad.bottomRight.texCoord = Tex2F(right, bottom);
        _quad.topLeft.texCoord = Tex2F(left, top);
        _quad.topRight.texCoord = Tex2F(right, top);
    }
}

// --- frames -------------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

// A null frame changes nothing. The offset is stored unflipped so that setTextureRect can apply
// the current flips to it.
void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    if (!newFrame) {
        return;
    }
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* frameTexture = newFrame->getTexture();
    // setTexture is skipped for the same texture, and a batched sprite ignores it anyway; the
    // region and sizes still change.
    if (frameTexture != _texture) {
        setTexture(frameTexture);
    }
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

// Looks the frame up by index in a cached animation; a missing animation or an index outside the
// frame list is logged and the sprite is left as is.
void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation) {
        log("Sprite: no animation named '%s'", animationName.c_str());
        return;
    }
    const auto& frames = animation->getFrames();
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite: animation '%s' has no frame %zd", animationName.c_str(), frameIndex);
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// Builds a new frame from the current state on every call, scaled to pixels: with a content scale
// of 2, a 10x20 region becomes 20x40, and offset and original size double too.
SpriteFrame* Sprite::getSpriteFrame() const {
    const float s = contentScale();
    return SpriteFrame::createWithTexture(
        _texture,
        Rect(_rect.origin.x * s, _rect.origin.y * s, _rect.size.width * s, _rect.size.height * s),
        _rectRotated, _unflippedOffsetPositionFromCenter * s, _contentSize * s);
}

// Matches on region, texture name and unflipped offset only; rotation and original size are not
// compared, and a sprite without a texture matches nothing.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame || !_texture) {
        return false;
    }
    Texture2D* frameTexture = frame->getTexture();
    return frame->getRect().equals(_rect) && frameTexture &&
           frameTexture->getName() == _texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

// --- flipping, colour, blending ------------------------------------------------

void Sprite::setFlippedX(bool flippedX) {
    // A flip re-runs setTextureRect with the current region and size so the offset and texture
    // coordinates both pick up the new direction.
    if (_flippedX != flippedX) {
        _flippedX = flippedX;
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY != flippedY) {
        _flippedY = flippedY;
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

// With opacityModifyRGB each channel is scaled by opacity for premultiplied blending. Example:
// colour (200,100,50) at opacity 128 gives (100,50,25) after truncation, with alpha 128.
void Sprite::updateColor() {
    Color4B color4(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        const float opacity = static_cast<float>(_displayedOpacity);
        color4.r = static_cast<uint8_t>(color4.r * opacity / 255.0f);
        color4.g = static_cast<uint8_t>(color4.g * opacity / 255.0f);
        color4.b = static_cast<uint8_t>(color4.b * opacity / 255.0f);
    }
    _quad.bottomLeft.color = color4;
    _quad.bottomRight.color = color4;
    _quad.topLeft.color = color4;
    _quad.topRight.color = color4;

    // A batched sprite writes its quad straight into its atlas slot when it has a valid one within
    // capacity; otherwise it is only marked dirty.
    if (batchNode()) {
        const ssize_t index = _batched->atlasIndex;
        TextureAtlas* atlas = _batched->textureAtlas;
        if (index != INDEX_NOT_INITIALIZED && atlas && index < atlas->getCapacity()) {
            atlas->updateQuad(&_quad, index);
        } else {
            setDirty(true);
        }
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

// The flag change goes through setOpacityModifyRGB, so updateColor reruns only when the mode
// actually changes.
void Sprite::updateBlendFunc() {
    if (_texture && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// --- drawing -------------------------------------------------------------------

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Batched sprites are drawn by their batch; without a program (no GL)
    // there is nothing to draw with.
    if (batchNode() || !_texture || !getGLProgramState()) {
        return;
    }
    // Visibility is recomputed only on frames where the transform changed; other frames reuse the
    // cached _insideBounds.
    if (flags & FLAGS_TRANSFORM_DIRTY) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (_insideBounds) {
        _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc,
                          &_quad, 1, transform);
        renderer->addCommand(&_quadCommand);
    }
}

// A batched sprite reports the id of its atlas texture, a self-rendered one its own texture's, and
// 0 when neither exists.
std::string Sprite::getDescription() const {
    int textureID = 0;
    TextureAtlas* atlas = getTextureAtlas();
    if (batchNode() && atlas && atlas->getTexture()) {
        textureID = static_cast<int>(atlas->getTexture()->getName());
    } else if (_texture) {
        textureID = static_cast<int>(_texture->getName());
    }
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag, textureID);
}

} // namespace kiln
