#pragma once

#include <new>

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

// An eased action whose curve takes a rate; a new rate applies at the next update.
class EaseRateAction : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float rate);

    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    EaseRateAction() = default;

    float _rate = 0.0f;
};

// One rate curve: as EaseCurve, with the rate handed to the curve and the
// clone; the reverse is the same curve with the inverse rate (In, Out) or the
// same rate (InOut).
template <class Self, float (*Curve)(float, float), bool InverseRateOnReverse>
class EaseRateCurve : public EaseRateAction {
public:
    static Self* create(ActionInterval* action, float rate) {
        return createAutoreleased(new (std::nothrow) Self(),
                                  [&](Self* ease) { return ease->initWithAction(action, rate); });
    }

    void update(float t) override { _inner->update(Curve(t, _rate)); }
    EaseRateCurve* clone() const override { return Self::create(_inner->clone(), _rate); }
    EaseRateCurve* reverse() const override {
        return Self::create(_inner->reverse(), InverseRateOnReverse ? 1 / _rate : _rate);
    }

protected:
    EaseRateCurve() = default;
};

class EaseIn : public EaseRateCurve<EaseIn, tweenfunc::easeIn, true> {
protected:
    friend EaseRateCurve;
    EaseIn() = default;
};

class EaseOut : public EaseRateCurve<EaseOut, tweenfunc::easeOut, true> {
protected:
    friend EaseRateCurve;
    EaseOut() = default;
};

class EaseInOut : public EaseRateCurve<EaseInOut, tweenfunc::easeInOut, false> {
protected:
    friend EaseRateCurve;
    EaseInOut() = default;
};

}  // namespace kiln
