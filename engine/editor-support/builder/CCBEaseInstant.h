#pragma once

#include "actions/ActionEase.h"

namespace kilnbuilder {

// A timeline segment that jumps: the end value is applied at the first update.
class CCBEaseInstant : public kiln::ActionEase {
public:
    static CCBEaseInstant* create(kiln::ActionInterval* action);

    CCBEaseInstant* clone() const override;
    CCBEaseInstant* reverse() const override;
    void update(float t) override;
};

// The segment action wrapped in the easing of `easingType` (the keyframe's
// type and option); linear answers the action itself, an unknown type logs
// and answers the action itself.
kiln::ActionInterval* getEaseAction(kiln::ActionInterval* action, int easingType, float easingOption);

} // namespace kilnbuilder
