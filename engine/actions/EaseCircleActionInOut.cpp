#include "actions/EaseCircleActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCircleActionInOut* EaseCircleActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCircleActionInOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseCircleActionInOut::update(float t) { _inner->update(tweenfunc::circEaseInOut(t)); }

EaseCircleActionInOut* EaseCircleActionInOut::clone() const { return create(_inner->clone()); }

EaseCircleActionInOut* EaseCircleActionInOut::reverse() const { return EaseCircleActionInOut::create(_inner->reverse()); }

}  // namespace kiln
