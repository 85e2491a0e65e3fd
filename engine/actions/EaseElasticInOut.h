#pragma once

#include "actions/EaseElastic.h"

namespace kiln {

// Eases its inner action by `tweenfunc::elasticEaseInOut`.
class EaseElasticInOut : public EaseElastic {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period = 0.3f);

    void update(float t) override;
    EaseElasticInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseElasticInOut* reverse() const override;

protected:
    EaseElasticInOut() = default;
};

}  // namespace kiln
