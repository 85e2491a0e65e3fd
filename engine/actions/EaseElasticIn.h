#pragma once

#include "actions/EaseElastic.h"

namespace kiln {

// Eases its inner action by `tweenfunc::elasticEaseIn`.
class EaseElasticIn : public EaseElastic {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);

    void update(float t) override;
    EaseElasticIn* clone() const override;
    // Null when the inner action has no reverse.
    ActionEase* reverse() const override;

protected:
    EaseElasticIn() = default;
};

}  // namespace kiln
