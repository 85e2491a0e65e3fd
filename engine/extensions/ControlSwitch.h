/*
 * Declares the on/off switch control: the strip sprite it owns, the finger offset and moved flag
 * kept during one touch, and the on state. Both the end and the cancel of a touch lead to
 * touchFinished.
 */
#pragma once

#include "extensions/Control.h"

namespace kiln {
class Label;
class Sprite;
}

namespace kiln::extension {

class ControlSwitchSprite;

// An on/off switch: a tap toggles it, a drag moves its strip and settles on
// the side where the finger was lifted.
class ControlSwitch : public Control {
public:
    // Scripts construct with `new` and initialise themselves.
    ControlSwitch() = default;

    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    void setEnabled(bool enabled) override;
    Vec2 locationFromTouch(Touch* touch);
    ControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    ~ControlSwitch() override;

    void touchFinished(Touch* touch);

    // Retained after init and released by the destructor. It stays null for a switch created
    // without init.
    ControlSwitchSprite* _switchSprite = nullptr;
    float _initialTouchXPosition = 0;
    // Set by any move event during the touch, however small, and read when the touch finishes.
    bool _moved = false;
    // Starts false here, but initWithMaskSprite sets it to true.
    bool _on = false;
};

} // namespace kiln::extension
