/*
 * Implements a horizontal slider made of a background, a progress sprite cropped at the thumb, a
 * thumb, and a selected thumb shown while dragging. Every create overload ends in the four-sprite
 * initWithSprites, which retains and lays out the sprites and sets both the value range and the
 * allowed range to 0..1. Touches become node-space locations. valueForLocation maps x across the
 * background width to a value inside the allowed range, and setValue clamps to the value range,
 * relays out through needsLayout and sends VALUE_CHANGED.
 */
#include "extensions/ControlSlider.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Touch.h"
#include "extensions/ControlUtils.h"
#include "scene/Sprite.h"

namespace kiln::extension {

ControlSlider::~ControlSlider() {
    KILN_SAFE_RELEASE(_thumbSprite);
    KILN_SAFE_RELEASE(_selectedThumbSprite);
    KILN_SAFE_RELEASE(_progressSprite);
    KILN_SAFE_RELEASE(_backgroundSprite);
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    // A file that fails to load gives a null sprite, which makes initWithSprites return false.
    return create(Sprite::create(bgFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                     const char* selectedThumbSpriteFile) {
    return create(Sprite::create(bgFile), Sprite::create(progressFile), Sprite::create(thumbFile),
                  Sprite::create(selectedThumbSpriteFile));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    return createAutoreleased(new (std::nothrow) ControlSlider(), [&](ControlSlider* slider) { return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite); });
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite) {
    return createAutoreleased(new (std::nothrow) ControlSlider(), [&](ControlSlider* slider) { return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite); });
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    if (!thumbSprite) {
        return false;
    }
    // Without a selected thumb, one is made from the thumb's texture and rectangle and tinted
    // gray.
    Sprite* selected = Sprite::createWithTexture(thumbSprite->getTexture(), thumbSprite->getTextureRect());
    if (!selected) {
        return false;
    }
    selected->setColor(Color3B::GRAY);
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selected);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite) {
    if (!backgroundSprite || !progressSprite || !thumbSprite || !selectedThumbSprite) {
        return false;
    }
    if (!Control::init()) {
        return false;
    }
    ignoreAnchorPointForPosition(false);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);

    // The union of background and thumb bounds sets the content size, so a thumb taller than the
    // track raises the height.
    Rect maxRect = ControlUtils::RectUnion(backgroundSprite->getBoundingBox(), thumbSprite->getBoundingBox());
    setContentSize(Size(maxRect.size.width, maxRect.size.height));

    _backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    _backgroundSprite->setPosition(Vec2(getContentSize().width / 2, getContentSize().height / 2));
    addChild(_backgroundSprite);

    // The left-middle anchor keeps the bar's left end at x 0 while needsLayout narrows its texture
    // rectangle.
    _progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    _progressSprite->setPosition(Vec2(0.0f, getContentSize().height / 2));
    addChild(_progressSprite);

    _thumbSprite->setPosition(Vec2(0.0f, getContentSize().height / 2));
    addChild(_thumbSprite);

    _selectedThumbSprite->setPosition(Vec2(0.0f, getContentSize().height / 2));
    _selectedThumbSprite->setVisible(false);
    addChild(_selectedThumbSprite);

    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    _minimumAllowedValue = 0.0f;
    _maximumAllowedValue = 1.0f;
    // This lays out the sprites and sends VALUE_CHANGED during initialisation.
    setValue(_minimumValue);
    return true;
}

void ControlSlider::setThumbSprite(Sprite* sprite) { assignRetained(_thumbSprite, sprite); }
void ControlSlider::setSelectedThumbSprite(Sprite* sprite) { assignRetained(_selectedThumbSprite, sprite); }
void ControlSlider::setProgressSprite(Sprite* sprite) { assignRetained(_progressSprite, sprite); }
void ControlSlider::setBackgroundSprite(Sprite* sprite) { assignRetained(_backgroundSprite, sprite); }

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) {
        _thumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void ControlSlider::setValue(float value) {
    // Only the value range clamps here; the allowed range limits touch input in valueForLocation,
    // so code can set values outside it.
    value = std::max(_minimumValue, std::min(value, _maximumValue));
    _value = value;
    needsLayout();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    // The allowed minimum is reset too, which discards a narrower one set earlier.
    _minimumAllowedValue = minimumValue;
    if (_minimumValue >= _maximumValue) {
        // The allowed range follows the value range, or touches could never
        // reach the new maximum.
        _maximumValue = _minimumValue + 1.0f;
        _maximumAllowedValue = _maximumValue;
    }
    setValue(_value);
}

void ControlSlider::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    _maximumAllowedValue = maximumValue;
    if (_maximumValue <= _minimumValue) {
        _minimumValue = _maximumValue - 1.0f;
        _minimumAllowedValue = _minimumValue;
    }
    setValue(_value);
}

bool ControlSlider::isTouchInside(Touch* touch) {
    Vec2 location = touch->getLocation();
    if (getParent()) {
        location = getParent()->convertToNodeSpace(location);
    }
    Rect rect = getBoundingBox();
    float thumbWidth = _thumbSprite ? _thumbSprite->getContentSize().width : 0.0f;
    rect.size.width += thumbWidth;
    // The bounding box is in parent space, hence the conversion. It is widened by one thumb width,
    // half on each side: x 100..300 with a 20 wide thumb accepts 90..310.
    rect.origin.x -= thumbWidth / 2;
    return rect.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    Vec2 location = convertToNodeSpace(touch->getLocation());
    float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    // Clamping to the background width, not the content width, keeps touch values within the
    // track's ends.
    location.x = std::max(0.0f, std::min(location.x, width));
    return location;
}

float ControlSlider::valueForLocation(Vec2 location) {
    float width = _backgroundSprite->getContentSize().width;
    float percent = width > 0 ? location.x / width : 0.0f;
    float value = _minimumValue + percent * (_maximumValue - _minimumValue);
    // Worked example: range 0..10, background 200 wide, x 50 gives 0.25 and value 2.5; an allowed
    // maximum of 2 returns 2.
    return std::max(std::min(value, _maximumAllowedValue), _minimumAllowedValue);
}

bool ControlSlider::onTouchBegan(Touch* touch, Event* event) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    sliderBegan(locationFromTouch(touch));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event* event) { sliderMoved(locationFromTouch(touch)); }

void ControlSlider::onTouchEnded(Touch* touch, Event* event) { sliderEnded(Vec2::ZERO); }

void ControlSlider::onTouchCancelled(Touch* touch, Event* event) { sliderEnded(Vec2::ZERO); }

void ControlSlider::sliderBegan(Vec2 location) {
    setSelected(true);
    _thumbSprite->setVisible(false);
    _selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(Vec2 location) { setValue(valueForLocation(location)); }

void ControlSlider::sliderEnded(Vec2 /*location*/) {
    if (isSelected()) {
        // The value is read back from the thumb's position, last set by needsLayout, so it passes
        // through the allowed range once more.
        setValue(valueForLocation(_thumbSprite->getPosition()));
    }
    _thumbSprite->setVisible(true);
    _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

void ControlSlider::needsLayout() {
    // Layout needs all four sprites and does nothing until they are set.
    if (!_thumbSprite || !_selectedThumbSprite || !_backgroundSprite || !_progressSprite) {
        return;
    }
    float range = _maximumValue - _minimumValue;
    float percent = range != 0 ? (_value - _minimumValue) / range : 0.0f;
    Vec2 pos = _thumbSprite->getPosition();
    // The thumb's x is the value's share of the background width: 2.5 in 0..10 on a 200 wide track
    // gives x 50.
    pos.x = percent * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(pos);
    _selectedThumbSprite->setPosition(pos);

    Rect textureRect = _progressSprite->getTextureRect();
    // Cropping the progress texture to width pos.x ends the bar under the thumb, 50 wide in that
    // example.
    textureRect = Rect(textureRect.origin.x, textureRect.origin.y, pos.x, textureRect.size.height);
    _progressSprite->setTextureRect(textureRect, _progressSprite->isTextureRectRotated(), textureRect.size);
}

} // namespace kiln::extension
