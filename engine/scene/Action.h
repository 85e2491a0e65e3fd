#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"

namespace kiln {

class Node;

// Base of everything a node can run through the action manager. The manager
// calls `startWithTarget` once per run, `step` once per frame until `isDone`
// answers true, then `stop`. Containers drive their parts with `update`.
class Action : public Ref, public Clonable {
public:
    static constexpr int INVALID_TAG = -1;

    // "<Action | Tag = %d", deliberately without a closing bracket.
    virtual std::string description() const;

    // A new, not yet started action from the same creation parameters; null
    // at this level.
    Action* clone() const override { return nullptr; }
    // A new action playing this one backwards, or null when there is none.
    virtual Action* reverse() const { return nullptr; }

    virtual bool isDone() const { return true; }
    // Binds the action to the node it runs on.
    virtual void startWithTarget(Node* target);
    // Called once after the action finished or was stopped; drops the target
    // and keeps the original target.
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

    // Ends the current run from outside, as the action manager does when it
    // drops an action that has not finished. The action and every part inside
    // it take note, so that a container driving a part at that moment (a
    // call function that stops its own node's actions) goes no further.
    void interruptRun();

protected:
    Action() = default;
    ~Action() override = default;

    // The actions this one drives, appended to `parts`; containers override it.
    virtual void appendParts(std::vector<Action*>& /*parts*/) const {}
    // Whether the run that had `serial` has ended or was replaced by another
    // one: a container asks this after each call into a part and, if so,
    // neither steps nor starts anything more and leaves its state alone (a
    // new run may already have reset it).
    bool runLeft(unsigned int serial) const { return _runSerial != serial; }

    // The node that started the action; stays set after `stop`. Not retained.
    Node* _originalTarget = nullptr;
    // The node the action changes; null once stopped. Not retained.
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
    // Changes whenever a run starts or is interrupted (runLeft).
    unsigned int _runSerial = 0;
};

}  // namespace kiln
