#include "actions/EaseCubicActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCubicActionInOut* EaseCubicActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCubicActionInOut();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseCubicActionInOut::update(float t) { _inner->update(tweenfunc::cubicEaseInOut(t)); }

EaseCubicActionInOut* EaseCubicActionInOut::clone() const { return create(_inner->clone()); }

EaseCubicActionInOut* EaseCubicActionInOut::reverse() const { return EaseCubicActionInOut::create(_inner->reverse()); }

}  // namespace kiln
