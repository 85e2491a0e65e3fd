#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace kiln {

class Texture2D;

// A region of a texture plus the trimming data a packing tool records: the
// untrimmed box, where the trimmed image sat in it, and whether the region
// is stored turned 90 degrees clockwise. Values are kept in points and in
// pixels (points x the director's content scale factor).
class SpriteFrame : public Ref, public Clonable {
public:
    // rect in points; no rotation, no offset, untrimmed size = rect size.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    // rect, offset and untrimmed size in pixels.
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);

    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize);

    const Rect& getRectInPixels() const { return _rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect);
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    void setOffsetInPixels(const Vec2& offsetInPixels);
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    void setOriginalSizeInPixels(const Size& sizeInPixels) { _originalSizeInPixels = sizeInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& sizeInPoints) { _originalSize = sizeInPoints; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset);

    // The texture when set; otherwise the image named at creation, loaded
    // through the texture cache (not kept by the frame); null without either.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    SpriteFrame* clone() const override;

protected:
    SpriteFrame() = default;

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
};

} // namespace kiln
