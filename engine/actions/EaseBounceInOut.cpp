#include "actions/EaseBounceInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBounceInOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseBounceInOut::update(float t) { _inner->update(tweenfunc::bounceEaseInOut(t)); }

EaseBounceInOut* EaseBounceInOut::clone() const { return create(_inner->clone()); }

EaseBounceInOut* EaseBounceInOut::reverse() const { return EaseBounceInOut::create(_inner->reverse()); }

}  // namespace kiln
