/*
 * Passes sineEaseIn of the progress to the wrapped interval action; clone wraps a clone of that
 * action, and reverse pairs the opposite curve, EaseSineOut, with its reverse.
 */
#include "actions/EaseSineIn.h"

#include <new>

#include "actions/EaseSineOut.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseSineIn* EaseSineIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseSineIn(), action);
}

void EaseSineIn::update(float t) { _inner->update(tweenfunc::sineEaseIn(t)); }

EaseSineIn* EaseSineIn::clone() const { return create(_inner->clone()); }

ActionEase* EaseSineIn::reverse() const { return EaseSineOut::create(_inner->reverse()); }

}  // namespace kiln
