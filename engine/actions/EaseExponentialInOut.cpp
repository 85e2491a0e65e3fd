#include "actions/EaseExponentialInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseExponentialInOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseExponentialInOut::update(float t) { _inner->update(tweenfunc::expoEaseInOut(t)); }

EaseExponentialInOut* EaseExponentialInOut::clone() const { return create(_inner->clone()); }

EaseExponentialInOut* EaseExponentialInOut::reverse() const { return EaseExponentialInOut::create(_inner->reverse()); }

}  // namespace kiln
