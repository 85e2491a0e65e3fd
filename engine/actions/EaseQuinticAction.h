#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Eased actions over the quintic curves (actions/TweenFunction.h); each reverses into itself.
class EaseQuinticActionIn : public EaseCurve<EaseQuinticActionIn, tweenfunc::quintEaseIn> {
protected:
    friend EaseCurve;
    EaseQuinticActionIn() = default;
};

class EaseQuinticActionOut : public EaseCurve<EaseQuinticActionOut, tweenfunc::quintEaseOut> {
protected:
    friend EaseCurve;
    EaseQuinticActionOut() = default;
};

class EaseQuinticActionInOut : public EaseCurve<EaseQuinticActionInOut, tweenfunc::quintEaseInOut> {
protected:
    friend EaseCurve;
    EaseQuinticActionInOut() = default;
};

}  // namespace kiln
