/*
 * Runs a filter chain over a kept source picture (a texture with a rect, or a sprite frame), one
 * pass per update. updateFilters makes a render texture the source's size and sets _passIndex to
 * 0. Each update draws a one-filter sprite into it, using the source for pass 0 and the previous
 * pass's read-back afterwards, and advances the index. Once the index passes the end of the list,
 * the last read-back becomes this sprite's texture and _passIndex returns to -1, which leaves
 * update idle. clearFilter drops the filters and reinitialises from the kept source.
 */
#include "extra/filters/nodes/FilteredSpriteWithMulti.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "extra/filters/nodes/FilteredSpriteWithOne.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "director/Director.h"
#include "scene/RenderTexture.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kiln::extension {

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create() {
    return createAutoreleased(new (std::nothrow) FilteredSpriteWithMulti(), [](FilteredSpriteWithMulti* sprite) {
        if (!sprite->init()) {
            return false;
        }
        // -1 keeps update idle until updateFilters starts a chain; scheduleUpdate is what drives
        // the passes.
        sprite->_passIndex = -1;
        sprite->scheduleUpdate();
        return true;
    });
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create(const char* file) {
    FilteredSpriteWithMulti* sprite = create();
    Texture2D* texture = file ? Director::getInstance()->getTextureCache()->addImage(file) : nullptr;
    // A file that fails to load leaves the sprite without a source, and updateFilters then returns
    // false.
    if (sprite && texture) {
        sprite->setTSTexture(texture);
        sprite->setTSRect(Rect(Vec2::ZERO, texture->getContentSize()));
    }
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create(const char* file, const Rect& rect) {
    FilteredSpriteWithMulti* sprite = create(file);
    if (sprite) {
        // Overrides the full-texture rect that create(file) set.
        sprite->setTSRect(rect);
    }
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithTexture(Texture2D* texture) {
    return texture ? createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize())) : nullptr;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithTexture(Texture2D* texture, const Rect& rect) {
    FilteredSpriteWithMulti* sprite = texture ? create() : nullptr;
    if (sprite) {
        sprite->setTSTexture(texture);
        sprite->setTSRect(rect);
    }
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithSpriteFrame(SpriteFrame* frame) {
    FilteredSpriteWithMulti* sprite = create();
    if (sprite) {
        sprite->setTSFrame(frame);
    }
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithSpriteFrameName(const char* name) {
    return createWithSpriteFrame(name ? SpriteFrameCache::getInstance()->getSpriteFrameByName(name) : nullptr);
}

FilteredSpriteWithMulti::~FilteredSpriteWithMulti() {
    // The setters release the held source and clear the pointers.
    setTSTexture(nullptr);
    setTSFrame(nullptr);
    if (_renderTexture) {
        _renderTexture->release();
    }
    if (_passSprite) {
        _passSprite->release();
    }
}

void FilteredSpriteWithMulti::setTSTexture(Texture2D* texture) {
    if (texture) {
        // Retaining the new object before releasing the old one keeps a re-set of the same object
        // alive: its count goes 1, 2, 1 instead of 1, 0.
        texture->retain();
    }
    if (_tsTexture) {
        _tsTexture->release();
    }
    _tsTexture = texture;
}

void FilteredSpriteWithMulti::setTSFrame(SpriteFrame* frame) {
    if (frame) {
        frame->retain();
    }
    if (_tsFrame) {
        _tsFrame->release();
    }
    _tsFrame = frame;
}

void FilteredSpriteWithMulti::clearFilter() {
    _filters.clear();
    if (_tsTexture) {
        // A texture takes precedence over a frame; _tsRect applies only to the texture, since a
        // frame carries its own rect.
        initWithTexture(_tsTexture, _tsRect);
    } else if (_tsFrame) {
        initWithSpriteFrame(_tsFrame);
    }
}

bool FilteredSpriteWithMulti::updateFilters() {
    Size size;
    if (_tsTexture) {
        // The size is the whole texture's, not _tsRect's, matching pass 0, which draws the whole
        // texture.
        size = _tsTexture->getContentSize();
    } else if (_tsFrame) {
        size = _tsFrame->getRect().size;
    } else {
        return false;
    }
    // The render texture is replaced on every call, so a chain in progress starts over from pass
    // 0.
    if (_renderTexture) {
        _renderTexture->release();
        _renderTexture = nullptr;
    }
    _renderTexture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!_renderTexture) {
        _passIndex = -1;
        return false;
    }
    _renderTexture->retain();
    _passIndex = 0;
    return true;
}

// What the render texture holds now, as a new texture.
Texture2D* FilteredSpriteWithMulti::readBack() {
    // Null when there is no render texture, no image, or the texture fails to initialise; the
    // texture is autoreleased, so a caller must retain it to keep it.
    Image* image = _renderTexture ? _renderTexture->newImage(true) : nullptr;
    auto* texture = image ? new (std::nothrow) Texture2D() : nullptr;
    if (texture && texture->initWithImage(image)) {
        texture->autorelease();
    } else {
        delete texture;
        texture = nullptr;
    }
    if (image) {
        image->release();
    }
    return texture;
}

void FilteredSpriteWithMulti::update(float) {
    if (_passIndex < 0) {
        return;
    }
    // With two filters, the first update draws filter 0 and moves to index 1, the second draws
    // filter 1 over the read-back and moves to 2, and the third reaches the end and shows the
    // result.
    if (_passIndex < static_cast<int>(_filters.size()) && _renderTexture) {
        Filter* filter = _filters.at(static_cast<ssize_t>(_passIndex));
        if (_passSprite) {
            _passSprite->release();
            _passSprite = nullptr;
        }
        if (_passIndex == 0) {
            _passSprite = _tsTexture ? FilteredSpriteWithOne::createWithTexture(_tsTexture)
                                     : FilteredSpriteWithOne::createWithSpriteFrame(_tsFrame);
        } else if (Texture2D* last = readBack()) {
            _passSprite = FilteredSpriteWithOne::createWithTexture(last);
        }
        // createWithSpriteFrame(null) or a failed read-back lands here, and the next update takes
        // the finishing branch.
        if (!_passSprite) {
            // The source went away mid-chain: the chain ends with what was drawn.
            _passIndex = static_cast<int>(_filters.size());
            return;
        }
        // Kept across frames: it is released only at the next pass or at the end of the chain.
        _passSprite->retain();
        _passSprite->setFilter(filter);
        // Anchor zero places the quad at the canvas origin so it fills the canvas.
        _passSprite->setAnchorPoint(Vec2::ZERO);
        _renderTexture->begin();
        _passSprite->visit();
        _renderTexture->end();
        ++_passIndex;
        return;
    }
    // Also reached when the render texture is missing; with an empty list, the untouched new
    // render texture is what gets read back.
    _passIndex = -1;
    if (Texture2D* result = readBack()) {
        initWithTexture(result);
    }
    if (_passSprite) {
        _passSprite->release();
        _passSprite = nullptr;
    }
}

} // namespace kiln::extension
