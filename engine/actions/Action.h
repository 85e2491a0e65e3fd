#pragma once

#include <string>

#include "core/Ref.h"

namespace kiln {

class Node;

// Base of everything a node can run through the action manager. The manager
// calls `step` once per frame until `isDone` answers true, then `stop`.
class Action : public Ref, public Clonable {
public:
    static const int INVALID_TAG = -1;

    virtual std::string description() const;

    Action* clone() const override = 0;
    virtual Action* reverse() const = 0;

    virtual bool isDone() const { return true; }
    // Binds the action to the node it runs on.
    virtual void startWithTarget(Node* target);
    // Called once after the action finished or was stopped; drops the target.
    virtual void stop();
    // Advances by the frame's delta time.
    virtual void step(float dt) {}
    // Applies progress: 0 at the start, 1 at the end.
    virtual void update(float time) {}

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;
    ~Action() override = default;

    // The node that started the action; stays set after `stop`. Not retained.
    Node* _originalTarget = nullptr;
    // The node the action changes; null once stopped. Not retained.
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

}  // namespace kiln
