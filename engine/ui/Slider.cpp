/*
 * Builds a horizontal slider widget from three renderers: a scale-9 bar, a scale-9 progress bar
 * anchored at its left middle, and a ball node holding three sprites, of which the press state
 * shows one. The loaders record file names and types so that copySpecialProperties can replay them
 * onto a clone. Size changes only set two dirty flags. adaptRenderers later refits the bar, which
 * also sets _barLength, and then the progress bar, and a refit that runs to its end calls
 * setPercent so the ball and progress follow the new length. Touches turn the x position inside
 * the widget into a percentage through getPercentWithBallPos, then notify both callbacks.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/SenderGuard.h"
#include "core/Touch.h"
#include "scene/Sprite.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace kiln::ui {

// Touch is on from construction, so a slider reacts to drags with no further setup.
Slider::Slider() { setTouchEnabled(true); }

Slider::~Slider() = default;

Slider* Slider::create() {
    // new (std::nothrow) yields null instead of throwing when allocation fails, and
    // createAutoreleased gets that pointer together with the init step.
    return createAutoreleased(new (std::nothrow) Slider(), [&](Slider* widget) { return widget->init(); });
}

Ref* Slider::createInstance() { return create(); }

bool Slider::init() { return Widget::init(); }

std::string Slider::getDescription() const { return "Slider"; }

// The ball is added at z -1, above the two bars at -2.
void Slider::initRenderer() {
    makeBarRenderer();
    makeProgressBarRenderer();
    makeBallRenderer();
}

// The renderer takes the current _scale9Enabled, so a replacement made after a removal matches the
// mode in use.
void Slider::makeBarRenderer() {
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(_scale9Enabled);
    addProtectedChild(_barRenderer, -2, -1);
}

void Slider::makeProgressBarRenderer() {
    _progressBarRenderer = Scale9Sprite::create();
    _progressBarRenderer->setScale9Enabled(_scale9Enabled);
    // The left-middle anchor makes the progress image grow rightwards from x 0, matching the
    // position set in progressBarRendererScaleChangedWithSize.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_progressBarRenderer, -2, -1);
}

void Slider::makeBallRenderer() {
    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    // Only the normal sprite starts visible; the press-state handlers switch among the three.
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    // Cascading lets a colour or opacity set on the ball node reach all three sprites.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, -1, -1);
}

void Slider::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // A renderer a script took out is let go: a blank one takes its place,
    // and the next load of its image loads anew.
    if (child == _barRenderer) {
        makeBarRenderer();
        _textureFile.clear();
        // The flag makes the next adaptRenderers fit the fresh bar to the widget and recompute
        // _barLength.
        _barRendererAdaptDirty = true;
    } else if (child == _progressBarRenderer) {
        makeProgressBarRenderer();
        _progressBarTextureFile.clear();
        _progressBarTextureSize = Size::ZERO;
        _progressBarRendererDirty = true;
    } else if (child == _slidBallRenderer) {
        // The ball has no dirty flag; the setPercent call below places the new node at the current
        // value.
        makeBallRenderer();
        _slidBallNormalTextureFile.clear();
        _slidBallPressedTextureFile.clear();
        _slidBallDisabledTextureFile.clear();
    } else {
        // Other children need no rebuild, so the value is not reapplied for them.
        return;
    }
    // Reapplying the stored value positions a new ball and crops or sizes a new progress bar.
    setPercent(_percent);
}

// An empty name is ignored, so the bar keeps its current image.
void Slider::loadBarTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) {
        return;
    }
    if (!loadIntoScale9(_barRenderer, fileName, texType, "Slider")) {
        return;  // not recorded: the bar keeps its image and its name
    }
    _textureFile = fileName;
    _barTexType = texType;
    updateChildrenDisplayedRGBA();
    // Both flags are set, so the next adaptRenderers refits the bar and then the progress bar.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    // The bar's own size is offered as the widget's size, the same size getVirtualRendererSize
    // reports.
    updateContentSizeWithTextureSize(_barRenderer->getContentSize());
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) {
        return;
    }
    if (!loadIntoScale9(_progressBarRenderer, fileName, texType, "Slider")) {
        return;
    }
    _progressBarTextureFile = fileName;
    _progressBarTexType = texType;
    updateChildrenDisplayedRGBA();
    // The anchor is set again after the load, so the crop in setPercent keeps growing from the
    // left edge.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // This full size is what setPercent takes a fraction of: a 200-wide image at 30% shows 60.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

namespace {

// LOCAL loads the name as a texture file and PLIST looks it up as a sprite frame; any other value
// leaves the sprite unchanged.
void loadBall(Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    switch (type) {
    case Widget::TextureResType::LOCAL:
        renderer->setTexture(name);
        break;
    case Widget::TextureResType::PLIST:
        renderer->setSpriteFrame(name);
        break;
    }
}

} // namespace

// Each of the three loaders skips an empty name, so passing "" for one state leaves that state's
// image as it was.
void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType texType) {
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType texType) {
    if (normal.empty()) {
        return;
    }
    // The ball loaders record the name before loading, whereas the bar loaders record it only
    // after loadIntoScale9 succeeds.
    _slidBallNormalTextureFile = normal;
    _ballNTexType = texType;
    loadBall(_slidBallNormalRenderer, normal, texType);
    updateChildrenDisplayedRGBA();
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType) {
    if (pressed.empty()) {
        return;
    }
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = texType;
    loadBall(_slidBallPressedRenderer, pressed, texType);
    updateChildrenDisplayedRGBA();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (disabled.empty()) {
        return;
    }
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = texType;
    loadBall(_slidBallDisabledRenderer, disabled, texType);
    updateChildrenDisplayedRGBA();
}

void Slider::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(_scale9Enabled);
    _progressBarRenderer->setScale9Enabled(_scale9Enabled);
    keepIgnoreSizeAcrossScale9(this, _scale9Enabled, _prevIgnoreSize);
    // The stored insets are pushed again, because the inset setters only reach the renderers while
    // scale-9 is on, so insets set while it was off take effect here.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::ignoreContentAdaptWithSize(bool ignore) {
    // While scale-9 is on, a request to ignore size is dropped; a request to stop ignoring always
    // passes and is remembered in _prevIgnoreSize.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    // The insets are always stored, so a later switch to scale-9 can apply them.
    _capInsetsBarRenderer = capInsets;
    if (_scale9Enabled) {
        _barRenderer->setCapInsets(capInsets);
    }
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer = capInsets;
    if (_scale9Enabled) {
        _progressBarRenderer->setCapInsets(capInsets);
    }
}

void Slider::setPercent(int percent) {
    // Out-of-range input is clamped: 150 becomes 100 and -5 becomes 0.
    _percent = std::min(100, std::max(0, percent));
    const float fraction = static_cast<float>(_percent) / 100.0f;
    // For example, a bar 300 long at 40% puts the ball at x 120, vertically centred.
    const float distance = _barLength * fraction;
    _slidBallRenderer->setPosition(distance, _contentSize.height * 0.5f);
    if (_scale9Enabled) {
        // In scale-9 mode the progress bar is resized to the ball's distance, keeping the image's
        // height.
        _progressBarRenderer->setPreferredSize(Size(distance, _progressBarTextureSize.height));
        return;
    }
    // Without scale-9 the image's texture rect is cropped instead; with no sprite yet there is
    // nothing to crop.
    if (Sprite* sprite = _progressBarRenderer->getSprite()) {
        Rect rect = sprite->getTextureRect();
        rect.size.width = _progressBarTextureSize.width * fraction;
        // The cropped size also becomes the sprite's size, so a 200-wide image at 40% draws 80
        // wide before the renderer's scale.
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

float Slider::getPercentWithBallPos(float location) const {
    // A bar of no length (before the first fit, or zero wide) has no scale to
    // measure on: the ball stays at the left end.
    if (!(_barLength > 0.0f)) {
        return 0.0f;
    }
    // Far outside the bar the clamp of setPercent decides; the later cast to
    // an integer must stay in range.
    return std::min(1000.0f, std::max(-1000.0f, location / _barLength * 100.0f));
}

// Only the normal ball sprite's box, in that sprite's own space from 0 to its size, counts as a
// hit, so a touch on the bar away from the ball does not grab the slider.
bool Slider::hitTest(const Vec2& pt) {
    const Vec2 local = _slidBallNormalRenderer->convertToNodeSpace(pt);
    const Size size = _slidBallNormalRenderer->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

bool Slider::onTouchBegan(Touch* touch, Event* unusedEvent) {
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    // The value jumps to the touch point only when the base class reports a hit.
    if (_touchHit) {
        // The touch point is moved into widget space so that x is measured from the bar's left
        // end, where the ball sits at 0%.
        const Vec2 local = convertToNodeSpace(_touchBeganPosition);
        // The cast truncates toward zero: 33.9 becomes 33.
        setPercent(static_cast<int>(getPercentWithBallPos(local.x)));
        percentChangedEvent();
    }
    return pass;
}

void Slider::onTouchMoved(Touch* touch, Event*) {
    // Every move sets the value and fires the event, even when the percentage has not changed.
    _touchMovePosition = touch->getLocation();
    const Vec2 local = convertToNodeSpace(_touchMovePosition);
    setPercent(static_cast<int>(getPercentWithBallPos(local.x)));
    percentChangedEvent();
}

void Slider::onTouchEnded(Touch* touch, Event* unusedEvent) { Widget::onTouchEnded(touch, unusedEvent); }

void Slider::onTouchCancelled(Touch* touch, Event* unusedEvent) { Widget::onTouchCancelled(touch, unusedEvent); }

// Only one listener is kept; a second call replaces the first.
void Slider::addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

// The typed callback runs first, then the integer one with the enum's value 0.
void Slider::percentChangedEvent() {
    SenderGuard guard(this);
    if (_eventCallback) {
        _eventCallback(this, EventType::ON_PERCENTAGE_CHANGED);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
    }
}

// The refit itself is deferred to adaptRenderers.
void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

// Each refit runs only while its flag is set and clears the flag after it, so the bar, which sets
// _barLength, is fitted before the progress bar.
void Slider::adaptRenderers() {
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

Size Slider::getVirtualRendererSize() const { return _barRenderer->getContentSize(); }

Node* Slider::getVirtualRenderer() { return _barRenderer; }

// Every branch sets _barLength to the widget width, which setPercent and getPercentWithBallPos
// use.
void Slider::barRendererScaleChangedWithSize() {
    if (_unifySize) {
        _barLength = _contentSize.width;
        _barRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        // When ignoring size the bar keeps its natural size, even if that differs from _barLength.
        _barRenderer->setScale(1.0f);
        _barLength = _contentSize.width;
    } else {
        _barLength = _contentSize.width;
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(_contentSize);
        } else {
            const Size btextureSize = _barRenderer->getContentSize();
            // A bar with no image size cannot be scaled to fit; it stays at scale 1, and neither
            // its position nor the value is refreshed.
            if (btextureSize.width <= 0.0f || btextureSize.height <= 0.0f) {
                _barRenderer->setScale(1.0f);
                return;
            }
            // Stretches the image to fill the widget: a 100x20 image in a 300x40 slider is scaled
            // 3 by 2.
            _barRenderer->setScaleX(_contentSize.width / btextureSize.width);
            _barRenderer->setScaleY(_contentSize.height / btextureSize.height);
        }
    }
    // The bar is centred in the widget.
    _barRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize() {
    // The lambda stretches the progress image to the widget from its stored size and returns false
    // when that size is zero, so the caller stops before positioning.
    auto scaleToSize = [this]() {
        const Size ptextureSize = _progressBarTextureSize;
        if (ptextureSize.width <= 0.0f || ptextureSize.height <= 0.0f) {
            _progressBarRenderer->setScale(1.0f);
            return false;
        }
        _progressBarRenderer->setScaleX(_contentSize.width / ptextureSize.width);
        _progressBarRenderer->setScaleY(_contentSize.height / ptextureSize.height);
        return true;
    };
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(_contentSize);
    } else if (!_ignoreSize) {
        if (_scale9Enabled) {
            _progressBarRenderer->setPreferredSize(_contentSize);
            // The new size is read back so that setPercent uses the fitted height.
            _progressBarTextureSize = _progressBarRenderer->getContentSize();
        } else if (!scaleToSize()) {
            return;
        }
    } else if (!_scale9Enabled && !scaleToSize()) {
        return;
    }
    // x 0 with the left anchor puts the progress image's start at the bar's left end.
    _progressBarRenderer->setPosition(0.0f, _contentSize.height / 2.0f);
    setPercent(_percent);
}

void Slider::onPressStateChangedToNormal() {
    // The three press-state handlers each leave exactly one ball sprite visible.
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToPressed() {
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(true);
    _slidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToDisabled() {
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(true);
}

// The clone starts empty; copySpecialProperties fills it.
Widget* Slider::createCloneInstance() { return Slider::create(); }

void Slider::copySpecialProperties(Widget* widget) {
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider) {
        return;
    }
    // _prevIgnoreSize is copied before setScale9Enabled, which passes it on, and the mode is set
    // before the loads so the renderers receive images in the right mode.
    _prevIgnoreSize = slider->_prevIgnoreSize;
    setScale9Enabled(slider->_scale9Enabled);
    // The loaders skip empty names, so images the source never loaded stay blank on the clone.
    loadBarTexture(slider->_textureFile, slider->_barTexType);
    loadProgressBarTexture(slider->_progressBarTextureFile, slider->_progressBarTexType);
    loadSlidBallTextureNormal(slider->_slidBallNormalTextureFile, slider->_ballNTexType);
    loadSlidBallTexturePressed(slider->_slidBallPressedTextureFile, slider->_ballPTexType);
    loadSlidBallTextureDisabled(slider->_slidBallDisabledTextureFile, slider->_ballDTexType);
    // The value is set after the images so the progress crop uses the new texture size.
    setPercent(slider->getPercent());
    // Both callbacks are copied, so the clone notifies the same listeners as the source.
    _eventCallback = slider->_eventCallback;
    _ccEventCallback = slider->_ccEventCallback;
}

} // namespace kiln::ui
