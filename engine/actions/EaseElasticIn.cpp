/*
 * Drives the inner action through tweenfunc::elasticEaseIn with the stored period. Clone keeps
 * this class and period, while reverse builds an EaseElasticOut over the inner action's reverse
 * with the same period.
 */
#include "actions/EaseElasticIn.h"

#include <new>

#include "actions/EaseElasticOut.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return autoreleasedIfInit(new (std::nothrow) EaseElasticIn(), action, period);
}

void EaseElasticIn::update(float t) { _inner->update(tweenfunc::elasticEaseIn(t, _period)); }

EaseElasticIn* EaseElasticIn::clone() const { return create(_inner->clone(), _period); }

ActionEase* EaseElasticIn::reverse() const { return EaseElasticOut::create(_inner->reverse(), _period); }

}  // namespace kiln
