#pragma once

#include "core/Ref.h"
#include "extensions/Control.h"

namespace kiln::extension {

// One target-action pair of a control event. The target is retained for as
// long as the pair exists, so an action is never called on a dead object.
class Invocation : public Ref {
public:
    using Handler = Control::Handler;
    using EventType = Control::EventType;

    static Invocation* create(Ref* target, Handler action, EventType controlEvent);
    // A pair that does not retain its target: for a target that owns the
    // control (it outlives the pair and a retain would make a cycle).
    static Invocation* createForOwner(Ref* owner, Handler action, EventType controlEvent);

    // Calls the action on the target with the sender and this pair's event.
    void invoke(Ref* sender);

    Handler getAction() const { return _action; }
    Ref* getTarget() const { return _target; }
    EventType getControlEvent() const { return _controlEvent; }
    bool retainsTarget() const { return _retainsTarget; }

    ~Invocation() override;

private:
    Invocation(Ref* target, Handler action, EventType controlEvent, bool retainTarget);

    Handler _action;
    Ref* _target;
    EventType _controlEvent;
    bool _retainsTarget;
};

} // namespace kiln::extension
