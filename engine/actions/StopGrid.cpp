/*
 * Instant action that, when started on a NodeGrid whose grid is active, switches that grid off.
 * Any other target is left untouched. Its reverse is another StopGrid.
 */
#include "actions/StopGrid.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/GridBase.h"
#include "scene/NodeGrid.h"

namespace kiln {

StopGrid* StopGrid::create() {
    return createAutoreleased(new (std::nothrow) StopGrid(), [](StopGrid*) { return true; });
}

void StopGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    // The dynamic_cast yields null for any target that is not a NodeGrid, which skips the grid
    // lookup.
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    if (grid && grid->isActive()) {
        grid->setActive(false);
    }
}

StopGrid* StopGrid::clone() const { return create(); }

StopGrid* StopGrid::reverse() const { return clone(); }

}  // namespace kiln
