#pragma once

#include "actions/FadeTo.h"

namespace kiln {

// Fades its target to opacity 255, or, when linked to the fade it reverses,
// back to the opacity that fade last started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    // The link is retained; null drops it.
    void setReverseAction(FadeTo* action);

    // Has no link.
    FadeIn* clone() const override;
    // A FadeOut linked to this fade.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() = default;
    ~FadeIn() override;

    FadeTo* _reverseAction = nullptr;
};

}  // namespace kiln
