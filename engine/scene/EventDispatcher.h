#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EventListener.h"
#include "core/Ref.h"

namespace kiln {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

// Routes events to listeners grouped by listener id. Within an id the order is:
// negative fixed priorities, then node-bound listeners with the node drawn on
// top first, then positive fixed priorities. Listeners may be added and removed
// from inside callbacks: adds wait for the outermost dispatch to end, removals
// only mark until the dispatch of their id ends. Main thread only.
class EventDispatcher : public Ref {
public:
    // The listeners of one id: a fixed-priority and a scene-graph sequence.
    class EventListenerVector {
    public:
        EventListenerVector();
        ~EventListenerVector();

        size_t size() const;
        bool empty() const;
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        int getGt0Index() const { return _gt0Index; }
        void setGt0Index(int index) { _gt0Index = index; }

        // Number of dispatches walking these sequences right now; while it is
        // above zero they are neither reordered nor shortened.
        int getWalkCount() const { return _walkCount; }
        void beginWalk() { ++_walkCount; }
        void endWalk() { --_walkCount; }

    private:
        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        int _gt0Index = 0;
        int _walkCount = 0;
    };

    enum class DirtyFlag : int32_t {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    EventDispatcher();
    ~EventDispatcher() override;

    // --- adding (a listener failing checkAvailable is ignored) ---
    // Called in the node's drawing order; paused while the node is not running.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // fixedPriority must not be 0 (that value means scene-graph priority).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // The listener is autoreleased; the dispatcher holds it once it is added.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // --- removing ---
    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    void removeAllEventListeners();

    // --- pausing (nodes call these from pause and resume) ---
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // --- ordering ---
    void setPriority(EventListener* listener, int fixedPriority);
    // The node (or a descendant) may now be drawn in another order.
    void setDirtyForNode(Node* node);
    // Asks for the given orders of an id to be recomputed before its next dispatch.
    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);

    // --- dispatching ---
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }
    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // Root of the drawing-order walk. Null (the default) means the director's
    // running scene; setting a node lets code that runs no director (tests,
    // tools) order node-bound listeners. Not retained.
    void setSceneGraphRoot(Node* root) { _sceneGraphRoot = root; }
    Node* getSceneGraphRoot() const { return _sceneGraphRoot; }

    // Read access for diagnostics and tests.
    const EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;
    int getDispatchDepth() const { return _inDispatch; }

private:
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    EventListenerVector* findListeners(const EventListener::ListenerID& listenerID) const;

    void dispatchTouchEvent(EventTouch* event);
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);
    Node* sceneGraphRoot() const;
    int nodePriority(Node* node) const;

    void updateListeners(Event* event);
    void cleanUnregisteredListeners(const EventListener::ListenerID& listenerID);
    void eraseEmptyEntries();

    std::unordered_map<EventListener::ListenerID, EventListenerVector*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
    Node* _sceneGraphRoot = nullptr;
};

} // namespace kiln
