#include "actions/EaseBackOut.h"

#include <new>

#include "actions/EaseBackIn.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBackOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseBackOut::update(float t) { _inner->update(tweenfunc::backEaseOut(t)); }

EaseBackOut* EaseBackOut::clone() const { return create(_inner->clone()); }

ActionEase* EaseBackOut::reverse() const { return EaseBackIn::create(_inner->reverse()); }

}  // namespace kiln
