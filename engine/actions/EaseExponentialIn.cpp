#include "actions/EaseExponentialIn.h"

#include <new>

#include "actions/EaseExponentialOut.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseExponentialIn();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseExponentialIn::update(float t) { _inner->update(tweenfunc::expoEaseIn(t)); }

EaseExponentialIn* EaseExponentialIn::clone() const { return create(_inner->clone()); }

ActionEase* EaseExponentialIn::reverse() const { return EaseExponentialOut::create(_inner->reverse()); }

}  // namespace kiln
