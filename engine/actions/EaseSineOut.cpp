/*
 * Passes sineEaseOut of the progress to the wrapped action; reverse hands the inner action's
 * reverse to EaseSineIn, just as EaseSineIn reverses to this class.
 */
#include "actions/EaseSineOut.h"

#include <new>

#include "actions/EaseSineIn.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseSineOut(), action);
}

void EaseSineOut::update(float t) { _inner->update(tweenfunc::sineEaseOut(t)); }

EaseSineOut* EaseSineOut::clone() const { return create(_inner->clone()); }

ActionEase* EaseSineOut::reverse() const { return EaseSineIn::create(_inner->reverse()); }

}  // namespace kiln
