#include "actions/EaseElasticOut.h"

#include <new>

#include "actions/EaseElasticIn.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    auto* ease = new (std::nothrow) EaseElasticOut();
    if (ease && ease->initWithAction(action, period)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseElasticOut::update(float t) { _inner->update(tweenfunc::elasticEaseOut(t, _period)); }

EaseElasticOut* EaseElasticOut::clone() const { return create(_inner->clone(), _period); }

ActionEase* EaseElasticOut::reverse() const { return EaseElasticIn::create(_inner->reverse(), _period); }

}  // namespace kiln
