/*
 * Builds fade-outs that can be linked to the fade they undo: reverse makes a FadeIn linked back to
 * this one, and startWithTarget reads the linked fade's start opacity as the goal.
 */
#include "actions/FadeOut.h"

#include <new>

#include "actions/FadeIn.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

FadeOut* FadeOut::create(float duration) {
    return createAutoreleased(new (std::nothrow) FadeOut(), [&](FadeOut* action) {
        return action->initWithDuration(duration, 0);
    });
}

FadeOut::~FadeOut() { KILN_SAFE_RELEASE(_reverseAction); }

void FadeOut::setReverseAction(FadeTo* action) {
    if (action != _reverseAction) {
        KILN_SAFE_RETAIN(action);
        KILN_SAFE_RELEASE(_reverseAction);
        _reverseAction = action;
    }
}

FadeOut* FadeOut::clone() const { return create(_duration); }

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    if (action) {
        // The cast is needed because reverse is const while the link retains this object.
        action->setReverseAction(const_cast<FadeOut*>(this));
    }
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    // Runs before FadeTo records the new start; e.g. a FadeIn that began at 90 makes this fade
    // return to 90.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 0;
    FadeTo::startWithTarget(target);
}

}  // namespace kiln
