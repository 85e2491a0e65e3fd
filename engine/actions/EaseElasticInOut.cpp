/*
 * Drives the inner action through tweenfunc::elasticEaseInOut with the stored period. Clone and
 * reverse both stay EaseElasticInOut, carrying the period, over the inner action's clone or
 * reverse respectively.
 */
#include "actions/EaseElasticInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    return autoreleasedIfInit(new (std::nothrow) EaseElasticInOut(), action, period);
}

void EaseElasticInOut::update(float t) { _inner->update(tweenfunc::elasticEaseInOut(t, _period)); }

EaseElasticInOut* EaseElasticInOut::clone() const { return create(_inner->clone(), _period); }

EaseElasticInOut* EaseElasticInOut::reverse() const { return EaseElasticInOut::create(_inner->reverse(), _period); }

}  // namespace kiln
