#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Eased actions over the exponential curves (actions/TweenFunction.h). In and Out reverse into each
// other, InOut into itself.
class EaseExponentialOut;

class EaseExponentialIn
    : public EaseCurve<EaseExponentialIn, tweenfunc::expoEaseIn, EaseExponentialOut> {
protected:
    friend EaseCurve;
    EaseExponentialIn() = default;
};

class EaseExponentialOut
    : public EaseCurve<EaseExponentialOut, tweenfunc::expoEaseOut, EaseExponentialIn> {
protected:
    friend EaseCurve;
    EaseExponentialOut() = default;
};

class EaseExponentialInOut : public EaseCurve<EaseExponentialInOut, tweenfunc::expoEaseInOut> {
protected:
    friend EaseCurve;
    EaseExponentialInOut() = default;
};

}  // namespace kiln
