#pragma once

#include "actions/GridAction.h"

namespace kiln {

// A page turning away from its bottom-right corner, bending around a cone.
class PageTurn3D : public Grid3DAction {
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    // A Grid3D drawn with the depth test, so that the bent page hides itself.
    GridBase* getGrid() override;

    PageTurn3D* clone() const override;
    void update(float t) override;

protected:
    PageTurn3D() = default;
};

}  // namespace kiln
