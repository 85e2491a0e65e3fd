#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Eased actions over the back curves, which overshoot (actions/TweenFunction.h). In and Out reverse
// into each other, InOut into itself.
class EaseBackOut;

class EaseBackIn : public EaseCurve<EaseBackIn, tweenfunc::backEaseIn, EaseBackOut> {
protected:
    friend EaseCurve;
    EaseBackIn() = default;
};

class EaseBackOut : public EaseCurve<EaseBackOut, tweenfunc::backEaseOut, EaseBackIn> {
protected:
    friend EaseCurve;
    EaseBackOut() = default;
};

class EaseBackInOut : public EaseCurve<EaseBackInOut, tweenfunc::backEaseInOut> {
protected:
    friend EaseCurve;
    EaseBackInOut() = default;
};

}  // namespace kiln
