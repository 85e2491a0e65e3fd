/*
 * Implements the listener bookkeeping behind InputDelegate. Each enable flag owns one listener
 * slot, and turning a flag on builds a listener whose callbacks forward into the virtual handlers,
 * then registers it at a fixed priority. Registration goes through addListener, which on first use
 * fetches the event dispatcher from the scene services and retains it, so every later removal goes
 * to that same dispatcher. Each slot holds its own retain on its listener, and removeListener
 * undoes both the registration and that retain. Touch mode and priority changes rebuild the touch
 * listener by switching touch off and on again.
 */
#include "editor-support/studio-files/scene/InputDelegate.h"

#include "core/EventListenerAcceleration.h"
#include "core/EventListenerKeyboard.h"
#include "core/TouchListenerFor.h"
#include "platform/Device.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"

using kiln::Event;
using kiln::Touch;

namespace kilnstudio {

InputDelegate::InputDelegate() = default;

// Listeners are removed before the dispatcher is released because removeListener unregisters only
// while _dispatcher is set; the other order would leave registered listeners whose callbacks
// capture this.
InputDelegate::~InputDelegate() {
    removeListener(_touchListener);
    removeListener(_keyboardListener);
    removeListener(_accelerometerListener);
    kiln::Device::setAccelerometerEnabled(false);
    if (_dispatcher) {
        _dispatcher->release();
        _dispatcher = nullptr;
    }
}

void InputDelegate::addListener(kiln::EventListener*& slot, kiln::EventListener* listener, int priority) {
    // A null listener, as from a failed create, is ignored; callers have already emptied the slot,
    // so it stays null.
    if (!listener) {
        return;
    }
    // The dispatcher is looked up once and retained. If there are no scene services or no
    // dispatcher yet, nothing is registered and the listener is not retained, and the next call
    // tries the lookup again.
    if (!_dispatcher) {
        kiln::SceneServices* director = kiln::SceneServices::get();
        _dispatcher = director ? director->getEventDispatcher() : nullptr;
        if (!_dispatcher) {
            return;
        }
        _dispatcher->retain();
    }
    // The slot's own reference keeps the listener alive apart from the dispatcher's;
    // removeListener drops it.
    listener->retain();
    slot = listener;
    _dispatcher->addEventListenerWithFixedPriority(listener, priority);
}

void InputDelegate::removeListener(kiln::EventListener*& slot) {
    // An empty slot is a no-op, so setters and the destructor can call this unconditionally;
    // without a dispatcher only the slot's reference is dropped.
    if (!slot) {
        return;
    }
    if (_dispatcher) {
        _dispatcher->removeEventListener(slot);
    }
    slot->release();
    slot = nullptr;
}

bool InputDelegate::isTouchEnabled() const { return _touchEnabled; }

void InputDelegate::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled) {
        removeListener(_touchListener);
        return;
    }
    // The stale listener is cleared so that a re-enable never registers a second one. The new
    // listener uses the current mode and priority, which is how setTouchMode and setTouchPriority
    // apply their changes.
    removeListener(_touchListener);
    addListener(_touchListener, kiln::createTouchListenerFor(this, _touchMode, true), _touchPriority);
}

bool InputDelegate::isAccelerometerEnabled() const { return _accelerometerEnabled; }

void InputDelegate::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // The old listener is always dropped first and the device sensor follows the flag; a listener
    // is added only when enabling. Its priority is a fixed -1 and does not follow
    // setTouchPriority.
    removeListener(_accelerometerListener);
    kiln::Device::setAccelerometerEnabled(enabled);
    if (enabled) {
        addListener(_accelerometerListener,
                    kiln::EventListenerAcceleration::create(
                        [this](kiln::Acceleration* acc, Event* event) { onAcceleration(acc, event); }),
                    -1);
    }
}

bool InputDelegate::isKeypadEnabled() const { return _keypadEnabled; }

void InputDelegate::setKeypadEnabled(bool enabled) {
    if (_keypadEnabled == enabled) {
        return;
    }
    _keypadEnabled = enabled;
    removeListener(_keyboardListener);
    if (!enabled) {
        return;
    }
    auto* listener = kiln::EventListenerKeyboard::create();
    if (!listener) {
        return;
    }
    // The lambdas capture this, so the listener must be unregistered before the delegate is
    // destroyed, which the destructor does.
    listener->onKeyPressed = [this](kiln::EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](kiln::EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
    addListener(_keyboardListener, listener, -1);
}

void InputDelegate::setTouchMode(Touch::DispatchMode mode) {
    if (_touchMode == mode) {
        return;
    }
    _touchMode = mode;
    // Toggling rebuilds the touch listener with the new mode; while touch is off only the stored
    // mode changes, and it takes effect at the next enable.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

Touch::DispatchMode InputDelegate::getTouchMode() const { return _touchMode; }

void InputDelegate::setTouchPriority(int priority) {
    if (_touchPriority == priority) {
        return;
    }
    _touchPriority = priority;
    // As with the mode, the new priority reaches the dispatcher only by rebuilding the listener,
    // so while touch is off it is just stored.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int InputDelegate::getTouchPriority() const { return _touchPriority; }

void InputDelegate::didAccelerate(kiln::Acceleration*) {}
bool InputDelegate::ccTouchBegan(Touch*, Event*) { return false; }
void InputDelegate::ccTouchMoved(Touch*, Event*) {}
void InputDelegate::ccTouchEnded(Touch*, Event*) {}
void InputDelegate::ccTouchCancelled(Touch*, Event*) {}
void InputDelegate::ccTouchesBegan(const std::vector<Touch*>&, Event*) {}
void InputDelegate::ccTouchesMoved(const std::vector<Touch*>&, Event*) {}
void InputDelegate::ccTouchesEnded(const std::vector<Touch*>&, Event*) {}
void InputDelegate::ccTouchesCancelled(const std::vector<Touch*>&, Event*) {}
void InputDelegate::onAcceleration(kiln::Acceleration*, Event*) {}
void InputDelegate::onKeyPressed(kiln::EventKeyboard::KeyCode, Event*) {}
void InputDelegate::onKeyReleased(kiln::EventKeyboard::KeyCode, Event*) {}
// The one default that does something: it returns true, accepting the touch, whereas ccTouchBegan
// returns false and every other handler here is empty.
bool InputDelegate::onTouchBegan(Touch*, Event*) { return true; }
void InputDelegate::onTouchMoved(Touch*, Event*) {}
void InputDelegate::onTouchEnded(Touch*, Event*) {}
void InputDelegate::onTouchCancelled(Touch*, Event*) {}
void InputDelegate::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void InputDelegate::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void InputDelegate::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void InputDelegate::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

} // namespace kilnstudio
