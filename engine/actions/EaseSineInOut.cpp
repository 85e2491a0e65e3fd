/*
 * Passes sineEaseInOut of the progress to the wrapped action, a curve symmetric in time, so
 * reverse keeps this class and only reverses the inner action.
 */
#include "actions/EaseSineInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseSineInOut(), action);
}

void EaseSineInOut::update(float t) { _inner->update(tweenfunc::sineEaseInOut(t)); }

EaseSineInOut* EaseSineInOut::clone() const { return create(_inner->clone()); }

EaseSineInOut* EaseSineInOut::reverse() const { return EaseSineInOut::create(_inner->reverse()); }

}  // namespace kiln
