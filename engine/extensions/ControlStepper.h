/*
 * Declares a stepper control that keeps a value with its minimum, maximum, step and wrap setting,
 * a sprite and a label for each half, and the state of the half being pressed. Touch handlers,
 * update and the autorepeat start and stop are declared here. The getters and setStepValue are
 * inline and only read or store their fields.
 */
#pragma once

#include "extensions/Control.h"

namespace kiln {
class Label;
class Sprite;
}

namespace kiln::extension {

// A minus half and a plus half that lower or raise a value by a step;
// holding a half repeats the step, slowly at first and faster after a while.
class ControlStepper : public Control {
public:
    // Scripts construct with `new` and initialise themselves.
    ControlStepper() = default;

    // Names the half a touch is on. NONE is the starting state, since _touchedPart begins with it.
    enum class Part { MINUS, PLUS, NONE };

    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);
    bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    // Stores the step alone. Nothing here checks it against the limits or the current value.
    virtual void setStepValue(double stepValue) { _stepValue = stepValue; }
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }

    virtual Sprite* getMinusSprite() const { return _minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return _plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return _minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return _plusLabel; }
    virtual void setPlusLabel(Label* label);

    void update(float dt) override;
    void startAutorepeat();
    void stopAutorepeat();
    void updateLayoutUsingTouchLocation(Vec2 location);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // A cancelled touch stops the repeat and steps nothing.
    void onTouchCancelled(Touch* touch, Event* event) override;

    Part getTouchedPart() const { return _touchedPart; }
    bool isWraps() const { return _wraps; }
    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }

    // Class-wide colours the stepper can give its labels in the enabled and the disabled state.
    static const Color3B kEnabledLabelColor;
    static const Color3B kDisabledLabelColor;

protected:
    // The destructor is protected, so outside code cannot delete a stepper; it ends through
    // reference release.
    ~ControlStepper() override;

    // Every field starts at zero, false, NONE or null. A stepper made by plain construction
    // therefore has an empty range and a zero step until it is initialised or set.
    double _value = 0;
    bool _continuous = false;
    bool _autorepeat = false;
    bool _wraps = false;
    double _minimumValue = 0;
    double _maximumValue = 0;
    double _stepValue = 0;
    // _touchInsideFlag, _touchedPart and _autorepeatCount hold the state of the current touch for
    // the touch handlers.
    bool _touchInsideFlag = false;
    Part _touchedPart = Part::NONE;
    int _autorepeatCount = 0;
    Sprite* _minusSprite = nullptr;
    Sprite* _plusSprite = nullptr;
    Label* _minusLabel = nullptr;
    Label* _plusLabel = nullptr;
};

} // namespace kiln::extension
