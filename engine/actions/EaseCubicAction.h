#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Eased actions over the cubic curves (actions/TweenFunction.h); each reverses into itself.
class EaseCubicActionIn : public EaseCurve<EaseCubicActionIn, tweenfunc::cubicEaseIn> {
protected:
    friend EaseCurve;
    EaseCubicActionIn() = default;
};

class EaseCubicActionOut : public EaseCurve<EaseCubicActionOut, tweenfunc::cubicEaseOut> {
protected:
    friend EaseCurve;
    EaseCubicActionOut() = default;
};

class EaseCubicActionInOut : public EaseCurve<EaseCubicActionInOut, tweenfunc::cubicEaseInOut> {
protected:
    friend EaseCurve;
    EaseCubicActionInOut() = default;
};

}  // namespace kiln
