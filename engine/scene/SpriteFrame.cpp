/*
 * Builds sprite frames and keeps each measurement both in points and in pixels, the two differing
 * by the director's content scale factor. Every factory allocates with nothrow and passes the
 * matching init as a lambda to createAutoreleased. The short inits take a rect in points, scale it
 * to pixels and forward to the full inits. The full inits take pixel values and derive the point
 * copies by dividing. A frame given a texture retains it, while a frame given a filename keeps
 * only the name and loads the image through the texture cache when asked.
 */
#include "scene/SpriteFrame.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// Falls back to 1 when no director exists yet, so pixels and points are then equal.
float frameContentScale() {
    SceneServices* director = SceneServices::peek();
    return director ? director->getContentScaleFactor() : 1.0f;
}

Rect scaled(const Rect& rect, float s) {
    return Rect(rect.origin.x * s, rect.origin.y * s, rect.size.width * s, rect.size.height * s);
}

} // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    return createAutoreleased(new (std::nothrow) SpriteFrame(), [&](SpriteFrame* frame) {
        return frame->initWithTextureFilename(filename, rect);
    });
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    return createAutoreleased(new (std::nothrow) SpriteFrame(), [&](SpriteFrame* frame) {
        return frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createAutoreleased(new (std::nothrow) SpriteFrame(), [&](SpriteFrame* frame) {
        return frame->initWithTexture(texture, rect);
    });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    return createAutoreleased(new (std::nothrow) SpriteFrame(), [&](SpriteFrame* frame) {
        return frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    });
}

SpriteFrame::~SpriteFrame() { KILN_SAFE_RELEASE(_texture); }

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    // With a scale of 2, a rect of (10, 20, 30, 40) points becomes (20, 40, 60, 80) pixels, and
    // that pixel size also serves as the untrimmed size.
    const Rect inPixels = scaled(rect, frameContentScale());
    return initWithTexture(texture, inPixels, false, Vec2::ZERO, inPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect) {
    const Rect inPixels = scaled(rect, frameContentScale());
    return initWithTextureFilename(filename, inPixels, false, Vec2::ZERO, inPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                  const Vec2& offset, const Size& originalSize) {
    // Retaining before releasing keeps a frame re-initialised with its own texture from freeing it
    // in between.
    KILN_SAFE_RETAIN(texture);
    KILN_SAFE_RELEASE(_texture);
    _texture = texture;
    const float s = frameContentScale();
    _rectInPixels = rect;
    // The pixel values are the source here; with a scale of 2, a pixel rect of (20, 40, 60, 80)
    // yields (10, 20, 30, 40) points.
    _rect = scaled(rect, 1.0f / s);
    _offsetInPixels = offset;
    _offset = offset / s;
    _originalSizeInPixels = originalSize;
    _originalSize = originalSize / s;
    _rotated = rotated;
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect,
                                          bool rotated, const Vec2& offset,
                                          const Size& originalSize) {
    // Dropping any held texture makes getTexture fall through to the filename.
    KILN_SAFE_RELEASE_NULL(_texture);
    _textureFilename = filename;
    const float s = frameContentScale();
    _rectInPixels = rect;
    _rect = scaled(rect, 1.0f / s);
    _offsetInPixels = offset;
    _offset = offset / s;
    _originalSizeInPixels = originalSize;
    _originalSize = originalSize / s;
    _rotated = rotated;
    return true;
}

// Only the rect and offset setters rederive the other unit; the untrimmed-size setters store one
// unit alone.
void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = scaled(rect, frameContentScale());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    _rect = scaled(rectInPixels, 1.0f / frameContentScale());
}

void SpriteFrame::setOffset(const Vec2& offset) {
    _offset = offset;
    _offsetInPixels = offset * frameContentScale();
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    _offsetInPixels = offsetInPixels;
    _offset = offsetInPixels / frameContentScale();
}

Texture2D* SpriteFrame::getTexture() {
    if (_texture) {
        return _texture;
    }
    if (!_textureFilename.empty()) {
        // The cache's result is returned without being stored or retained, so each call asks the
        // cache again.
        TextureCache* cache = SceneServices::get()->getTextureCache();
        return cache ? cache->addImage(_textureFilename) : nullptr;
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (_texture != texture) {
        // Same retain-then-release order as in initWithTexture; the equality test skips the work
        // when nothing changes.
        KILN_SAFE_RETAIN(texture);
        KILN_SAFE_RELEASE(_texture);
        _texture = texture;
    }
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = new (std::nothrow) SpriteFrame();
    if (!copy) {
        return nullptr;
    }
    // Copies the pixel values, so the copy's point values are rederived from the scale factor at
    // the time of the clone.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _originalSizeInPixels);
    // Set after init because initWithTextureFilename clears the texture; the copy then holds both
    // the name and its own retain of the texture.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

} // namespace kiln
