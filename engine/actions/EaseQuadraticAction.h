/*
 * Declares the three quadratic eases as subclasses of the EaseCurve template, each naming itself
 * and its curve. Apart from that, each adds only a protected default constructor and a friend
 * declaration.
 */
#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Eased actions over the quadratic curves (actions/TweenFunction.h); each reverses into itself.
class EaseQuadraticActionIn : public EaseCurve<EaseQuadraticActionIn, tweenfunc::quadraticIn> {
protected:
    // Friendship lets the EaseCurve base reach this protected constructor when building an
    // instance.
    friend EaseCurve;
    EaseQuadraticActionIn() = default;
};

class EaseQuadraticActionOut : public EaseCurve<EaseQuadraticActionOut, tweenfunc::quadraticOut> {
protected:
    friend EaseCurve;
    EaseQuadraticActionOut() = default;
};

class EaseQuadraticActionInOut
    : public EaseCurve<EaseQuadraticActionInOut, tweenfunc::quadraticInOut> {
protected:
    friend EaseCurve;
    EaseQuadraticActionInOut() = default;
};

}  // namespace kiln
