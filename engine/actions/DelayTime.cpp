/*
 * A timed no-op that fills its duration, for example inside a sequence; clone and reverse both
 * produce a fresh delay of the same length.
 */
#include "actions/DelayTime.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

DelayTime* DelayTime::create(float duration) {
    return createAutoreleased(new (std::nothrow) DelayTime(), [&](DelayTime* action) {
        return action->initWithDuration(duration);
    });
}

DelayTime* DelayTime::clone() const { return create(_duration); }

DelayTime* DelayTime::reverse() const { return create(_duration); }

}  // namespace kiln
