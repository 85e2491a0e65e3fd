#include "actions/EaseQuadraticActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuadraticActionInOut* EaseQuadraticActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuadraticActionInOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseQuadraticActionInOut::update(float t) { _inner->update(tweenfunc::quadraticInOut(t)); }

EaseQuadraticActionInOut* EaseQuadraticActionInOut::clone() const { return create(_inner->clone()); }

EaseQuadraticActionInOut* EaseQuadraticActionInOut::reverse() const { return EaseQuadraticActionInOut::create(_inner->reverse()); }

}  // namespace kiln
