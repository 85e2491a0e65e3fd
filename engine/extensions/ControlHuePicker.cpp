/*
 * Puts a hue ring and a marker sprite into a target node at a given position and turns hue into a
 * marker angle and a touch angle back into hue. setHue and setHuePercentage keep the two values
 * consistent, with hue equal to fraction times 360, and both go through the marker placement. A
 * touch counts only inside a fixed distance band; each such touch sets the hue from its angle and
 * sends VALUE_CHANGED.
 */
#include "extensions/ControlHuePicker.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Touch.h"
#include "extensions/ControlUtils.h"
#include "scene/Sprite.h"

namespace kiln::extension {

ControlHuePicker::~ControlHuePicker() {
    removeAllChildrenWithCleanup(true);
    KILN_SAFE_RELEASE(_background);
    KILN_SAFE_RELEASE(_slider);
}

ControlHuePicker* ControlHuePicker::create(Node* target, Vec2 pos) {
    return createAutoreleased(new (std::nothrow) ControlHuePicker(), [&](ControlHuePicker* picker) { return picker->initWithTargetAndPos(target, pos); });
}

// A null target fails init; the ring is anchored at its lower-left corner on pos and the marker at
// its centre.
bool ControlHuePicker::initWithTargetAndPos(Node* target, Vec2 pos) {
    if (!target || !Control::init()) {
        return false;
    }
    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos,
                                                                  Vec2(0.0f, 0.0f)));
    setSlider(ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos,
                                                              Vec2(0.5f, 0.5f)));
    if (!_background || !_slider) {
        return false;
    }
    // The marker starts at the middle of the ring's left edge, the side that hue 0 maps to.
    _slider->setPosition(Vec2(pos.x, pos.y + _background->getBoundingBox().size.height * 0.5f));
    _startPos = pos;
    _hue = 0.0f;
    _huePercentage = 0.0f;
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite) {
    if (sprite != _background) {
        KILN_SAFE_RETAIN(sprite);
        KILN_SAFE_RELEASE(_background);
        _background = sprite;
    }
}

void ControlHuePicker::setSlider(Sprite* sprite) {
    if (sprite != _slider) {
        KILN_SAFE_RETAIN(sprite);
        KILN_SAFE_RELEASE(_slider);
        _slider = sprite;
    }
}

// Goes through the fraction so the marker moves as well; hue 90 gives 0.25.
void ControlHuePicker::setHue(float hueValue) {
    _hue = hueValue;
    setHuePercentage(_hue / 360.0f);
}

void ControlHuePicker::setHuePercentage(float hueValueInPercent) {
    _huePercentage = hueValueInPercent;
    _hue = _huePercentage * 360.0f;
    if (!_background || !_slider) {
        return;
    }
    Rect backgroundBox = _background->getBoundingBox();
    Vec2 centre(_startPos.x + backgroundBox.size.width * 0.5f, _startPos.y + backgroundBox.size.height * 0.5f);
    // The marker runs on a circle 15 units inside the ring's half width; a 150 wide ring gives
    // radius 60, and a fraction of 0.25 gives -90 degrees, straight below the centre.
    float limit = backgroundBox.size.width * 0.5f - 15.0f;
    float angleDeg = _huePercentage * 360.0f - 180.0f;
    float angle = angleDeg * static_cast<float>(M_PI) / 180.0f;
    _slider->setPosition(Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle)));
}

// A disabled picker shows its marker at half opacity.
void ControlHuePicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) {
        _slider->setOpacity(enabled ? 255 : 128);
    }
}

void ControlHuePicker::updateSliderPosition(Vec2 location) {
    Rect backgroundBox = _background->getBoundingBox();
    Vec2 centre(_startPos.x + backgroundBox.size.width * 0.5f, _startPos.y + backgroundBox.size.height * 0.5f);
    float dx = location.x - centre.x;
    float dy = location.y - centre.y;
    // atan2 gives -180 to 180 degrees, so adding 180 yields 0 to 360; a touch straight below the
    // centre gives -90 plus 180, hue 90, matching the placement in setHuePercentage.
    float angle = std::atan2(dy, dx);
    float angleDeg = angle * 180.0f / static_cast<float>(M_PI) + 180.0f;
    setHue(angleDeg);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlHuePicker::checkSliderPosition(Vec2 location) {
    // The distance is measured from (-10, 0) in the given space: (60, 0) is 70 away and accepted,
    // while (40, 0) is 50 away and ignored.
    double x = location.x + 10.0;
    double y = location.y;
    double distance = std::sqrt(x * x + y * y);
    if (80 > distance && distance > 59) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

// Disabled or hidden pickers ignore touches; otherwise the touch is claimed only inside the band.
bool ControlHuePicker::onTouchBegan(Touch* touch, Event* event) {
    if (!isEnabled() || !isVisible()) {
        return false;
    }
    return checkSliderPosition(getTouchLocation(touch));
}

// A move outside the band leaves the marker where it was.
void ControlHuePicker::onTouchMoved(Touch* touch, Event* event) { checkSliderPosition(getTouchLocation(touch)); }

} // namespace kiln::extension
