#include "actions/EaseQuinticActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuinticActionInOut* EaseQuinticActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuinticActionInOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseQuinticActionInOut::update(float t) { _inner->update(tweenfunc::quintEaseInOut(t)); }

EaseQuinticActionInOut* EaseQuinticActionInOut::clone() const { return create(_inner->clone()); }

EaseQuinticActionInOut* EaseQuinticActionInOut::reverse() const { return EaseQuinticActionInOut::create(_inner->reverse()); }

}  // namespace kiln
