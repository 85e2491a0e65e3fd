#include "core/EventListenerTouchAllAtOnce.h"

#include <new>

namespace kiln {

const EventListener::ListenerID EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* ret = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (ret && ret->init()) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    auto* ret = EventListenerTouchAllAtOnce::create();
    if (!ret) {
        return nullptr;
    }
    ret->onTouchesBegan = onTouchesBegan;
    ret->onTouchesMoved = onTouchesMoved;
    ret->onTouchesEnded = onTouchesEnded;
    ret->onTouchesCancelled = onTouchesCancelled;
    return ret;
}

} // namespace kiln
