#pragma once

#include "actions/GridAction.h"

namespace kiln {

// Turns the picture around its vertical axis, over a 1 x 1 grid: half a turn
// over the duration, which leaves it mirrored.
class FlipX3D : public Grid3DAction {
public:
    static FlipX3D* create(float duration);

    // False unless the grid size is exactly 1 x 1.
    virtual bool initWithSize(const Size& gridSize, float duration);
    bool initWithDuration(float duration);

    FlipX3D* clone() const override;
    void update(float t) override;

protected:
    FlipX3D() = default;
};

// The same turn around the horizontal axis.
class FlipY3D : public FlipX3D {
public:
    static FlipY3D* create(float duration);

    FlipY3D* clone() const override;
    void update(float t) override;

protected:
    FlipY3D() = default;
};

}  // namespace kiln
