#pragma once

#include "actions/FadeTo.h"

namespace kiln {

// Fades its target to opacity 0, or, when linked to the fade it reverses,
// back to the opacity that fade last started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    // The link is retained; null drops it.
    void setReverseAction(FadeTo* action);

    // Has no link.
    FadeOut* clone() const override;
    // A FadeIn linked to this fade.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() = default;
    ~FadeOut() override;

    FadeTo* _reverseAction = nullptr;
};

}  // namespace kiln
