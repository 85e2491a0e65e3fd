/*
 * Declares a delegate with three switches, for touch, accelerometer and keypad, each paired with a
 * listener slot, plus the touch mode and priority that shape the touch listener. The switch
 * setters create or drop listeners, and the handlers are virtual with empty defaults, so a
 * subclass overrides only the events it wants.
 */
#pragma once

#include <vector>

#include "core/EventKeyboard.h"
#include "core/Touch.h"

namespace kiln {
class Acceleration;
class Event;
class EventDispatcher;
class EventListener;
} // namespace kiln

namespace kilnstudio {

// Registers touch, keyboard and accelerometer listeners for a game object and
// routes their events to overridable handlers.
class InputDelegate {
public:
    InputDelegate();
    virtual ~InputDelegate();
    // Copying is deleted because each instance owns retains on its listeners and its dispatcher,
    // which two copies would both release.
    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

    virtual bool isTouchEnabled() const;
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const;
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);
    // Changing the mode or priority while touch is enabled rebuilds the touch listener at once.
    virtual void setTouchMode(kiln::Touch::DispatchMode mode);
    virtual kiln::Touch::DispatchMode getTouchMode() const;
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const;

    // Older handler names, kept for subclasses; no listener calls them.
    virtual void didAccelerate(kiln::Acceleration* acceleration);
    virtual bool ccTouchBegan(kiln::Touch* touch, kiln::Event* event);
    virtual void ccTouchMoved(kiln::Touch* touch, kiln::Event* event);
    virtual void ccTouchEnded(kiln::Touch* touch, kiln::Event* event);
    virtual void ccTouchCancelled(kiln::Touch* touch, kiln::Event* event);
    virtual void ccTouchesBegan(const std::vector<kiln::Touch*>& touches, kiln::Event* event);
    virtual void ccTouchesMoved(const std::vector<kiln::Touch*>& touches, kiln::Event* event);
    virtual void ccTouchesEnded(const std::vector<kiln::Touch*>& touches, kiln::Event* event);
    virtual void ccTouchesCancelled(const std::vector<kiln::Touch*>& touches, kiln::Event* event);

    // The accelerometer and keyboard listeners forward to onAcceleration, onKeyPressed and
    // onKeyReleased through lambdas bound to this object.
    virtual void onAcceleration(kiln::Acceleration* acceleration, kiln::Event* event);
    virtual void onKeyPressed(kiln::EventKeyboard::KeyCode keyCode, kiln::Event* event);
    virtual void onKeyReleased(kiln::EventKeyboard::KeyCode keyCode, kiln::Event* event);
    virtual bool onTouchBegan(kiln::Touch* touch, kiln::Event* event);
    virtual void onTouchMoved(kiln::Touch* touch, kiln::Event* event);
    virtual void onTouchEnded(kiln::Touch* touch, kiln::Event* event);
    virtual void onTouchCancelled(kiln::Touch* touch, kiln::Event* event);
    virtual void onTouchesBegan(const std::vector<kiln::Touch*>& touches, kiln::Event* event);
    virtual void onTouchesMoved(const std::vector<kiln::Touch*>& touches, kiln::Event* event);
    virtual void onTouchesEnded(const std::vector<kiln::Touch*>& touches, kiln::Event* event);
    virtual void onTouchesCancelled(const std::vector<kiln::Touch*>& touches, kiln::Event* event);

protected:
    // Each flag records the requested state; its slot can still be null when no dispatcher was
    // available as the flag was set.
    bool _touchEnabled = false;
    kiln::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    kiln::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    kiln::EventListener* _keyboardListener = nullptr;
    // Both values are read only when the touch listener is built, so setting them through the
    // setters is what makes a change take effect.
    int _touchPriority = -1;
    kiln::Touch::DispatchMode _touchMode = kiln::Touch::DispatchMode::ALL_AT_ONCE;

private:
    // Adds at a fixed priority, holding the listener and its dispatcher.
    void addListener(kiln::EventListener*& slot, kiln::EventListener* listener, int priority);
    // Unregisters the listener from _dispatcher when there is one, drops the slot's reference and
    // nulls the slot.
    void removeListener(kiln::EventListener*& slot);

    // The dispatcher the listeners went to: they are taken out of that one.
    kiln::EventDispatcher* _dispatcher = nullptr;
};

} // namespace kilnstudio
