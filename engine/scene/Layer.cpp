/*
 * Implements a window-sized node that can opt into touch, accelerometer and keyboard input. Each
 * enable setter removes any listener it holds from the node's event dispatcher, and when enabling
 * it creates a new one registered with scene-graph priority for this node. Changing the touch mode
 * or swallowing rebuilds the touch listener by switching it off and on. The handlers forward to
 * the active script engine when the node has a script type, but touch input goes only to Lua
 * scripts. The cc... and key... handlers do nothing.
 */
#include "scene/Layer.h"

#include <new>

#include "core/Acceleration.h"
#include "core/CreateAutoreleased.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerKeyboard.h"
#include "core/TouchListenerFor.h"
#include "core/ScriptEngineManager.h"
#include "core/StringUtils.h"
#include "platform/Device.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

ScriptEngineProtocol* activeScriptEngine() {
    return ScriptEngineManager::getInstance()->getScriptEngine();
}

} // namespace

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

Layer* Layer::create() {
    return createAutoreleased(new (std::nothrow) Layer(),
                              [](Layer* layer) { return layer->init(); });
}

bool Layer::init() {
    // The content size is the window size in points, and init cannot fail.
    setContentSize(SceneServices::get()->getWinSize());
    return true;
}

std::string Layer::getDescription() const { return StringUtils::format("<Layer | Tag = %d>", _tag); }

// ---------------------------------------------------------------------------
// Deprecated handlers

bool Layer::ccTouchBegan(Touch*, Event*) { return false; }
void Layer::ccTouchMoved(Touch*, Event*) {}
void Layer::ccTouchEnded(Touch*, Event*) {}
void Layer::ccTouchCancelled(Touch*, Event*) {}
void Layer::ccTouchesBegan(LegacySet*, Event*) {}
void Layer::ccTouchesMoved(LegacySet*, Event*) {}
void Layer::ccTouchesEnded(LegacySet*, Event*) {}
void Layer::ccTouchesCancelled(LegacySet*, Event*) {}
void Layer::didAccelerate(Acceleration*) {}
void Layer::registerWithTouchDispatcher() {}
void Layer::keyPressed(int) {}
void Layer::keyReleased(int) {}
void Layer::keyBackClicked() {}
void Layer::keyMenuClicked() {}

// ---------------------------------------------------------------------------
// Touches

void Layer::setTouchEnabled(bool enabled) {
    // Equal values return at once, so a repeated call does not add a second listener.
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;

    if (!enabled) {
        // Disabling drops the pointer even without a dispatcher; a held listener is removed only
        // when a dispatcher exists.
        if (_touchListener && _eventDispatcher) {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        _touchListener = nullptr;
        return;
    }
    // Without a dispatcher the flag is already true but no listener is made, and a later call with
    // true returns at the equality check.
    if (_touchListener || !_eventDispatcher) {
        return;
    }

    // The listener is built from the current mode and swallowing flag, which is why changing
    // either one needs a new listener.
    _touchListener = createTouchListenerFor(this, _touchMode, _swallowsTouches);
    if (!_touchListener) {
        return;
    }
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchMode(Touch::DispatchMode mode) {
    if (_touchMode == mode) {
        return;
    }
    // Switching off and then on removes the old listener and creates one for the new mode; while
    // disabled, only the stored mode changes.
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) {
        return;
    }
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int Layer::executeScriptTouchHandler(EventTouch::EventCode eventType, Touch* touch, Event* event) {
    ScriptEngineProtocol* engine = activeScriptEngine();
    // Only a Lua script with a running engine gets touch events; in every other case the result is
    // 0.
    if (_scriptType != kScriptTypeLua || !engine) {
        return 0;
    }
    TouchScriptData data(static_cast<int>(eventType), this, touch, event);
    ScriptEvent scriptEvent(kTouchEvent, &data);
    return engine->sendEvent(&scriptEvent);
}

int Layer::executeScriptTouchesHandler(EventTouch::EventCode eventType, const std::vector<Touch*>& touches,
                                       Event* event) {
    ScriptEngineProtocol* engine = activeScriptEngine();
    if (_scriptType != kScriptTypeLua || !engine) {
        return 0;
    }
    TouchesScriptData data(static_cast<int>(eventType), this, &touches, event);
    ScriptEvent scriptEvent(kTouchesEvent, &data);
    return engine->sendEvent(&scriptEvent);
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
    // Without a Lua script every BEGAN returns true and claims the touch; with one, a nonzero
    // answer from the script claims it.
    if (_scriptType == kScriptTypeLua && activeScriptEngine()) {
        return executeScriptTouchHandler(EventTouch::EventCode::BEGAN, touch, event) != 0;
    }
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    executeScriptTouchHandler(EventTouch::EventCode::MOVED, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    executeScriptTouchHandler(EventTouch::EventCode::ENDED, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    executeScriptTouchHandler(EventTouch::EventCode::CANCELLED, touch, event);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    executeScriptTouchesHandler(EventTouch::EventCode::BEGAN, touches, event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    executeScriptTouchesHandler(EventTouch::EventCode::MOVED, touches, event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    executeScriptTouchesHandler(EventTouch::EventCode::ENDED, touches, event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    executeScriptTouchesHandler(EventTouch::EventCode::CANCELLED, touches, event);
}

// ---------------------------------------------------------------------------
// Accelerometer

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) {
        return;
    }
    _accelerometerEnabled = enabled;

    // One switch for the whole device: turning it off here stops every layer's readings.
    Device::setAccelerometerEnabled(enabled);

    // Any old listener is removed and forgotten before a new one is made.
    if (_accelerationListener && _eventDispatcher) {
        _eventDispatcher->removeEventListener(_accelerationListener);
    }
    _accelerationListener = nullptr;

    if (enabled && _eventDispatcher) {
        _accelerationListener = EventListenerAcceleration::create(
            [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
        if (_accelerationListener) {
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
        }
    }
}

void Layer::setAccelerometerInterval(double interval) {
    // The interval is passed on only while enabled and running; at any other time it is dropped,
    // not stored.
    if (_accelerometerEnabled && _running) {
        Device::setAccelerometerInterval(static_cast<float>(interval));
    }
}

void Layer::onAcceleration(Acceleration* acceleration, Event*) {
    ScriptEngineProtocol* engine = activeScriptEngine();
    // Unlike touch, acceleration reaches every script type except none.
    if (_scriptType == kScriptTypeNone || !engine) {
        return;
    }
    ObjectScriptData data(this, acceleration);
    ScriptEvent scriptEvent(kAccelerometerEvent, &data);
    engine->sendEvent(&scriptEvent);
}

// ---------------------------------------------------------------------------
// Keyboard

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) {
        return;
    }
    _keyboardEnabled = enabled;

    if (_keyboardListener && _eventDispatcher) {
        _eventDispatcher->removeEventListener(_keyboardListener);
    }
    _keyboardListener = nullptr;

    if (enabled && _eventDispatcher) {
        EventListenerKeyboard* listener = EventListenerKeyboard::create();
        if (!listener) {
            return;
        }
        // The callbacks capture this and call the virtual handlers, so a subclass's overrides
        // receive the keys.
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { onKeyPressed(key, e); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { onKeyReleased(key, e); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        // The pointer is stored only after registration; a failed create leaves it null with the
        // flag set.
        _keyboardListener = listener;
    }
}

// Keypad is an alias for keyboard, so both share one flag and one listener.
void Layer::setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

// Key presses are ignored here; only releases reach the script engine.
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
    ScriptEngineProtocol* engine = activeScriptEngine();
    if (_scriptType == kScriptTypeNone || !engine) {
        return;
    }
    KeypadScriptData data(static_cast<int>(keyCode), this);
    ScriptEvent scriptEvent(kKeypadEvent, &data);
    engine->sendEvent(&scriptEvent);
}

} // namespace kiln
