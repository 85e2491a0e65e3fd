/*
 * Wraps an inner interval action and passes it tweenfunc::cubicEaseInOut of each progress value.
 * Clone and reverse keep this class and wrap the inner action's clone or reverse.
 */
#include "actions/EaseCubicActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCubicActionInOut* EaseCubicActionInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseCubicActionInOut(), action);
}

void EaseCubicActionInOut::update(float t) { _inner->update(tweenfunc::cubicEaseInOut(t)); }

EaseCubicActionInOut* EaseCubicActionInOut::clone() const { return create(_inner->clone()); }

EaseCubicActionInOut* EaseCubicActionInOut::reverse() const { return EaseCubicActionInOut::create(_inner->reverse()); }

}  // namespace kiln
