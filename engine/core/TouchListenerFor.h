#pragma once

// A touch listener wired to an object's own touch handlers, for the classes
// that take touches by overriding them (layers, the scene input delegate).

#include <vector>

#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Touch.h"

namespace kiln {

// One by one (swallowing as asked) calls target's onTouch... handlers; all at
// once calls its onTouches... handlers. Null when the listener cannot be made.
template <class Target>
EventListener* createTouchListenerFor(Target* target, Touch::DispatchMode mode, bool swallowTouches) {
    if (mode == Touch::DispatchMode::ONE_BY_ONE) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (!listener) {
            return nullptr;
        }
        listener->setSwallowTouches(swallowTouches);
        listener->onTouchBegan = [target](Touch* t, Event* e) { return target->onTouchBegan(t, e); };
        listener->onTouchMoved = [target](Touch* t, Event* e) { target->onTouchMoved(t, e); };
        listener->onTouchEnded = [target](Touch* t, Event* e) { target->onTouchEnded(t, e); };
        listener->onTouchCancelled = [target](Touch* t, Event* e) { target->onTouchCancelled(t, e); };
        return listener;
    }
    EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
    if (!listener) {
        return nullptr;
    }
    listener->onTouchesBegan = [target](const std::vector<Touch*>& t, Event* e) { target->onTouchesBegan(t, e); };
    listener->onTouchesMoved = [target](const std::vector<Touch*>& t, Event* e) { target->onTouchesMoved(t, e); };
    listener->onTouchesEnded = [target](const std::vector<Touch*>& t, Event* e) { target->onTouchesEnded(t, e); };
    listener->onTouchesCancelled = [target](const std::vector<Touch*>& t, Event* e) {
        target->onTouchesCancelled(t, e);
    };
    return listener;
}

} // namespace kiln
