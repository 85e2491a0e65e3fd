/*
 * Declares an instant action that writes one stored position into its target when it runs; its
 * reverse is just an identical copy.
 */
#pragma once

#include "actions/ActionInstant.h"
#include "core/math/Vec2.h"

namespace kiln {

// Sets its target's position exactly.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);

    bool initWithPosition(const Vec2& position);

    void update(float time) override;
    Place* clone() const override;
    Place* reverse() const override { return clone(); }

protected:
    Place() = default;

    Vec2 _position;
};

}  // namespace kiln
