/*
 * Implements a saturation and brightness picker whose sprites go onto a target node at a start
 * position. A touch inside the background's disc moves the slider sprite there, held within that
 * disc. Saturation then comes from the slider's x and brightness from its y, inside a square box
 * inset from the start position. updateWithHSV tints the background to a hue and
 * updateDraggerWithHSV places the slider for given values; neither sends events, while touches
 * send VALUE_CHANGED.
 */
#include "extensions/ControlSaturationBrightnessPicker.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Touch.h"
#include "scene/Sprite.h"

namespace kiln::extension {

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
    // The sprite pointers were assigned without a retain, so they are only cleared.
    removeAllChildrenWithCleanup(true);
    _background = nullptr;
    _overlay = nullptr;
    _shadow = nullptr;
    _slider = nullptr;
}

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, Vec2 pos) {
    return createAutoreleased(new (std::nothrow) ControlSaturationBrightnessPicker(), [&](ControlSaturationBrightnessPicker* picker) { return picker->initWithTargetAndPos(target, pos); });
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, Vec2 pos) {
    if (!target || !Control::init()) {
        return false;
    }
    // These sprites are added to the target, not to this control, and only the background and
    // slider are checked afterwards.
    _background = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerBackground.png", target, pos,
                                                                   Vec2(0.0f, 0.0f));
    _overlay = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerOverlay.png", target, pos,
                                                                Vec2(0.0f, 0.0f));
    _shadow = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerShadow.png", target, pos,
                                                               Vec2(0.0f, 0.0f));
    _slider = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos,
                                                               Vec2(0.5f, 0.5f));
    if (!_background || !_slider) {
        return false;
    }
    _startPos = pos;
    _boxPos = 35;
    // The box starts _boxPos units right of and above _startPos, and its side is half the
    // background width.
    _boxSize = static_cast<int>(_background->getContentSize().width / 2);
    return true;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) {
        _slider->setOpacity(enabled ? 255 : 128);
    }
}

void ControlSaturationBrightnessPicker::updateWithHSV(HSV hsv) {
    HSV hsvTemp;
    hsvTemp.s = 1;
    hsvTemp.h = hsv.h;
    hsvTemp.v = 1;
    RGBA rgb = ControlUtils::RGBfromHSV(hsvTemp);
    // The 255 scale treats RGBfromHSV's components as 0..1; saturation and value are fixed at 1 so
    // the tint is the bare hue.
    _background->setColor(Color3B(static_cast<uint8_t>(rgb.r * 255), static_cast<uint8_t>(rgb.g * 255),
                                  static_cast<uint8_t>(rgb.b * 255)));
}

void ControlSaturationBrightnessPicker::updateDraggerWithHSV(HSV hsv) {
    // Worked example: start (0,0), _boxPos 35, box size 100, s 0.25 and v 0.5 give (110, 85). Full
    // saturation sits at the box's left edge.
    Vec2 pos(_startPos.x + _boxPos + (_boxSize * (1 - static_cast<float>(hsv.s))),
             _startPos.y + _boxPos + (_boxSize * static_cast<float>(hsv.v)));
    updateSliderPosition(pos);
}

void ControlSaturationBrightnessPicker::updateSliderPosition(Vec2 sliderPosition) {
    float centerX = _startPos.x + _background->getBoundingBox().size.width * 0.5f;
    float centerY = _startPos.y + _background->getBoundingBox().size.height * 0.5f;
    float dx = sliderPosition.x - centerX;
    float dy = sliderPosition.y - centerY;
    float dist = std::sqrt(dx * dx + dy * dy);
    float angle = std::atan2(dy, dx);
    float limit = _background->getBoundingBox().size.width * 0.5f;
    // A point outside the disc is pulled back along the same angle onto its rim, whose radius is
    // half the background width.
    if (dist > limit) {
        sliderPosition.x = centerX + limit * std::cos(angle);
        sliderPosition.y = centerY + limit * std::sin(angle);
    }
    _slider->setPosition(sliderPosition);

    float minX = _startPos.x + _boxPos;
    float maxX = minX + _boxSize - 1;
    float minY = _startPos.y + _boxPos;
    float maxY = minY + _boxSize;
    sliderPosition.x = std::max(minX, std::min(sliderPosition.x, maxX));
    sliderPosition.y = std::max(minY, std::min(sliderPosition.y, maxY));
    // With box size 100, x at minX + 50 gives saturation 0.5 and x at maxX gives 0.01, so x never
    // yields exactly 0. A y at maxY gives brightness 1.
    _saturation = 1.0f - std::fabs((_startPos.x + _boxPos - sliderPosition.x) / _boxSize);
    _brightness = std::fabs((_startPos.y + _boxPos - sliderPosition.y) / _boxSize);
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(Vec2 location) {
    float centerX = _startPos.x + _background->getBoundingBox().size.width * 0.5f;
    float centerY = _startPos.y + _background->getBoundingBox().size.height * 0.5f;
    float dx = location.x - centerX;
    float dy = location.y - centerY;
    float dist = std::sqrt(dx * dx + dy * dy);
    // Only points inside the disc move the marker and send VALUE_CHANGED; the result tells
    // onTouchBegan whether to claim the touch.
    if (dist <= _background->getBoundingBox().size.width * 0.5f) {
        updateSliderPosition(location);
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
        return true;
    }
    return false;
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event* event) {
    if (!isEnabled() || !isVisible()) {
        return false;
    }
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event* event) {
    // A move outside the disc is ignored and the marker stays put.
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace kiln::extension
