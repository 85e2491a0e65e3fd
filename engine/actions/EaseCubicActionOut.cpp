/*
 * Wraps an inner interval action and passes it tweenfunc::cubicEaseOut of each progress value.
 * Clone and reverse build the same wrapper, over the inner action's clone or reverse.
 */
#include "actions/EaseCubicActionOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCubicActionOut* EaseCubicActionOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseCubicActionOut(), action);
}

void EaseCubicActionOut::update(float t) { _inner->update(tweenfunc::cubicEaseOut(t)); }

EaseCubicActionOut* EaseCubicActionOut::clone() const { return create(_inner->clone()); }

EaseCubicActionOut* EaseCubicActionOut::reverse() const { return EaseCubicActionOut::create(_inner->reverse()); }

}  // namespace kiln
