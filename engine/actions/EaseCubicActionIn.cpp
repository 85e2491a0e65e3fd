/*
 * Wraps an inner interval action and passes it tweenfunc::cubicEaseIn of each progress value.
 * Clone and reverse build the same wrapper, over the inner action's clone or reverse.
 */
#include "actions/EaseCubicActionIn.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCubicActionIn* EaseCubicActionIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseCubicActionIn(), action);
}

void EaseCubicActionIn::update(float t) { _inner->update(tweenfunc::cubicEaseIn(t)); }

EaseCubicActionIn* EaseCubicActionIn::clone() const { return create(_inner->clone()); }

EaseCubicActionIn* EaseCubicActionIn::reverse() const { return EaseCubicActionIn::create(_inner->reverse()); }

}  // namespace kiln
