#pragma once

#include "actions/ActionInterval.h"
#include "core/math/Vec2.h"

// The game's shake: moves its target to random points around where it stood
// at start, within a reach that grows from nothing to the given strength, and
// puts it back when it stops. Random draws come from the engine's source.
class Shake : public kiln::ActionInterval {
public:
    static Shake* create(float duration, float strength);
    static Shake* createWithStrength(float duration, float strengthX, float strengthY);

    Shake() = default;

    bool initWithDuration(float duration, float strengthX, float strengthY);

    void startWithTarget(kiln::Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    kiln::Vec2 _startPosition;
    float _strengthX = 0.0f;
    float _strengthY = 0.0f;
};
