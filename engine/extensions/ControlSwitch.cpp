/*
 * Implements an on/off switch control that owns one ControlSwitchSprite strip and turns touches
 * into state changes. Touch began records where the finger sits relative to the strip, moves drag
 * the strip with the finger, and the end or cancel of a touch settles the state through setOn.
 * setOn places or tweens the strip and sends VALUE_CHANGED. A switch made by plain construction
 * has no strip, so the touch paths and setOn check for one first.
 */
#include "extensions/ControlSwitch.h"

#include <new>

#include "actions/ActionTween.h"
#include "core/CreateAutoreleased.h"
#include "core/Touch.h"
#include "extensions/ControlSwitchSprite.h"
#include "text/Label.h"

namespace kiln::extension {

// Drops the reference taken by the retain in initWithMaskSprite.
ControlSwitch::~ControlSwitch() { KILN_SAFE_RELEASE(_switchSprite); }

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                     Sprite* thumbSprite) {
    // The shorter overloads pass null labels, which the strip accepts.
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                     Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    return createAutoreleased(new (std::nothrow) ControlSwitch(), [&](ControlSwitch* control) { return control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel); });
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    if (!Control::init()) {
        return false;
    }
    // A fresh switch starts on, matching the strip, whose slider starts at its on position.
    _on = true;
    // A second init (scripts can call it) replaces the strip it made before.
    if (_switchSprite) {
        _switchSprite->removeFromParent();
        KILN_SAFE_RELEASE_NULL(_switchSprite);
    }
    _switchSprite = ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    if (!_switchSprite) {
        return false;
    }
    // The strip is retained on top of the child link, so this pointer stays valid even after the
    // strip leaves this node.
    _switchSprite->retain();
    Size size = _switchSprite->getContentSize();
    // The strip is centred in a content box of its own size, and the switch is anchored at its
    // middle, so positioning the switch places the strip's centre.
    _switchSprite->setPosition(Vec2(size.width / 2, size.height / 2));
    addChild(_switchSprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void ControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

void ControlSwitch::setOn(bool isOn, bool animated) {
    _on = isOn;
    // A switch made without its sprite (a script's "new") only keeps its state.
    if (!_switchSprite) {
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
        return;
    }
    // The tween runs 0.2 seconds on the key sliderXPosition. The strip's updateTweenAction ignores
    // the key and sets the slider from each value, so the strip's clamping also applies to
    // animated moves.
    float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
    if (animated) {
        _switchSprite->runAction(
            ActionTween::create(0.2f, "sliderXPosition", _switchSprite->getSliderXPosition(), target));
    } else {
        _switchSprite->setSliderXPosition(target);
    }
    // VALUE_CHANGED is sent on every call, even when the state did not change, for example after a
    // drag that ends on the side it started from.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled) {
    _enabled = enabled;
    if (_switchSprite) {
        // Half opacity (128 of 255) gives the disabled look; the state itself is only _enabled.
        _switchSprite->setOpacity(enabled ? 255 : 128);
    }
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool ControlSwitch::onTouchBegan(Touch* touch, Event* event) {
    // A touch is claimed only on a strip that exists, is under the finger, and belongs to a switch
    // that is enabled and visible. Returning false declines the touch.
    if (!_switchSprite || !isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    _moved = false;
    Vec2 location = locationFromTouch(touch);
    // Keeps the offset between finger and slider. With the slider at -20 and the finger at 50 this
    // stores 70, so a move to 40 sets the slider to -30 and the strip stays under the finger.
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    // The thumb is greyed while pressed and set back to white in touchFinished.
    _switchSprite->getThumbSprite()->setColor(Color3B::GRAY);
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event* event) {
    Vec2 location = locationFromTouch(touch);
    _moved = true;
    if (!_switchSprite) {
        return;
    }
    // setSliderXPosition clamps to the off and on positions, so dragging past either end stops
    // there.
    _switchSprite->setSliderXPosition(location.x - _initialTouchXPosition);
}

void ControlSwitch::touchFinished(Touch* touch) {
    if (!_switchSprite) {
        return;
    }
    Vec2 location = locationFromTouch(touch);
    _switchSprite->getThumbSprite()->setColor(Color3B::WHITE);
    // A drag decides by where the finger is lifted. On a strip 80 wide, a lift at x 30 turns the
    // switch off and one at 40 or more turns it on. A tap without movement flips the state.
    if (hasMoved()) {
        setOn(!(location.x < _switchSprite->getContentSize().width / 2), true);
    } else {
        setOn(!_on, true);
    }
}

void ControlSwitch::onTouchEnded(Touch* touch, Event* event) { touchFinished(touch); }

// A cancelled touch settles the same way as an ended one, so it can still flip the switch.
void ControlSwitch::onTouchCancelled(Touch* touch, Event* event) { touchFinished(touch); }

} // namespace kiln::extension
