#pragma once

// Internal to the event dispatcher's source files: the walk over the listeners
// of one id, shared by the general and the touch paths.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/EventListener.h"
#include "scene/EventDispatcher.h"

namespace kiln {
namespace eventwalk {

inline bool isCallable(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// Keeps one dispatch counted for as long as it runs, whatever path it leaves by.
class DispatchDepth {
public:
    explicit DispatchDepth(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchDepth() { --_depth; }

private:
    int& _depth;
};

class WalkScope {
public:
    explicit WalkScope(EventDispatcher::EventListenerVector* listeners) : _listeners(listeners) {
        _listeners->beginWalk();
    }
    ~WalkScope() { _listeners->endWalk(); }

private:
    EventDispatcher::EventListenerVector* _listeners;
};

// Calls step for each callable listener in dispatch order until it answers
// true. Positions are re-checked on every turn, since callbacks run in between.
// A listener removed and added again during this dispatch still sits in its
// old place while it waits in `pending`; like every pending one, it is not
// called before the dispatch ends.
template <typename Step>
void walkListeners(EventDispatcher::EventListenerVector* listeners,
                   const std::vector<EventListener*>& pending, Step&& step) {
    WalkScope scope(listeners);
    size_t i = 0;
    auto isCallableNow = [&pending](const EventListener* listener) {
        return isCallable(listener) &&
               (pending.empty() || std::find(pending.begin(), pending.end(), listener) == pending.end());
    };

    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    if (fixed && !fixed->empty() && listeners->getGt0Index() > 0) {
        const size_t gt0 = static_cast<size_t>(listeners->getGt0Index());
        for (; i < gt0; ++i) {
            fixed = listeners->getFixedPriorityListeners();
            if (!fixed || i >= fixed->size()) {
                break;
            }
            EventListener* listener = (*fixed)[i];
            if (isCallableNow(listener) && step(listener)) {
                return;
            }
        }
    }

    for (size_t j = 0;; ++j) {
        std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();
        if (!sceneGraph || j >= sceneGraph->size()) {
            break;
        }
        EventListener* listener = (*sceneGraph)[j];
        if (isCallableNow(listener) && step(listener)) {
            return;
        }
    }

    fixed = listeners->getFixedPriorityListeners();
    if (fixed) {
        const size_t end = fixed->size();
        for (; i < end; ++i) {
            fixed = listeners->getFixedPriorityListeners();
            if (!fixed || i >= fixed->size()) {
                break;
            }
            EventListener* listener = (*fixed)[i];
            if (isCallableNow(listener) && step(listener)) {
                return;
            }
        }
    }
}

inline void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) {
        listener->release();
    }
}

} // namespace eventwalk
} // namespace kiln
