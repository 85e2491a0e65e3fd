/*
 * Tile-grid action that slides each tile, in whole-tile steps, toward the slot named by a shuffled
 * permutation of tile indices. startWithTarget reseeds the random source (unless given the keep
 * value), fills the order with 0..n-1, shuffles it, then records one Tile per cell whose delta
 * comes from getDelta. Because getDelta reads _tilesOrder, it only gives real offsets after that
 * shuffle. Each update scales every delta by progress t, and placeTile shifts the original quad by
 * that many grid steps.
 */
#include "actions/ShuffleTiles.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Random.h"

namespace kiln {

namespace {

// All bits set; a seed equal to this skips reseeding, so the current random sequence continues.
constexpr unsigned int kKeepSequence = static_cast<unsigned int>(-1);

}  // namespace

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createAutoreleased(new (std::nothrow) ShuffleTiles(), [&](ShuffleTiles* action) {
        return action->initWithDuration(duration, gridSize, seed);
    });
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    GridAction::initWithDuration(duration, gridSize);
    _seed = seed;
    return true;
}

ShuffleTiles* ShuffleTiles::clone() const { return create(_duration, _gridSize, _seed); }

void ShuffleTiles::shuffle(unsigned int* array, unsigned int len) { shuffleTileOrder(array, len); }

Size ShuffleTiles::getDelta(const Size& pos) const {
    const unsigned int rows = static_cast<unsigned int>(_gridSize.height);
    // Cells are numbered column by column: index = x * height + y. On a 3-row grid, cell (2,1) is
    // index 7; if the order holds 5 there, the destination is column 1, row 2, so the delta is
    // (-1, +1).
    const float index = pos.width * _gridSize.height + pos.height;
    // The negated test also rejects NaN, and an empty order (before the first start) fails the
    // size test, so both give a zero delta.
    if (rows == 0 || !(index >= 0) || index >= static_cast<float>(_tilesOrder.size())) {
        return Size(0, 0);
    }
    const unsigned int n = _tilesOrder[static_cast<size_t>(index)];
    const float column = static_cast<float>(n / rows);
    const float row = static_cast<float>(n % rows);
    return Size(static_cast<float>(static_cast<int>(column - pos.width)),
                static_cast<float>(static_cast<int>(row - pos.height)));
}

void ShuffleTiles::placeTile(const Vec2& pos, Tile* t) {
    TiledGrid3D* grid = tiledGrid();
    if (!grid || !t) {
        return;
    }
    // Begins from the original quad on every call, so offsets are absolute and never pile up
    // across frames.
    Quad3 c = grid->getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    // Whole pixels, truncated toward zero.
    const float ox = static_cast<float>(static_cast<int>(t->position.x * step.x));
    const float oy = static_cast<float>(static_cast<int>(t->position.y * step.y));
    for (Vec3* v : {&c.bl, &c.br, &c.tl, &c.tr}) {
        v->x += ox;
        v->y += oy;
    }
    grid->setTile(pos, c);
}

void ShuffleTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    if (_seed != kKeepSequence) {
        random::seed(_seed);
    }
    _tilesCount = tileCount(_gridSize);
    _tilesOrder.resize(_tilesCount);
    for (unsigned int k = 0; k < _tilesCount; ++k) {
        _tilesOrder[k] = k;
    }
    shuffle(_tilesOrder.data(), _tilesCount);

    _tiles.clear();
    _tiles.reserve(_tilesCount);
    // A grid with no cells leaves _tiles empty, and update then moves nothing.
    if (_tilesCount == 0) {
        return;
    }
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            const Vec2 place(static_cast<float>(i), static_cast<float>(j));
            // Current and start positions both begin at the cell itself; the delta is fixed for
            // the whole run.
            _tiles.push_back({place, place, getDelta(Size(place.x, place.y))});
        }
    }
}

void ShuffleTiles::update(float t) {
    size_t next = 0;
    // Walks the cells in the same column-major order as startWithTarget, so _tiles[next] belongs
    // to cell (i,j); the size checks end the walk if fewer tiles exist than cells.
    for (int i = 0; i < _gridSize.width && next < _tiles.size(); ++i) {
        for (int j = 0; j < _gridSize.height && next < _tiles.size(); ++j) {
            Tile& tile = _tiles[next++];
            // The position is in tiles: a delta of (-1, 1) at t = 0.5 gives (-0.5, 0.5), which
            // placeTile turns into pixels with the grid step.
            tile.position = Vec2(tile.delta.width * t, tile.delta.height * t);
            placeTile(Vec2(static_cast<float>(i), static_cast<float>(j)), &tile);
        }
    }
}

}  // namespace kiln
