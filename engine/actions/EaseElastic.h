#pragma once

#include <new>
#include <type_traits>

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

// An eased action with an elastic period (0.3 unless given).
class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period = 0.3f);

    float getPeriod() const { return _period; }
    void setPeriod(float period) { _period = period; }

protected:
    EaseElastic() = default;

    float _period = 0.3f;
};

// One elastic curve: as EaseCurve, with the period handed to the curve, the
// clone and the reverse.
template <class Self, float (*Curve)(float, float), class Reverse = Self>
class EaseElasticCurve : public EaseElastic {
public:
    static Self* create(ActionInterval* action, float period = 0.3f) {
        return createAutoreleased(new (std::nothrow) Self(),
                                  [&](Self* ease) { return ease->initWithAction(action, period); });
    }

    void update(float t) override { _inner->update(Curve(t, _period)); }
    EaseElasticCurve* clone() const override { return Self::create(_inner->clone(), _period); }
    std::conditional_t<std::is_same_v<Reverse, Self>, EaseElasticCurve, ActionEase>* reverse()
        const override {
        return Reverse::create(_inner->reverse(), _period);
    }

protected:
    EaseElasticCurve() = default;
};

// The elastic curves (actions/TweenFunction.h). In and Out reverse into each
// other, InOut into itself.
class EaseElasticOut;

class EaseElasticIn
    : public EaseElasticCurve<EaseElasticIn, tweenfunc::elasticEaseIn, EaseElasticOut> {
protected:
    friend EaseElasticCurve;
    EaseElasticIn() = default;
};

class EaseElasticOut
    : public EaseElasticCurve<EaseElasticOut, tweenfunc::elasticEaseOut, EaseElasticIn> {
protected:
    friend EaseElasticCurve;
    EaseElasticOut() = default;
};

class EaseElasticInOut : public EaseElasticCurve<EaseElasticInOut, tweenfunc::elasticEaseInOut> {
protected:
    friend EaseElasticCurve;
    EaseElasticInOut() = default;
};

}  // namespace kiln
