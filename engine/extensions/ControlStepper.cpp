/*
 * Implements a stepper with a minus sprite on the left and a plus sprite on the right, each
 * carrying a label. A touch selects the half under the finger. Holding it starts a scheduled
 * update that repeats the step, and lifting inside applies one more step. Every change passes
 * through setValueWithSendingEvent, which clamps or wraps at the ends and, when not wrapping,
 * grays the label of a reached end.
 */
#include "extensions/ControlStepper.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "extensions/ControlUtils.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace kiln::extension {

namespace {

// A stepper made without its parts (a script's "new") has nothing to tint.
void tint(Node* node, const Color3B& color) {
    if (node) {
        node->setColor(color);
    }
}


float widthOf(Node* node) { return node ? node->getContentSize().width : 0.0f; }

} // namespace

// A label uses the darker color while its button can step and the lighter one at a reached end.
const Color3B ControlStepper::kEnabledLabelColor(55, 55, 55);
const Color3B ControlStepper::kDisabledLabelColor(147, 147, 147);

namespace {
// Autorepeat ticks every 0.15 s after a first delay of three ticks; for the first twelve ticks
// only every third one steps.
constexpr float kAutorepeatDeltaTime = 0.15f;
constexpr int kAutorepeatIncreaseTimeIncrement = 12;
const char* const kFontName = "CourierNewPSMT";
constexpr float kFontSize = 40;
}

ControlStepper::~ControlStepper() {
    // Pending autorepeat ticks are stopped before the parts they tint are released.
    unscheduleAllCallbacks();
    KILN_SAFE_RELEASE(_minusSprite);
    KILN_SAFE_RELEASE(_plusSprite);
    KILN_SAFE_RELEASE(_minusLabel);
    KILN_SAFE_RELEASE(_plusLabel);
}

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
    return createAutoreleased(new (std::nothrow) ControlStepper(), [&](ControlStepper* stepper) { return stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite); });
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
    if (!minusSprite || !plusSprite || !Control::init()) {
        return false;
    }
    _autorepeat = true;
    _continuous = true;
    _minimumValue = 0;
    _maximumValue = 100;
    // Starting at the minimum is why the minus label begins in the disabled color.
    _value = 0;
    _stepValue = 1;
    _wraps = false;
    ignoreAnchorPointForPosition(false);

    setMinusSprite(minusSprite);
    Size minusSize = minusSprite->getContentSize();
    _minusSprite->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
    addChild(_minusSprite);

    setMinusLabel(Label::createWithSystemFont("-", kFontName, kFontSize));
    tint(_minusLabel, kDisabledLabelColor);
    _minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _minusLabel->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
    _minusSprite->addChild(_minusLabel);

    setPlusSprite(plusSprite);
    Size plusSize = plusSprite->getContentSize();
    _plusSprite->setPosition(Vec2(minusSize.width + plusSize.width / 2, minusSize.height / 2));
    addChild(_plusSprite);

    setPlusLabel(Label::createWithSystemFont("+", kFontName, kFontSize));
    tint(_plusLabel, kEnabledLabelColor);
    _plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _plusLabel->setPosition(Vec2(plusSize.width / 2, plusSize.height / 2));
    _plusSprite->addChild(_plusLabel);

    Rect maxRect = ControlUtils::RectUnion(_minusSprite->getBoundingBox(), _plusSprite->getBoundingBox());
    // The width is the two sprites side by side; the height comes from their union, so the taller
    // sprite fits.
    setContentSize(Size(minusSize.width + plusSize.width, maxRect.size.height));
    return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite) { assignRetained(_minusSprite, sprite); }
void ControlStepper::setPlusSprite(Sprite* sprite) { assignRetained(_plusSprite, sprite); }
void ControlStepper::setMinusLabel(Label* label) { assignRetained(_minusLabel, label); }
void ControlStepper::setPlusLabel(Label* label) { assignRetained(_plusLabel, label); }

void ControlStepper::setWraps(bool wraps) {
    _wraps = wraps;
    // Wrapping makes both ends usable, so both labels turn enabled; when wrapping is off, setValue
    // re-tints them.
    if (_wraps) {
        tint(_minusLabel, kEnabledLabelColor);
        tint(_plusLabel, kEnabledLabelColor);
    }
    setValue(_value);
}

void ControlStepper::setMinimumValue(double minimumValue) {
    _minimumValue = minimumValue;
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximumValue) {
    _maximumValue = maximumValue;
    setValue(_value);
}

void ControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (value < _minimumValue) {
        // Wrapping jumps to the other end without carrying the remainder. With 0..100 and step 1,
        // 99.5 + 1 becomes 0 and 0 - 1 becomes 100; without wrapping they clamp to 100 and 0.
        value = _wraps ? _maximumValue : _minimumValue;
    } else if (value > _maximumValue) {
        value = _wraps ? _minimumValue : _maximumValue;
    }
    _value = value;
    if (!_wraps) {
        // Exact equality decides, so only a value sitting on a bound grays its label.
        tint(_minusLabel, value == _minimumValue ? kDisabledLabelColor : kEnabledLabelColor);
        tint(_plusLabel, value == _maximumValue ? kDisabledLabelColor : kEnabledLabelColor);
    }
    if (send) {
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
    }
}

void ControlStepper::startAutorepeat() {
    // Starting at -1 makes the first tick count 0, which steps.
    _autorepeatCount = -1;
    schedule(static_cast<SEL_SCHEDULE>(&ControlStepper::update), kAutorepeatDeltaTime, Scheduler::REPEAT_FOREVER,
             kAutorepeatDeltaTime * 3);
}

void ControlStepper::stopAutorepeat() { unschedule(static_cast<SEL_SCHEDULE>(&ControlStepper::update)); }

void ControlStepper::update(float /*dt*/) {
    _autorepeatCount++;
    // Counts 0, 3, 6 and 9 step, and from 12 on every tick steps. Steps therefore come at 0.45 s,
    // 0.9 s, 1.35 s and 1.8 s, then every 0.15 s from 2.25 s.
    if (_autorepeatCount < kAutorepeatIncreaseTimeIncrement && _autorepeatCount % 3 != 0) {
        return;
    }
    if (_touchedPart == Part::MINUS) {
        // A repeat sends VALUE_CHANGED only when _continuous is set.
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    } else if (_touchedPart == Part::PLUS) {
        setValueWithSendingEvent(_value + _stepValue, _continuous);
    }
}

void ControlStepper::updateLayoutUsingTouchLocation(Vec2 location) {
    float minusWidth = widthOf(_minusSprite);
    // A half is selected only if stepping that way can move the value, even when wrapping;
    // otherwise the part is NONE and ticks do nothing.
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = Part::MINUS;
        tint(_minusSprite, Color3B::GRAY);
        tint(_plusSprite, Color3B::WHITE);
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = Part::PLUS;
        tint(_minusSprite, Color3B::WHITE);
        tint(_plusSprite, Color3B::GRAY);
    } else {
        _touchedPart = Part::NONE;
        tint(_minusSprite, Color3B::WHITE);
        tint(_plusSprite, Color3B::WHITE);
    }
}

bool ControlStepper::onTouchBegan(Touch* touch, Event* event) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat) {
        startAutorepeat();
    }
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event* event) {
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // Re-entering restarts autorepeat, including its initial delay.
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat) {
                startAutorepeat();
            }
        }
    } else {
        _touchInsideFlag = false;
        _touchedPart = Part::NONE;
        tint(_minusSprite, Color3B::WHITE);
        tint(_plusSprite, Color3B::WHITE);
        if (_autorepeat) {
            stopAutorepeat();
        }
    }
}

void ControlStepper::onTouchEnded(Touch* touch, Event* event) {
    tint(_minusSprite, Color3B::WHITE);
    tint(_plusSprite, Color3B::WHITE);
    if (_autorepeat) {
        stopAutorepeat();
    }
    if (isTouchInside(touch)) {
        Vec2 location = getTouchLocation(touch);
        // Lifting inside adds one step chosen by x, whatever _touchedPart is, and always sends
        // VALUE_CHANGED; lifting outside adds none.
        setValue(_value + ((location.x < widthOf(_minusSprite)) ? (0.0 - _stepValue)
                                                                                : _stepValue));
    }
}

void ControlStepper::onTouchCancelled(Touch* touch, Event* event) {
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    tint(_minusSprite, Color3B::WHITE);
    tint(_plusSprite, Color3B::WHITE);
    // A cancelled touch only resets state and stops autorepeat; it applies no step.
    stopAutorepeat();
}

} // namespace kiln::extension
