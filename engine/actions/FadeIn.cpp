/*
 * Builds fade-ins that can be linked to the fade they undo: reverse makes a FadeOut linked back to
 * this one, and startWithTarget reads the linked fade's start opacity as the goal.
 */
#include "actions/FadeIn.h"

#include <new>

#include "actions/FadeOut.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

FadeIn* FadeIn::create(float duration) {
    return createAutoreleased(new (std::nothrow) FadeIn(), [&](FadeIn* action) {
        return action->initWithDuration(duration, 255);
    });
}

FadeIn::~FadeIn() { KILN_SAFE_RELEASE(_reverseAction); }

void FadeIn::setReverseAction(FadeTo* action) {
    if (action != _reverseAction) {
        KILN_SAFE_RETAIN(action);
        KILN_SAFE_RELEASE(_reverseAction);
        _reverseAction = action;
    }
}

FadeIn* FadeIn::clone() const { return create(_duration); }

FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(_duration);
    if (action) {
        // The cast is needed because reverse is const while the link retains this object.
        action->setReverseAction(const_cast<FadeIn*>(this));
    }
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    // Runs before FadeTo records the new start; e.g. a FadeOut that began at 180 makes this fade
    // return to 180.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 255;
    FadeTo::startWithTarget(target);
}

}  // namespace kiln
