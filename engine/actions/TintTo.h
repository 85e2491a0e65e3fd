/*
 * Declares an interval action that moves a node's colour to a fixed colour. Its reverse() returns
 * null, and instances come from create because the constructor is protected.
 */
#pragma once

#include "actions/ActionInterval.h"
#include "core/Types.h"

namespace kiln {

// Tints its target to a colour.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);

    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    TintTo* clone() const override;
    TintTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo() = default;

    Color3B _to;
    // Captured by startWithTarget.
    Color3B _from;
};

}  // namespace kiln
