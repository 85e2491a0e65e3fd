#include "actions/EaseQuinticActionOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuinticActionOut* EaseQuinticActionOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuinticActionOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseQuinticActionOut::update(float t) { _inner->update(tweenfunc::quintEaseOut(t)); }

EaseQuinticActionOut* EaseQuinticActionOut::clone() const { return create(_inner->clone()); }

EaseQuinticActionOut* EaseQuinticActionOut::reverse() const { return EaseQuinticActionOut::create(_inner->reverse()); }

}  // namespace kiln
