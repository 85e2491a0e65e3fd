/*
 * Initializes the base ease first and stores the rate only if that succeeds.
 */
#include "actions/EaseRateAction.h"

namespace kiln {

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) {
        return false;
    }
    _rate = rate;
    return true;
}

}  // namespace kiln
