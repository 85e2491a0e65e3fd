#pragma once

#include <cstdint>

#include "actions/ActionInterval.h"

namespace kiln {

// Fades its target's opacity to a value.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // The fades read the opacity their linked fade started from.
    friend class FadeIn;
    friend class FadeOut;

    FadeTo() = default;

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
};

}  // namespace kiln
