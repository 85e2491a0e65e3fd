/*
 * Masks a filtered sprite's picture with the alpha of a mask image. initSprite builds a mask
 * sprite and a copy of the sprite's picture, makes a render texture the picture's size, and hands
 * all of them to a MaskComposition. The composition queues the drawing of both into the canvas,
 * then a custom command after it. When that command runs, it reads the canvas back into a new
 * texture, puts it on the sprite, and lets itself go.
 */
#include "extra/filters/filters/MaskFilter.h"

#include "director/Director.h"
#include "core/Log.h"
#include "extra/filters/nodes/FilteredSprite.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace kiln::extension {
namespace {

// One composition: holds what the queued drawing uses until it has run, then
// reads the result back and gives it to the sprite.
class MaskComposition : public Ref {
public:
    // Retains all four so they stay alive until the queued drawing and the read-back have run,
    // whatever else holds them; the destructor gives the four references back.
    MaskComposition(Sprite* target, Sprite* mask, Sprite* picture, RenderTexture* canvas)
        : _target(target), _mask(mask), _picture(picture), _canvas(canvas) {
        for (Ref* r : {static_cast<Ref*>(_target), static_cast<Ref*>(_mask), static_cast<Ref*>(_picture),
                       static_cast<Ref*>(_canvas)}) {
            r->retain();
        }
    }
    ~MaskComposition() override {
        for (Ref* r : {static_cast<Ref*>(_target), static_cast<Ref*>(_mask), static_cast<Ref*>(_picture),
                       static_cast<Ref*>(_canvas)}) {
            r->release();
        }
    }

    void queue() {
        _canvas->begin();
        // The mask goes first so its alpha is in the canvas before the picture is blended against
        // it.
        _mask->visit();
        _picture->visit();
        _canvas->end();
        // After the canvas's drawing in the frame's order.
        _readBack.init(_canvas->getGlobalZOrder());
        // The lambda holds a raw `this`; the composition stays alive because nothing releases it
        // until finish autoreleases it.
        _readBack.func = [this] { finish(); };
        Director::getInstance()->getRenderer()->addCommand(&_readBack);
    }

private:
    void finish() {
        Image* image = _canvas->newImage(true);
        auto* texture = new (std::nothrow) Texture2D();
        if (image && texture && texture->initWithImage(image)) {
            texture->autorelease();
            // The new texture holds only the drawn region, so the rect keeps the old size at
            // origin zero: a 64x32 region at (128,0) of an atlas becomes (0,0,64,32) of the
            // read-back.
            const Rect rect(Vec2::ZERO, _target->getTextureRect().size);
            _target->setTexture(texture);
            _target->setTextureRect(rect);
        } else {
            delete texture;
            log("MaskFilter: the masked picture could not be read back");
        }
        // The image is released whether or not a texture came of it; on failure the sprite keeps
        // its old texture.
        if (image) {
            image->release();
        }
        // The command is still being run: this goes with the frame's pool.
        autorelease();
    }

    Sprite* _target;
    Sprite* _mask;
    Sprite* _picture;
    RenderTexture* _canvas;
    CustomCommand _readBack;
};

} // namespace

MaskFilter* MaskFilter::create() {
    return createFilter<MaskFilter>();
}

// The two named creators differ only in _isSpriteFrame, which initSprite uses to load the mask
// from a file or from a sprite frame.
MaskFilter* MaskFilter::create(const std::string* maskName) {
    MaskFilter* filter = create();
    if (filter) {
        filter->setParameter(maskName);
        filter->_isSpriteFrame = false;
    }
    return filter;
}

MaskFilter* MaskFilter::createWithSpriteFrameName(const std::string* maskName) {
    MaskFilter* filter = create();
    if (filter) {
        filter->setParameter(maskName);
        filter->_isSpriteFrame = true;
    }
    return filter;
}

void MaskFilter::setParameter(const std::string* maskName) {
    // A null pointer gives an empty name, and initSprite does nothing for an empty name.
    _maskName = maskName ? *maskName : std::string();
}

void MaskFilter::initSprite(FilteredSprite* sprite) {
    if (!sprite || !sprite->getTexture() || _maskName.empty()) {
        return;
    }
    Sprite* mask = _isSpriteFrame ? Sprite::createWithSpriteFrameName(_maskName) : Sprite::create(_maskName);
    // The sprite's own picture is what gets masked.
    Sprite* picture =
        Sprite::createWithTexture(sprite->getTexture(), sprite->getTextureRect(), sprite->isTextureRectRotated());
    if (!mask || !picture) {
        return;
    }
    mask->setAnchorPoint(Vec2::ZERO);
    mask->setPosition(Vec2::ZERO);
    picture->setAnchorPoint(Vec2::ZERO);
    picture->setPosition(Vec2::ZERO);
    // (ONE, ZERO) makes the mask replace what the canvas holds; (DST_ALPHA, ZERO) then writes each
    // picture pixel scaled by the mask's alpha there, dropping the mask's colour.
    mask->setBlendFunc({GL_ONE, GL_ZERO});
    picture->setBlendFunc({GL_DST_ALPHA, GL_ZERO});
    const Size size = picture->getContentSize();
    // Fractional sizes are truncated: a 63.7-wide picture gets a 63-pixel canvas.
    RenderTexture* canvas = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!canvas) {
        return;
    }
    // Not autoreleased here: the composition frees itself in finish. If allocation fails, nothing
    // is drawn and the sprite keeps its texture.
    auto* composition = new (std::nothrow) MaskComposition(sprite, mask, picture, canvas);
    if (composition) {
        composition->queue();
    }
}

} // namespace kiln::extension
