#pragma once

#include <cstdint>
#include <string>

#include "core/Ref.h"

namespace kiln {

class Node;

// A short-lived record handed to EventDispatcher::dispatchEvent. Producers own
// it (usually on their stack); the dispatcher never retains it.
class Event : public Ref {
public:
    enum class Type : int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    ~Event() override;

    Type getType() const { return _type; }
    // Ends the dispatch after the listener being called returns.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    // Node of the listener being called; null for fixed-priority listeners.
    Node* getCurrentTarget() const { return _currentTarget; }

    // Free text for scripts; the dispatcher never looks at it.
    const std::string& getResult() const { return _result; }
    void setResult(const std::string& result) { _result = result; }

protected:
    explicit Event(Type type);

    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
    std::string _result;

    friend class EventDispatcher;
};

} // namespace kiln
