#pragma once

#include <string>
#include <vector>

#include "core/EventKeyboard.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "scene/Node.h"

namespace kiln {

class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;
class LegacySet;

// A full-screen node that takes touches, keys and accelerometer readings,
// through overridable handlers or, when scripts drive it, by passing them to
// the script engine. Menus, scroll views and colour layers build on it.
class Layer : public Node {
public:
    static Layer* create();

    // Sets the content size to the window size.
    bool init() override;
    std::string getDescription() const override;

    // Deprecated handlers, kept for subclasses; the layer never calls them.
    virtual bool ccTouchBegan(Touch* touch, Event* event);
    virtual void ccTouchMoved(Touch* touch, Event* event);
    virtual void ccTouchEnded(Touch* touch, Event* event);
    virtual void ccTouchCancelled(Touch* touch, Event* event);
    virtual void ccTouchesBegan(LegacySet* touches, Event* event);
    virtual void ccTouchesMoved(LegacySet* touches, Event* event);
    virtual void ccTouchesEnded(LegacySet* touches, Event* event);
    virtual void ccTouchesCancelled(LegacySet* touches, Event* event);

    // Touch handlers bound to the touch listener.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void didAccelerate(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void registerWithTouchDispatcher();

    virtual void setTouchMode(Touch::DispatchMode mode);
    virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void keyPressed(int keyCode);
    virtual void keyReleased(int keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    virtual void keyBackClicked();
    virtual void keyMenuClicked();

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // Send touch events to the script engine; 0 unless a Lua script drives
    // the layer, else the engine's answer.
    int executeScriptTouchHandler(EventTouch::EventCode eventType, Touch* touch, Event* event);
    int executeScriptTouchesHandler(EventTouch::EventCode eventType, const std::vector<Touch*>& touches,
                                    Event* event);

    // The current listeners (owned by the event dispatcher), null while off.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener; }
    EventListenerAcceleration* getAccelerationListener() const { return _accelerationListener; }

protected:
    Layer();
    ~Layer() override;

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;
    EventListenerKeyboard* _keyboardListener = nullptr;
    EventListenerAcceleration* _accelerationListener = nullptr;
    Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

} // namespace kiln
