/*
 * Listener that takes one touch at a time. init registers no per-event routine, so onTouchBegan
 * and the other phase callbacks are its entry points. checkAvailable needs onTouchBegan. clone
 * copies the callbacks, the claimed-touch list and the swallow flag.
 */
#include "core/EventListenerTouchOneByOne.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

const EventListener::ListenerID EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createAutoreleased(new (std::nothrow) EventListenerTouchOneByOne(),
                              [](EventListenerTouchOneByOne* ret) { return ret->init(); });
}

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

bool EventListenerTouchOneByOne::init() {
    // Touch listeners are called by the dispatcher's own touch path.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

// Only the began callback is required, since that callback is what claims a touch for the later
// phases.
bool EventListenerTouchOneByOne::checkAvailable() { return static_cast<bool>(onTouchBegan); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* ret = EventListenerTouchOneByOne::create();
    if (!ret) {
        return nullptr;
    }
    ret->onTouchBegan = onTouchBegan;
    ret->onTouchMoved = onTouchMoved;
    ret->onTouchEnded = onTouchEnded;
    ret->onTouchCancelled = onTouchCancelled;
    // Copies the current claimed touches along with the swallow flag, so the clone starts with the
    // same claims as this listener.
    ret->_claimedTouches = _claimedTouches;
    ret->_needSwallow = _needSwallow;
    return ret;
}

} // namespace kiln
