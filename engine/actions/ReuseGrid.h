#pragma once

#include "actions/ActionInstant.h"

namespace kiln {

class NodeGrid;

// Lets the next grid effects of the same size continue from the distortion
// the current one leaves: raises the active grid's reuse count by `times`.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);

    bool initWithTimes(int times);

    // A target that is not a NodeGrid, or whose grid is missing or inactive,
    // is left as it is.
    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

protected:
    ReuseGrid() = default;

    NodeGrid* _gridNodeTarget = nullptr;
    int _times = 0;
};

}  // namespace kiln
