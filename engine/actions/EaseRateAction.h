#pragma once

#include "actions/ActionEase.h"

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

}  // namespace kiln
