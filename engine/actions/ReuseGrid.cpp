/*
 * Implements an instant action that does its work in startWithTarget rather than update: it adds
 * its count to the reuse count of the target's active grid.
 */
#include "actions/ReuseGrid.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/GridBase.h"
#include "scene/NodeGrid.h"

namespace kiln {

ReuseGrid* ReuseGrid::create(int times) {
    return createAutoreleased(new (std::nothrow) ReuseGrid(), &ReuseGrid::initWithTimes, times);
}

bool ReuseGrid::initWithTimes(int times) {
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    if (grid && grid->isActive()) {
        // Counts add up: a grid already reusing 2, hit with times 3, goes to 5.
        grid->setReuseGrid(grid->getReuseGrid() + _times);
    }
}

ReuseGrid* ReuseGrid::clone() const { return create(_times); }

ReuseGrid* ReuseGrid::reverse() const { return clone(); }

}  // namespace kiln
