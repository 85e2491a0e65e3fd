#pragma once

namespace kiln {

class ActionInterval;

// Implemented by transitions whose main action can be wrapped in an easing.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

}  // namespace kiln
