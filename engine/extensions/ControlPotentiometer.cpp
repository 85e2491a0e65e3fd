/*
 * Implements a rotary knob that shows a value in [minimum, maximum] as a progress timer's fill and
 * a thumb sprite's rotation. create builds the sprites and a timer and hands them to
 * initWithTrackSprite_ProgressTimer_ThumbSprite, which retains the timer and thumb and sets the
 * range to 0..1. The touch handlers feed potentiometerBegan, Moved and Ended. Moved turns the
 * angle swept around the timer's position since _previousLocation into a value change. Every
 * change goes through setValue, which clamps, redraws through showValue and sends VALUE_CHANGED.
 */
#include "extensions/ControlPotentiometer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Touch.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace kiln::extension {

// Only the two sprites retained by the setters are released; the track sprite is never stored in a
// field.
ControlPotentiometer::~ControlPotentiometer() {
    KILN_SAFE_RELEASE(_thumbSprite);
    KILN_SAFE_RELEASE(_progressTimer);
}

ControlPotentiometer* ControlPotentiometer::create(const char* backgroundFile, const char* progressFile,
                                                   const char* thumbFile) {
    Sprite* track = Sprite::create(backgroundFile);
    Sprite* thumb = Sprite::create(thumbFile);
    Sprite* progress = Sprite::create(progressFile);
    // A missing progress sprite leaves the timer null, so a failed load of any of the three files
    // shows up as init returning false.
    ProgressTimer* timer = progress ? ProgressTimer::create(progress) : nullptr;
    return createAutoreleased(new (std::nothrow) ControlPotentiometer(), [&](ControlPotentiometer* knob) { return knob->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb); });
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                        ProgressTimer* progressTimer,
                                                                        Sprite* thumbSprite) {
    // A missing part fails before the base control is initialised or any child is added.
    if (!trackSprite || !progressTimer || !thumbSprite || !Control::init()) {
        return false;
    }
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    // The thumb sits on the timer's position, the point that isTouchInside and potentiometerMoved
    // treat as the knob's centre.
    thumbSprite->setPosition(progressTimer->getPosition());
    // Z-order 2 for the thumb and 1 for the timer draws the thumb over the fill; the track is
    // added with the default order.
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    // The track's size becomes the content size, which sets the touch radius in isTouchInside.
    setContentSize(trackSprite->getContentSize());
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    setValue(_minimumValue);
    return true;
}

// Retains the new sprite before releasing the old one; passing the current sprite does nothing.
void ControlPotentiometer::setThumbSprite(Sprite* sprite) {
    if (sprite != _thumbSprite) {
        KILN_SAFE_RETAIN(sprite);
        KILN_SAFE_RELEASE(_thumbSprite);
        _thumbSprite = sprite;
    }
}

void ControlPotentiometer::setProgressTimer(ProgressTimer* timer) {
    if (timer != _progressTimer) {
        KILN_SAFE_RETAIN(timer);
        KILN_SAFE_RELEASE(_progressTimer);
        _progressTimer = timer;
    }
}

void ControlPotentiometer::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) {
        _thumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void ControlPotentiometer::showValue() {
    float range = _maximumValue - _minimumValue;
    // Worked example: with range 0..10 and value 2.5, percent is 0.25, giving a 25 percent fill
    // and a 90 degree thumb. A zero range, as before init, shows 0.
    float percent = range != 0 ? (_value - _minimumValue) / range : 0.0f;
    // An object made without its sprites (a script's "new") has nothing to show.
    if (_progressTimer) {
        _progressTimer->setPercentage(percent * 100.0f);
    }
    if (_thumbSprite) {
        _thumbSprite->setRotation(percent * 360.0f);
    }
}

void ControlPotentiometer::setValue(float value) {
    // Clamping comes before storing, and VALUE_CHANGED is sent even when the value is unchanged.
    value = std::max(_minimumValue, std::min(value, _maximumValue));
    _value = value;
    showValue();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    // A minimum at or above the maximum pushes the maximum to minimum plus 1. With 0..1, setting
    // the minimum to 5 gives 5..6 and clamps the value to 5.
    if (_minimumValue >= _maximumValue) {
        _maximumValue = _minimumValue + 1.0f;
    }
    // The value stays where it was, clamped into the new range.
    setValue(_value);
}

void ControlPotentiometer::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    if (_maximumValue <= _minimumValue) {
        _minimumValue = _maximumValue - 1.0f;
    }
    setValue(_value);
}

bool ControlPotentiometer::isTouchInside(Touch* touch) {
    Vec2 touchLocation = getTouchLocation(touch);
    if (!_progressTimer) {
        return false;
    }
    float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), touchLocation);
    // The hit area is a circle around the timer's position with a radius of half the smaller
    // content side; a 100 by 80 knob takes touches closer than 40.
    return distance < std::min(getContentSize().width / 2, getContentSize().height / 2);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event* event) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event* event) {
    potentiometerMoved(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchEnded(Touch* touch, Event* event) {
    potentiometerEnded(Vec2::ZERO);
}

void ControlPotentiometer::onTouchCancelled(Touch* touch, Event* event) {
    potentiometerEnded(Vec2::ZERO);
}

float ControlPotentiometer::distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2) {
    float dx = point1.x - point2.x;
    float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    Vec2 beginLineA, Vec2 endLineA, Vec2 beginLineB, Vec2 endLineB) {
    float a = endLineA.x - beginLineA.x;
    float b = endLineA.y - beginLineA.y;
    float c = endLineB.x - beginLineB.x;
    float d = endLineB.y - beginLineB.y;
    // The arguments are swapped from the usual atan2(y, x), so angles are measured from the
    // positive y axis towards positive x, and clockwise motion comes out positive.
    float atanA = std::atan2(a, b);
    float atanB = std::atan2(c, d);
    return (atanA - atanB) * 180.0f / static_cast<float>(M_PI);
}

void ControlPotentiometer::potentiometerBegan(Vec2 /*location*/) {
    setSelected(true);
    if (_thumbSprite) {
        _thumbSprite->setColor(Color3B::GRAY);
    }
}

void ControlPotentiometer::potentiometerMoved(Vec2 location) {
    if (!_progressTimer) {
        return;
    }
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        _progressTimer->getPosition(), location, _progressTimer->getPosition(), _previousLocation);
    // Crossing the axis makes the raw difference jump by nearly 360; folding it into -180..180
    // keeps the step small. Going from (-1,-10) to (1,-10), the raw 348.6 becomes -11.4.
    if (angle > 180) {
        angle -= 360;
    } else if (angle < -180) {
        angle += 360;
    }
    // One full turn covers the whole range, so a 90 degree turn on a 0..10 knob adds 2.5 before
    // setValue clamps.
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Moving the reference point after every move makes each move add only its own increment.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(Vec2 /*location*/) {
    if (_thumbSprite) {
        _thumbSprite->setColor(Color3B::WHITE);
    }
    setSelected(false);
}

} // namespace kiln::extension
