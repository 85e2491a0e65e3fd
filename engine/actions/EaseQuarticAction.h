#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Eased actions over the quartic curves (actions/TweenFunction.h); each reverses into itself.
class EaseQuarticActionIn : public EaseCurve<EaseQuarticActionIn, tweenfunc::quartEaseIn> {
protected:
    friend EaseCurve;
    EaseQuarticActionIn() = default;
};

class EaseQuarticActionOut : public EaseCurve<EaseQuarticActionOut, tweenfunc::quartEaseOut> {
protected:
    friend EaseCurve;
    EaseQuarticActionOut() = default;
};

class EaseQuarticActionInOut : public EaseCurve<EaseQuarticActionInOut, tweenfunc::quartEaseInOut> {
protected:
    friend EaseCurve;
    EaseQuarticActionInOut() = default;
};

}  // namespace kiln
