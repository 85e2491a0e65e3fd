/*
 * Initializes the base ease first and stores the period only if that succeeds.
 */
#include "actions/EaseElastic.h"

namespace kiln {

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) {
        return false;
    }
    _period = period;
    return true;
}

}  // namespace kiln
