/*
 * Implements the plumbing shared by grid actions. startWithTarget puts a grid of the action's kind
 * on a NodeGrid target, or keeps the one already there. gridOf finds that grid again on each
 * access, and the vertex and tile accessors built on it return zero or do nothing when it is
 * missing or of another kind or size. Three free helpers give the shaking effects their offsets
 * and the tiled effects their tile count and shuffled order, the offsets and the order drawn from
 * the engine's random source.
 */
#include "actions/GridAction.h"

#include <cstdint>

#include "actions/ReverseTime.h"
#include "core/Log.h"
#include "core/Random.h"
#include "scene/Grid3D.h"
#include "scene/NodeGrid.h"

namespace kiln {

// The size is stored unchecked; gridOf later compares it with the grid's, and tileCount refuses
// sizes a grid cannot hold.
bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    ActionInterval::initWithDuration(duration);
    _gridSize = gridSize;
    return true;
}

GridBase* GridAction::getGrid() { return nullptr; }

ActionInterval* GridAction::reverse() const { return ReverseTime::create(clone()); }

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (!_gridNodeTarget) {
        log("GridAction: the target is not a NodeGrid; the effect changes nothing");
        return;
    }

    // Made on every start, also when the current grid is reused: an unused
    // one goes with the autorelease pool.
    GridBase* newGrid = getGrid();
    GridBase* current = _gridNodeTarget->getGrid();
    // A positive reuse count keeps the node's grid. It is frozen as the new originals only when it
    // is active and of this action's size, and in either case the new grid is not installed.
    if (current && current->getReuseGrid() > 0) {
        const Size& size = current->getGridSize();
        if (current->isActive() && size.width == _gridSize.width && size.height == _gridSize.height) {
            current->reuse();
        }
        return;
    }
    // The old grid is switched off before it is replaced, and also when this level has no grid to
    // put in its place.
    if (current && current->isActive()) {
        current->setActive(false);
    }
    if (!newGrid) {
        return;
    }
    _gridNodeTarget->setGrid(newGrid);
    newGrid->setActive(true);
}

template <class T>
T* GridAction::gridOf() const {
    if (!_gridNodeTarget) {
        return nullptr;
    }
    // dynamic_cast gives null for a grid of another kind, e.g. a TiledGrid3D seen by a
    // Grid3DAction.
    T* grid = dynamic_cast<T*>(_gridNodeTarget->getGrid());
    if (!grid) {
        return nullptr;
    }
    const Size& size = grid->getGridSize();
    return size.width == _gridSize.width && size.height == _gridSize.height ? grid : nullptr;
}

GridBase* Grid3DAction::getGrid() { return Grid3D::create(_gridSize); }

Grid3D* Grid3DAction::grid3D() const { return gridOf<Grid3D>(); }

Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const {
    Grid3D* grid = grid3D();
    return grid ? grid->getOriginalVertex(position) : Vec3();
}

Vec3 Grid3DAction::getVertex(const Vec2& position) const {
    Grid3D* grid = grid3D();
    return grid ? grid->getVertex(position) : Vec3();
}

void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex) {
    if (Grid3D* grid = grid3D()) {
        grid->setVertex(position, vertex);
    }
}

GridBase* TiledGrid3DAction::getGrid() { return TiledGrid3D::create(_gridSize); }

TiledGrid3D* TiledGrid3DAction::tiledGrid() const { return gridOf<TiledGrid3D>(); }

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const {
    TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getOriginalTile(position) : Quad3();
}

Quad3 TiledGrid3DAction::getTile(const Vec2& position) const {
    TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getTile(position) : Quad3();
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& coords) {
    if (TiledGrid3D* grid = tiledGrid()) {
        grid->setTile(position, coords);
    }
}

float shakeOffset(int range) {
    if (range < 1) {
        return 0.0f;
    }
    // Widened to 64 bits so that 2 * range cannot overflow for a range near INT_MAX. With range 3
    // the span is 6, and a remainder of 0..5 gives an offset of -3..2.
    const int64_t span = 2 * static_cast<int64_t>(range);
    return static_cast<float>(random::next() % span - range);
}

unsigned int tileCount(const Size& gridSize) {
    // The most tiles a grid's 16-bit indices can address.
    constexpr double kMaxTiles = 65536.0 / 4.0;
    // Multiplied in double so that large sizes cannot overflow. The limit is 16384 tiles: 100 x
    // 100 = 10000 passes, while 200 x 100 = 20000 is logged and gives 0.
    const double tiles = static_cast<double>(gridSize.width) * static_cast<double>(gridSize.height);
    // The negated test also sends a NaN size to 0. A non-positive size is refused without a log
    // unless its product is over the limit.
    if (!(gridSize.width > 0 && gridSize.height > 0 && tiles <= kMaxTiles)) {
        if (tiles > kMaxTiles) {
            log("GridAction: a grid of %g x %g tiles is too large", gridSize.width, gridSize.height);
        }
        return 0;
    }
    return static_cast<unsigned int>(tiles);
}

void shuffleTileOrder(unsigned int* order, unsigned int count) {
    // A signed index lets a count of 0 skip the loop instead of wrapping. Each pass swaps place k
    // with a place m in 0..k, and the last pass swaps place 0 with itself.
    for (int64_t k = static_cast<int64_t>(count) - 1; k >= 0; --k) {
        const int64_t m = random::next() % (k + 1);
        const unsigned int kept = order[k];
        order[k] = order[m];
        order[m] = kept;
    }
}

}  // namespace kiln
