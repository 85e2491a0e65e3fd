#pragma once

#include <vector>

#include "scene/Action.h"

namespace kiln {

class ActionInterval;

// Runs an inner interval action with every frame's delta multiplied by a
// factor. The inner action is retained.
class Speed : public Action {
public:
    // Null when inner is null.
    static Speed* create(ActionInterval* inner, float speed);

    bool initWithAction(ActionInterval* inner, float speed);

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    // Null when the inner action has no reverse.
    Speed* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

protected:
    Speed() = default;
    ~Speed() override;

    void appendParts(std::vector<Action*>& parts) const override;

    float _speed = 0.0f;
    ActionInterval* _innerAction = nullptr;
};

}  // namespace kiln
