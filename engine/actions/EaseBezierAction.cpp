/*
 * Eases its inner action by a cubic Bezier timing curve over four scalar values; update passes
 * them with t to bezieratFunction, and clone and reverse copy them onto the new action only when
 * create succeeds.
 */
#include "actions/EaseBezierAction.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    return createAutoreleased(new (std::nothrow) EaseBezierAction(),
                              [&](EaseBezierAction* ease) { return ease->initWithAction(action); });
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const {
    EaseBezierAction* copy = create(_inner->clone());
    if (copy) {
        copy->setBezierParamer(_p0, _p1, _p2, _p3);
    }
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    EaseBezierAction* reversed = create(_inner->reverse());
    if (reversed) {
        // Reversed order turns values 0, 0.2, 0.9, 1 into 1, 0.9, 0.2, 0.
        reversed->setBezierParamer(_p3, _p2, _p1, _p0);
    }
    return reversed;
}

void EaseBezierAction::update(float t) { _inner->update(tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, t)); }

}  // namespace kiln
