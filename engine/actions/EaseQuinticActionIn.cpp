#include "actions/EaseQuinticActionIn.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuinticActionIn* EaseQuinticActionIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuinticActionIn();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseQuinticActionIn::update(float t) { _inner->update(tweenfunc::quintEaseIn(t)); }

EaseQuinticActionIn* EaseQuinticActionIn::clone() const { return create(_inner->clone()); }

EaseQuinticActionIn* EaseQuinticActionIn::reverse() const { return EaseQuinticActionIn::create(_inner->reverse()); }

}  // namespace kiln
