#pragma once

#include "actions/ActionInstant.h"

namespace kiln {

class NodeGrid;

// Turns a NodeGrid's grid off: the grid stays attached, inactive, and the
// node is drawn undistorted again.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();

    // A target that is not a NodeGrid is left as it is.
    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;

protected:
    StopGrid() = default;

    NodeGrid* _gridNodeTarget = nullptr;
};

}  // namespace kiln
