#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Ref.h"

namespace kiln {

class Event;
class Node;

// Holds the callbacks for one kind of event plus the bookkeeping the event
// dispatcher needs to order, pause and remove it. Created enabled, paused and
// not registered; the dispatcher sets the rest when it adds the listener.
class EventListener : public Ref {
public:
    enum class Type : int32_t {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the listener has what it needs to be registered.
    virtual bool checkAvailable();
    // A fresh, autoreleased, unregistered listener with the same callbacks.
    virtual EventListener* clone() = 0;

    // A disabled listener stays registered but is skipped.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    // The rest is bookkeeping for the dispatcher.
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }
    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    int getFixedPriority() const { return _fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }
    const std::function<void(Event*)>& getOnEventCallback() const { return _onEvent; }

protected:
    EventListener();

    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;  // not retained
    bool _paused = true;
    bool _isEnabled = true;

    friend class EventDispatcher;
};

} // namespace kiln
