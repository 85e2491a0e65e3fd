#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// An eased action with an elastic period (0.3 unless given).
class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period = 0.3f);

    float getPeriod() const { return _period; }
    void setPeriod(float period) { _period = period; }

protected:
    EaseElastic() = default;

    float _period = 0.3f;
};

}  // namespace kiln
