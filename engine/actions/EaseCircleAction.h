#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Eased actions over the circular curves (actions/TweenFunction.h); each reverses into itself.
class EaseCircleActionIn : public EaseCurve<EaseCircleActionIn, tweenfunc::circEaseIn> {
protected:
    friend EaseCurve;
    EaseCircleActionIn() = default;
};

class EaseCircleActionOut : public EaseCurve<EaseCircleActionOut, tweenfunc::circEaseOut> {
protected:
    friend EaseCurve;
    EaseCircleActionOut() = default;
};

class EaseCircleActionInOut : public EaseCurve<EaseCircleActionInOut, tweenfunc::circEaseInOut> {
protected:
    friend EaseCurve;
    EaseCircleActionInOut() = default;
};

}  // namespace kiln
