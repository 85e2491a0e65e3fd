#include "actions/EaseElasticInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    auto* ease = new (std::nothrow) EaseElasticInOut();
    if (ease && ease->initWithAction(action, period)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseElasticInOut::update(float t) { _inner->update(tweenfunc::elasticEaseInOut(t, _period)); }

EaseElasticInOut* EaseElasticInOut::clone() const { return create(_inner->clone(), _period); }

EaseElasticInOut* EaseElasticInOut::reverse() const { return EaseElasticInOut::create(_inner->reverse(), _period); }

}  // namespace kiln
