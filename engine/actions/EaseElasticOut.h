#pragma once

#include "actions/EaseElastic.h"

namespace kiln {

// Eases its inner action by `tweenfunc::elasticEaseOut`.
class EaseElasticOut : public EaseElastic {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);

    void update(float t) override;
    EaseElasticOut* clone() const override;
    // Null when the inner action has no reverse.
    ActionEase* reverse() const override;

protected:
    EaseElasticOut() = default;
};

}  // namespace kiln
