/*
 * Drives the inner action through tweenfunc::elasticEaseOut with the stored period. Clone keeps
 * this class and period, while reverse builds an EaseElasticIn over the inner action's reverse
 * with the same period.
 */
#include "actions/EaseElasticOut.h"

#include <new>

#include "actions/EaseElasticIn.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return autoreleasedIfInit(new (std::nothrow) EaseElasticOut(), action, period);
}

void EaseElasticOut::update(float t) { _inner->update(tweenfunc::elasticEaseOut(t, _period)); }

EaseElasticOut* EaseElasticOut::clone() const { return create(_inner->clone(), _period); }

ActionEase* EaseElasticOut::reverse() const { return EaseElasticIn::create(_inner->reverse(), _period); }

}  // namespace kiln
