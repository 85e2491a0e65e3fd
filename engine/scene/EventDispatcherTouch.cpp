/*
 * Delivers one touch event in two stages: first each touch on its own to the one-by-one listeners,
 * then the remaining touches together to the all-at-once listeners. Both groups are sorted and
 * then walked with walkListeners, whose step answers true to end the walk. A one-by-one listener
 * keeps the touches it claimed on BEGAN and receives later phases only for those. A claimed touch
 * held by a swallowing listener is withheld from the all-at-once group. A stopped event ends the
 * dispatch at once, and every path past the no-listener return finishes with updateListeners.
 */
#include "scene/EventDispatcher.h"

#include <algorithm>

#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventTouch.h"
#include "scene/EventDispatcherWalk.h"

namespace kiln {

using eventwalk::walkListeners;

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const EventListener::ListenerID& oneByOneID = EventListenerTouchOneByOne::LISTENER_ID;
    const EventListener::ListenerID& allAtOnceID = EventListenerTouchAllAtOnce::LISTENER_ID;
    sortEventListeners(oneByOneID);
    sortEventListeners(allAtOnceID);

    // Neither entry can be deleted while a dispatch runs, so these stay valid.
    EventListenerVector* oneByOneListeners = findListeners(oneByOneID);
    EventListenerVector* allAtOnceListeners = findListeners(allAtOnceID);
    // With neither group registered there is nothing to call, and updateListeners is not run.
    if (!oneByOneListeners && !allAtOnceListeners) {
        return;
    }
    // The all-at-once set only needs pruning when one-by-one listeners can swallow touches first;
    // with a single group, mutableTouches stays equal to originalTouches.
    const bool needsMutableSet = oneByOneListeners && allAtOnceListeners;

    // Declared by value, so the loop walks its own copy of the touches.
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches = originalTouches;
    const EventTouch::EventCode code = event->getEventCode();

    if (oneByOneListeners) {
        for (Touch* touch : originalTouches) {
            walkListeners(oneByOneListeners, _toAddedListeners, [&](EventListener* base) {
                // A custom listener may carry this id; it cannot take touches.
                if (base->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) {
                    return false;
                }
                auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                // Only BEGAN can claim a touch, and it is recorded only if the callback returned
                // true and left the listener registered, so a removed listener keeps no claims.
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        if (isClaimed && listener->isRegistered()) {
                            listener->_claimedTouches.push_back(touch);
                        }
                    }
                } else {
                    std::vector<Touch*>& claimed = listener->_claimedTouches;
                    // Later phases reach only listeners whose claimed list holds this touch; for
                    // any other listener isClaimed stays false and the walk moves on to the next
                    // one.
                    if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                        isClaimed = true;
                        // ENDED and CANCELLED finish the touch, so it is dropped from the claimed
                        // list; registration is checked again because the callback may have
                        // removed the listener.
                        auto forget = [&]() {
                            if (!listener->isRegistered()) {
                                return;
                            }
                            auto pos = std::find(claimed.begin(), claimed.end(), touch);
                            if (pos != claimed.end()) {
                                claimed.erase(pos);
                            }
                        };
                        switch (code) {
                        case EventTouch::EventCode::MOVED:
                            if (listener->onTouchMoved) {
                                listener->onTouchMoved(touch, event);
                            }
                            break;
                        case EventTouch::EventCode::ENDED:
                            if (listener->onTouchEnded) {
                                listener->onTouchEnded(touch, event);
                            }
                            forget();
                            break;
                        case EventTouch::EventCode::CANCELLED:
                            if (listener->onTouchCancelled) {
                                listener->onTouchCancelled(touch, event);
                            }
                            forget();
                            break;
                        default:
                            break;
                        }
                    }
                }

                if (event->isStopped()) {
                    return true;
                }
                // Swallowing ends the walk for this touch, so later one-by-one listeners never see
                // it, and it also takes the touch out of the set the all-at-once listeners
                // receive.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (needsMutableSet) {
                        auto pos = std::find(mutableTouches.begin(), mutableTouches.end(), touch);
                        if (pos != mutableTouches.end()) {
                            mutableTouches.erase(pos);
                        }
                    }
                    return true;
                }
                return false;
            });

            // The walk stopped because the event was stopped; leaving here skips the remaining
            // touches and every all-at-once listener.
            if (event->isStopped()) {
                updateListeners(event);
                return;
            }
        }
    }

    // When every touch was swallowed the all-at-once listeners are not called at all. Example:
    // with touches A and B where A is swallowed, they receive only B.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        walkListeners(allAtOnceListeners, _toAddedListeners, [&](EventListener* base) {
            if (base->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE) {
                return false;
            }
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            event->setCurrentTarget(listener->getAssociatedNode());
            // Each listener gets the callback for the event's code; an unknown code or an empty
            // callback leaves that listener uncalled, and the walk continues.
            const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
            switch (code) {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            default:
                break;
            }
            if (callback && *callback) {
                (*callback)(mutableTouches, event);
            }
            return event->isStopped();
        });
        if (event->isStopped()) {
            updateListeners(event);
            return;
        }
    }

    updateListeners(event);
}

} // namespace kiln
