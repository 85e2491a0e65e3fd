#pragma once

#include "actions/ActionEase.h"
#include "actions/TweenFunction.h"

namespace kiln {

// Eased actions over the sine curves (actions/TweenFunction.h). In and Out reverse into each other,
// InOut into itself.
class EaseSineOut;

class EaseSineIn : public EaseCurve<EaseSineIn, tweenfunc::sineEaseIn, EaseSineOut> {
protected:
    friend EaseCurve;
    EaseSineIn() = default;
};

class EaseSineOut : public EaseCurve<EaseSineOut, tweenfunc::sineEaseOut, EaseSineIn> {
protected:
    friend EaseCurve;
    EaseSineOut() = default;
};

class EaseSineInOut : public EaseCurve<EaseSineInOut, tweenfunc::sineEaseInOut> {
protected:
    friend EaseCurve;
    EaseSineInOut() = default;
};

}  // namespace kiln
