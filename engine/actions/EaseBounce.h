#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Groups the bounce curves.
class EaseBounce : public ActionEase {
protected:
    EaseBounce() = default;
};

// Eased actions over the bounce curves (actions/TweenFunction.h). In and Out reverse into each
// other, InOut into itself.
class EaseBounceOut;

class EaseBounceIn
    : public EaseCurve<EaseBounceIn, tweenfunc::bounceEaseIn, EaseBounceOut, EaseBounce> {
protected:
    friend EaseCurve;
    EaseBounceIn() = default;
};

class EaseBounceOut
    : public EaseCurve<EaseBounceOut, tweenfunc::bounceEaseOut, EaseBounceIn, EaseBounce> {
protected:
    friend EaseCurve;
    EaseBounceOut() = default;
};

class EaseBounceInOut
    : public EaseCurve<EaseBounceInOut, tweenfunc::bounceEaseInOut, EaseBounceInOut, EaseBounce> {
protected:
    friend EaseCurve;
    EaseBounceInOut() = default;
};

}  // namespace kiln
