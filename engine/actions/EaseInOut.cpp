#include "actions/EaseInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    auto* ease = new (std::nothrow) EaseInOut();
    if (ease && ease->initWithAction(action, rate)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseInOut::update(float t) { _inner->update(tweenfunc::easeInOut(t, _rate)); }

EaseInOut* EaseInOut::clone() const { return create(_inner->clone(), _rate); }

EaseInOut* EaseInOut::reverse() const { return EaseInOut::create(_inner->reverse(), _rate); }

}  // namespace kiln
