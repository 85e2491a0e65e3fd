/*
 * Implements a progress bar drawn by one nine-slice-capable sprite held as a protected child. The
 * clamped percentage becomes a visible width in one of two ways. With nine-slicing off, the
 * texture rect is cut to that fraction of the image width. With it on, the preferred width becomes
 * that fraction of _totalLength. barRendererScaleChangedWithSize sets _totalLength, scale and
 * position after each texture load, and after a size change it runs lazily from adaptRenderers
 * through a dirty flag.
 */
#include "ui/LoadingBar.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Sprite.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace kiln::ui {

LoadingBar::LoadingBar() = default;

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() {
    return createAutoreleased(new (std::nothrow) LoadingBar(), [&](LoadingBar* widget) { return widget->init(); });
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage) {
    // A null result from create is passed back as it is; the texture and percentage are applied
    // only to a widget that was built.
    LoadingBar* widget = create();
    if (widget) {
        widget->loadTexture(textureName, texType);
        widget->setPercent(percentage);
    }
    return widget;
}

Ref* LoadingBar::createInstance() { return create(); }

std::string LoadingBar::getDescription() const { return "LoadingBar"; }

void LoadingBar::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    if (_barRenderer) {
        // Starts unsliced at z-order -1 behind other protected children, anchored at its left
        // middle so it grows rightward from x 0.
        _barRenderer->setScale9Enabled(false);
        addProtectedChild(_barRenderer, -1, -1);
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    }
}

void LoadingBar::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // A renderer a script took out is let go: a blank one takes its place,
    // and the next loadTexture loads anew.
    if (child != _barRenderer) {
        return;
    }
    LoadingBar::initRenderer();
    if (_barRenderer) {
        _barRenderer->setScale9Enabled(_scale9Enabled);
        orientBarRenderer();
    }
    _textureFile.clear();
    _barRendererTextureSize = Size::ZERO;
    _barRendererAdaptDirty = true;
}

void LoadingBar::setDirection(Direction direction) {
    if (_direction == direction) {
        return;
    }
    _direction = direction;
    if (orientBarRenderer()) {
        // Moved only when orientation was applied: to _totalLength for a right-filling bar, to 0
        // otherwise, and centred vertically.
        _barRenderer->setPosition(_direction == Direction::RIGHT ? _totalLength : 0.0f, _contentSize.height * 0.5f);
    }
}

bool LoadingBar::orientBarRenderer() {
    if (_direction != Direction::LEFT && _direction != Direction::RIGHT) {
        return false;
    }
    // A bar filling from the right is anchored there and, unless nine-sliced,
    // shows its image mirrored.
    const bool right = _direction == Direction::RIGHT;
    _barRenderer->setAnchorPoint(Vec2(right ? 1.0f : 0.0f, 0.5f));
    if (!_scale9Enabled && _barRenderer->getSprite()) {
        _barRenderer->getSprite()->setFlippedX(right);
    }
    return true;
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
    if (texture.empty()) {
        return;
    }
    if (!loadIntoScale9(_barRenderer, texture, texType, "LoadingBar")) {
        return;  // the failure is not recorded as a loaded image
    }
    _renderBarTexType = texType;
    _textureFile = texture;
    _barRendererTextureSize = _barRenderer->getContentSize();
    orientBarRenderer();
    _barRenderer->setCapInsets(_capInsets);
    updateChildrenDisplayedRGBA();
    barRendererScaleChangedWithSize();
    // A percentage set before the image shows on the new image too.
    if (_totalLength > 0.0f) {
        updateProgressBar();
    }
    updateContentSizeWithTextureSize(_barRendererTextureSize);
    // Marked dirty so that adaptRenderers rescales again once the content size has followed the
    // new image.
    _barRendererAdaptDirty = true;
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(_scale9Enabled);
    keepIgnoreSizeAcrossScale9(this, _scale9Enabled, _prevIgnoreSize);
    // Insets and the current percentage are applied again so that the sprite, now in the other
    // mode, shows the same fill.
    setCapInsets(_capInsets);
    setPercent(_percent);
    _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    if (_scale9Enabled) {
        _barRenderer->setCapInsets(capInsets);
    }
}

void LoadingBar::setPercent(float percent) {
    // Clamped to 0..100, so 130 becomes 100 and -5 becomes 0. Until _totalLength is known, the
    // value is only stored; barRendererScaleChangedWithSize or loadTexture draws it later.
    _percent = std::min(100.0f, std::max(0.0f, percent));
    if (_totalLength <= 0.0f) {
        return;
    }
    updateProgressBar();
}

void LoadingBar::updateProgressBar() {
    const float fraction = _percent / 100.0f;
    if (_scale9Enabled) {
        setScale9Scale();
        return;
    }
    if (Sprite* sprite = _barRenderer->getSprite()) {
        Rect rect = sprite->getTextureRect();
        // The crop keeps the leading part of the image: for example, a 200-wide image at 40
        // percent shows 80.
        rect.size.width = _barRendererTextureSize.width * fraction;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

void LoadingBar::setScale9Scale() {
    // For example, 50 percent of a total length of 300 gives a sprite 150 wide and as tall as the
    // widget.
    const float width = _percent / 100.0f * _totalLength;
    _barRenderer->setPreferredSize(Size(width, _contentSize.height));
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    // While nine-slicing is on, a request to ignore the content size is dropped; every accepted
    // value is kept in _prevIgnoreSize.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
}

Size LoadingBar::getVirtualRendererSize() const { return _barRendererTextureSize; }

Node* LoadingBar::getVirtualRenderer() { return _barRenderer; }

void LoadingBar::barRendererScaleChangedWithSize() {
    // There are three size modes. Unified size takes the widget width and redraws the percentage.
    // Ignored size, when unsliced, uses the image width at scale 1 and leaves a sliced bar
    // untouched. Otherwise the widget width becomes the length: a sliced sprite is resized and an
    // unsliced one is stretched.
    if (_unifySize) {
        _totalLength = _contentSize.width;
        setPercent(_percent);
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = _contentSize.width;
        if (_scale9Enabled) {
            setScale9Scale();
            _barRenderer->setScale(1.0f);
        } else {
            if (!stretchToSize(_barRenderer, _barRendererTextureSize, _contentSize)) {
                // When stretching fails, the positioning below is skipped.
                return;
            }
        }
    }
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setPosition(0.0f, _contentSize.height / 2.0f);
        break;
    case Direction::RIGHT:
        _barRenderer->setPosition(_totalLength, _contentSize.height / 2.0f);
        break;
    }
}

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar) {
        return;
    }
    // Ignore-size state is copied before setScale9Enabled passes it on. An empty texture name
    // makes loadTexture return at once. Direction is set last, after the image it orients.
    _prevIgnoreSize = bar->_prevIgnoreSize;
    setScale9Enabled(bar->_scale9Enabled);
    loadTexture(bar->_textureFile, bar->_renderBarTexType);
    setCapInsets(bar->_capInsets);
    setPercent(bar->_percent);
    setDirection(bar->_direction);
}

} // namespace kiln::ui
