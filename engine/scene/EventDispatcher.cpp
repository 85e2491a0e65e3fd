/*
 * Routes each event to the listeners registered under the event's id, keeping for each id a
 * scene-graph sequence (priority 0, tied to a node) and a fixed-priority sequence, plus a map from
 * each node to its listeners for pausing, resuming and removal by node. The dispatcher retains
 * every listener it accepts and gives that reference back only once its maps are consistent again.
 * While _inDispatch is non-zero, additions wait in a pending list and removals only unregister the
 * listener; updateListeners, run as a dispatch ends, sweeps out the unregistered ones and, in the
 * outermost dispatch, erases empty ids and adds the pending listeners. Dirty flags per id and a
 * set of dirty nodes record which ids need their order recomputed.
 */
#include "scene/EventDispatcher.h"

#include <algorithm>
#include <new>

#include "core/Event.h"
#include "core/EventCustom.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerFocus.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventTouch.h"
#include "core/Log.h"
#include "scene/EventDispatcherWalk.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// Initial room reserved for each listener sequence and for the pending list; they avoid early
// reallocation and set no limit.
const size_t kListenerSequenceRoom = 100;
const size_t kToAddRoom = 50;

const std::string& gameControllerListenerID() {
    static const std::string id = "__cc_controller";
    return id;
}

const std::string& noListenerID() {
    static const std::string id;
    return id;
}

// The id a non-touch event is routed under.
const std::string& listenerIDOf(Event* event) {
    // Custom events route by their own name, so every name is its own id; types not listed here
    // all share one empty id.
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return gameControllerListenerID();
    case Event::Type::CUSTOM:
        return static_cast<EventCustom*>(event)->getEventName();
    default:
        return noListenerID();
    }
}

} // namespace

using eventwalk::DispatchDepth;
using eventwalk::releaseAll;
using eventwalk::walkListeners;

// ---------------------------------------------------------------------------
// EventListenerVector

EventDispatcher::EventListenerVector::EventListenerVector() = default;

// Owns the two vectors only; the listeners in them are released elsewhere.
EventDispatcher::EventListenerVector::~EventListenerVector() {
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

// Either sequence may never have been created, and a missing one counts as empty.
size_t EventDispatcher::EventListenerVector::size() const {
    size_t count = 0;
    if (_sceneGraphListeners) {
        count += _sceneGraphListeners->size();
    }
    if (_fixedListeners) {
        count += _fixedListeners->size();
    }
    return count;
}

bool EventDispatcher::EventListenerVector::empty() const {
    return (!_sceneGraphListeners || _sceneGraphListeners->empty()) &&
           (!_fixedListeners || _fixedListeners->empty());
}

void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    // Priority 0 marks a scene-graph listener; any other value, negative or positive, goes to the
    // fixed sequence, each created on first use.
    std::vector<EventListener*>*& target =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!target) {
        target = new std::vector<EventListener*>();
        target->reserve(kListenerSequenceRoom);
    }
    target->push_back(listener);
}

void EventDispatcher::EventListenerVector::clearSceneGraphListeners() {
    // Deleting and nulling lets size, empty and a later push_back treat the sequence as never
    // created.
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clear() {
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---------------------------------------------------------------------------
// Construction

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(kToAddRoom);
    // These ids survive removeAllEventListeners: the engine itself listens on them.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Emptied first so the removal below takes the engine's own ids as well.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();

    // Whatever a listener's destructor registered during the removal above.
    std::vector<EventListener*> leftovers;
    // Pending listeners were never placed in a sequence, so they join the leftovers directly.
    leftovers.swap(_toAddedListeners);
    // Whatever still sits in a sequence is collected before the containers are deleted; releases
    // wait until every map is gone.
    for (auto& entry : _listenerMap) {
        for (auto* sequence : {entry.second->getSceneGraphPriorityListeners(),
                               entry.second->getFixedPriorityListeners()}) {
            if (sequence) {
                leftovers.insert(leftovers.end(), sequence->begin(), sequence->end());
            }
        }
        delete entry.second;
    }
    _listenerMap.clear();
    for (auto& entry : _nodeListenersMap) {
        delete entry.second;
    }
    _nodeListenersMap.clear();
    // Detached before release so no leftover still points at its node or reports itself
    // registered.
    for (EventListener* listener : leftovers) {
        listener->setRegistered(false);
        listener->setAssociatedNode(nullptr);
    }
    releaseAll(leftovers);
}

// ---------------------------------------------------------------------------
// Adding

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher: a scene-graph listener needs a listener and a node");
        return;
    }
    if (!listener->checkAvailable()) {
        return;
    }
    if (listener->isRegistered()) {
        log("EventDispatcher: the listener is already registered; add a clone instead");
        return;
    }
    // The node becomes both the listener's target and its key in the node map.
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    // Unpaused only while its node runs (done when it is force-added).
    listener->setPaused(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    // Priority 0 is reserved for scene-graph listeners, so it is refused here.
    if (!listener || fixedPriority == 0) {
        log("EventDispatcher: a fixed-priority listener needs a listener and a priority other than 0");
        return;
    }
    if (!listener->checkAvailable()) {
        return;
    }
    if (listener->isRegistered()) {
        log("EventDispatcher: the listener is already registered; add a clone instead");
        return;
    }
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // Fixed-priority listeners start unpaused, since no node's state governs them.
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Always added at priority 1; the listener is returned even when it was not added, and null
    // when creation fails.
    if (listener && listener->checkAvailable()) {
        addEventListenerWithFixedPriority(listener, 1);
    }
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // The dispatcher's own reference, given back when the listener is dropped by a removal, a
    // sweep or the destructor.
    listener->retain();
    // A walk may be reading the sequences, so during a dispatch the listener waits in the pending
    // list until the outermost dispatch ends.
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
}

void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    // The id's entry is created on first use.
    EventListenerVector*& listeners = _listenerMap[listenerID];
    if (!listeners) {
        listeners = new EventListenerVector();
    }
    // A listener removed during a dispatch and added again before that
    // dispatch's clean-up still sits in its old place, holding the old
    // reference: take it out so it is held and called once. No walk runs here.
    bool wasStale = false;
    for (auto* sequence : {listeners->getSceneGraphPriorityListeners(), listeners->getFixedPriorityListeners()}) {
        if (!sequence) {
            continue;
        }
        auto pos = std::find(sequence->begin(), sequence->end(), listener);
        if (pos != sequence->end()) {
            sequence->erase(pos);
            wasStale = true;
        }
    }
    if (wasStale) {
        listener->release();  // the caller's new reference keeps it alive
    }
    listeners->push_back(listener);

    // Fixed listeners only mark their id for resorting; scene-graph ones also join their node's
    // list below.
    if (listener->getFixedPriority() != 0) {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
        return;
    }

    setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    std::vector<EventListener*>*& nodeListeners = _nodeListenersMap[node];
    if (!nodeListeners) {
        nodeListeners = new std::vector<EventListener*>();
    }
    nodeListeners->push_back(listener);
    // A node that isn't running leaves the listener paused until its listeners are resumed.
    if (node->isRunning()) {
        resumeEventListenersForTarget(node, false);
    }
}

// Flags accumulate: FIXED_PRIORITY followed by SCENE_GRAPH_PRIORITY leaves both bits set for the
// id.
void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag) {
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    } else {
        it->second = static_cast<DirtyFlag>(static_cast<int32_t>(it->second) | static_cast<int32_t>(flag));
    }
}

// ---------------------------------------------------------------------------
// Removing. References are given back only once the maps are consistent
// again: a listener's destructor may destroy nodes, which call back in here.

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto it = _nodeListenersMap.find(node);
    if (it == _nodeListenersMap.end()) {
        return;
    }
    std::vector<EventListener*>* nodeListeners = it->second;
    auto pos = std::find(nodeListeners->begin(), nodeListeners->end(), listener);
    if (pos != nodeListeners->end()) {
        nodeListeners->erase(pos);
    }
    // The node's entry goes with its last listener, so the map holds only nodes that have
    // listeners, which setDirtyForNode relies on.
    if (nodeListeners->empty()) {
        delete nodeListeners;
        _nodeListenersMap.erase(it);
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) {
        return;
    }

    // isFound ends the search at the first id that held the listener; dropNow records whether this
    // call erased it and so owes the release.
    bool isFound = false;
    bool dropNow = false;
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        EventListenerVector* listeners = it->second;
        auto removeFrom = [&](std::vector<EventListener*>* sequence) {
            if (!sequence) {
                return false;
            }
            auto pos = std::find(sequence->begin(), sequence->end(), listener);
            if (pos == sequence->end()) {
                return false;
            }
            // Unregistered now even if it stays in place, which is how the end-of-dispatch sweep
            // recognises it.
            listener->setRegistered(false);
            if (Node* node = listener->getAssociatedNode()) {
                dissociateNodeAndEventListener(node, listener);
                listener->setAssociatedNode(nullptr);
            }
            // While dispatching, the walk may still read the sequence; the
            // end-of-dispatch update drops it.
            if (_inDispatch == 0) {
                sequence->erase(pos);
                dropNow = true;
            }
            return true;
        };

        // The fixed sequence is searched only when the scene-graph one missed; the dirty flag
        // follows the sequence the listener came from.
        if (removeFrom(listeners->getSceneGraphPriorityListeners())) {
            isFound = true;
            setDirty(it->first, DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else if (removeFrom(listeners->getFixedPriorityListeners())) {
            isFound = true;
            setDirty(it->first, DirtyFlag::FIXED_PRIORITY);
        }

        // An emptied entry is deleted only outside a dispatch, since a walk may still hold it.
        if (_inDispatch == 0 && listeners->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            delete listeners;
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }

        if (isFound) {
            // The release comes after the entry's possible deletion, so a destructor calling back
            // in sees consistent maps.
            if (dropNow) {
                listener->release();
            }
            return;
        }
    }

    // Not in any sequence: it may still be pending, and then it is unregistered, taken out and
    // released here.
    auto pos = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pos != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(pos);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    // Listeners to release only after every container is updated.
    std::vector<EventListener*> dropped;

    auto it = _listenerMap.find(listenerID);
    if (it != _listenerMap.end()) {
        EventListenerVector* listeners = it->second;
        auto removeAll = [&](std::vector<EventListener*>* sequence) {
            if (!sequence) {
                return;
            }
            // The index advances only when nothing was erased; during a dispatch every listener
            // stays in place, only marked unregistered.
            for (size_t i = 0; i < sequence->size();) {
                EventListener* listener = (*sequence)[i];
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0) {
                    sequence->erase(sequence->begin() + static_cast<std::ptrdiff_t>(i));
                    dropped.push_back(listener);
                } else {
                    ++i;
                }
            }
        };
        removeAll(listeners->getSceneGraphPriorityListeners());
        removeAll(listeners->getFixedPriorityListeners());

        _priorityDirtyFlagMap.erase(listenerID);

        // During a dispatch the entry stays; eraseEmptyEntries deletes it after the sweep has
        // emptied it.
        if (_inDispatch == 0) {
            delete listeners;
            _listenerMap.erase(it);
        }
    }

    // Pending listeners of this id are taken out even mid-dispatch.
    for (auto pos = _toAddedListeners.begin(); pos != _toAddedListeners.end();) {
        if ((*pos)->getListenerID() == listenerID) {
            (*pos)->setRegistered(false);
            dropped.push_back(*pos);
            pos = _toAddedListeners.erase(pos);
        } else {
            ++pos;
        }
    }

    releaseAll(dropped);
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    // Only these five types map to one fixed id; every other type falls through and removes
    // nothing, and custom listeners go by name through removeCustomEventListeners.
    switch (listenerType) {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
        break;
    default:
        break;
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) {
        return;
    }
    // The node's ordering data and any pending dirty mark are forgotten before its listeners go.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        // Each removal changes the node's sequence, so work on a copy.
        const std::vector<EventListener*> listeners = *it->second;
        for (EventListener* listener : listeners) {
            removeEventListener(listener);
        }
    }

    // Pending listeners aren't in the node map yet, so they are matched by their node here.
    std::vector<EventListener*> dropped;
    for (auto pos = _toAddedListeners.begin(); pos != _toAddedListeners.end();) {
        EventListener* listener = *pos;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            dropped.push_back(listener);
            pos = _toAddedListeners.erase(pos);
        } else {
            ++pos;
        }
    }
    releaseAll(dropped);

    if (recursive) {
        // Copy: a released listener may take a child with it.
        const Vector<Node*> children = target->getChildren();
        for (Node* child : children) {
            removeEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::removeAllEventListeners() {
    // Ids are collected first because each removal may erase its map entry and break the
    // iteration.
    std::vector<EventListener::ListenerID> ids;
    ids.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.find(entry.first) == _internalCustomListenerIDs.end()) {
            ids.push_back(entry.first);
        }
    }
    for (const auto& id : ids) {
        removeEventListenersForListenerID(id);
    }
}

// ---------------------------------------------------------------------------
// Pausing and ordering

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    if (!target) {
        return;
    }
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        // Pausing covers registered and pending listeners alike and needs no dirty mark.
        for (EventListener* listener : *it->second) {
            listener->setPaused(true);
        }
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) {
            listener->setPaused(true);
        }
    }
    if (recursive) {
        for (Node* child : target->getChildren()) {
            pauseEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) {
        return;
    }
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        for (EventListener* listener : *it->second) {
            listener->setPaused(false);
        }
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) {
            listener->setPaused(false);
        }
    }
    // Resumed listeners need their scene-graph order recomputed; setDirtyForNode marks the node
    // and every descendant that has listeners, whatever `recursive` says.
    setDirtyForNode(target);
    if (recursive) {
        for (Node* child : target->getChildren()) {
            resumeEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::setDirtyForNode(Node* node) {
    if (!node) {
        return;
    }
    // Only nodes that own listeners are recorded, but the walk still goes through all children.
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end()) {
        _dirtyNodes.insert(node);
    }
    for (Node* child : node->getChildren()) {
        setDirtyForNode(child);
    }
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (!listener) {
        return;
    }
    // Only fixed-priority sequences are searched, so a scene-graph listener keeps priority 0; an
    // unchanged priority sets no flag.
    for (auto& entry : _listenerMap) {
        std::vector<EventListener*>* fixed = entry.second->getFixedPriorityListeners();
        if (!fixed) {
            continue;
        }
        if (std::find(fixed->begin(), fixed->end(), listener) != fixed->end()) {
            if (listener->getFixedPriority() != fixedPriority) {
                listener->setFixedPriority(fixedPriority);
                setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
            }
            return;
        }
    }
}

EventDispatcher::EventListenerVector* EventDispatcher::findListeners(
    const EventListener::ListenerID& listenerID) const {
    auto it = _listenerMap.find(listenerID);
    return it == _listenerMap.end() ? nullptr : it->second;
}

const EventDispatcher::EventListenerVector* EventDispatcher::getListeners(
    const EventListener::ListenerID& listenerID) const {
    return findListeners(listenerID);
}

// ---------------------------------------------------------------------------
// Dispatching

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // A stack event, living only for this synchronous dispatch; the user data is handed on as it
    // is.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || !event) {
        return;
    }
    // Producers dispatch the same event object again (the director's frame
    // events every frame); a stop belongs to one dispatch only.
    event->_isStopped = false;

    // Each dirty node turns into a scene-graph dirty flag on every id its listeners use, and the
    // set is emptied for the next dispatch.
    for (Node* node : _dirtyNodes) {
        auto it = _nodeListenersMap.find(node);
        if (it == _nodeListenersMap.end()) {
            continue;
        }
        for (EventListener* listener : *it->second) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();

    // _inDispatch is raised for the rest of this call, as updateListeners' test for a value above
    // 1 assumes, so listeners' own adds and removals are deferred.
    DispatchDepth depth(_inDispatch);

    // Touch events take their own path and return without the update below.
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID& listenerID = listenerIDOf(event);
    sortEventListeners(listenerID);

    if (EventListenerVector* listeners = findListeners(listenerID)) {
        // The callback makes the listener's node the current target, null for fixed listeners, and
        // returning true stops the walk once a listener has stopped the event.
        walkListeners(listeners, _toAddedListeners, [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            if (listener->_onEvent) {
                listener->_onEvent(event);
            }
            return event->isStopped();
        });
    }
    updateListeners(event);
}

// ---------------------------------------------------------------------------
// End of a dispatch

void EventDispatcher::cleanUnregisteredListeners(const EventListener::ListenerID& listenerID) {
    EventListenerVector* listeners = findListeners(listenerID);
    // An outer dispatch still walking this id reads its sequences by position;
    // the outermost one to finish cleans them.
    if (!listeners || listeners->getWalkCount() > 0) {
        return;
    }

    std::vector<EventListener*> dropped;
    auto sweep = [&dropped](std::vector<EventListener*>* sequence) {
        if (!sequence) {
            return false;
        }
        const size_t before = sequence->size();
        // Each unregistered listener is collected as remove_if takes it out; releases wait until
        // both sequences are rewritten.
        sequence->erase(std::remove_if(sequence->begin(), sequence->end(),
                                       [&dropped](EventListener* listener) {
                                           if (listener->isRegistered()) {
                                               return false;
                                           }
                                           dropped.push_back(listener);
                                           return true;
                                       }),
                        sequence->end());
        return sequence->size() != before;
    };

    sweep(listeners->getSceneGraphPriorityListeners());
    if (sweep(listeners->getFixedPriorityListeners())) {
        // The count of negative priorities is stale now.
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
    // Emptied sequences are deleted so a later push_back creates them afresh.
    if (listeners->getSceneGraphPriorityListeners() && listeners->getSceneGraphPriorityListeners()->empty()) {
        listeners->clearSceneGraphListeners();
    }
    if (listeners->getFixedPriorityListeners() && listeners->getFixedPriorityListeners()->empty()) {
        listeners->clearFixedListeners();
    }

    releaseAll(dropped);
}

void EventDispatcher::eraseEmptyEntries() {
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        EventListenerVector* listeners = it->second;
        // Entries still being walked by an outer dispatch are kept.
        if (listeners->empty() && listeners->getWalkCount() == 0) {
            _priorityDirtyFlagMap.erase(it->first);
            delete listeners;
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }
}

void EventDispatcher::updateListeners(Event* event) {
    // A touch event may have reached listeners under both touch ids.
    if (event->getType() == Event::Type::TOUCH) {
        cleanUnregisteredListeners(EventListenerTouchOneByOne::LISTENER_ID);
        cleanUnregisteredListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        cleanUnregisteredListeners(listenerIDOf(event));
    }

    // Nested dispatches stop after sweeping; only the outermost erases empty ids and adds pending
    // listeners.
    if (_inDispatch > 1) {
        return;
    }

    eraseEmptyEntries();

    if (!_toAddedListeners.empty()) {
        std::vector<EventListener*> pending;
        // Swapped out first so the loop runs over a local list, and the resume step inside
        // forceAddEventListener finds the pending list empty.
        pending.swap(_toAddedListeners);
        _toAddedListeners.reserve(kToAddRoom);
        for (EventListener* listener : pending) {
            forceAddEventListener(listener);
        }
    }
}

} // namespace kiln
