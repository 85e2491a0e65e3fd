#include "actions/EaseCircleActionOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCircleActionOut* EaseCircleActionOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCircleActionOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseCircleActionOut::update(float t) { _inner->update(tweenfunc::circEaseOut(t)); }

EaseCircleActionOut* EaseCircleActionOut::clone() const { return create(_inner->clone()); }

EaseCircleActionOut* EaseCircleActionOut::reverse() const { return EaseCircleActionOut::create(_inner->reverse()); }

}  // namespace kiln
