/*
 * Grid action that hides tiles one by one in a shuffled order. startWithTarget seeds the random
 * generator, fills _tilesOrder with 0 to count - 1 and shuffles it. update then switches off the
 * first fraction t of that order and restores every other tile from its original quad, so a tile
 * turned off earlier comes back if t falls.
 */
#include "actions/TurnOffTiles.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Random.h"

namespace kiln {

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) { return create(duration, gridSize, 0); }

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createAutoreleased(new (std::nothrow) TurnOffTiles(), [&](TurnOffTiles* action) {
        return action->initWithDuration(duration, gridSize, seed);
    });
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    GridAction::initWithDuration(duration, gridSize);
    _seed = seed;
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const { return create(_duration, _gridSize, _seed); }

void TurnOffTiles::shuffle(unsigned int* array, unsigned int len) { shuffleTileOrder(array, len); }

void TurnOffTiles::turnOnTile(const Vec2& pos) { setTile(pos, getOriginalTile(pos)); }

void TurnOffTiles::turnOffTile(const Vec2& pos) { setTile(pos, Quad3()); }

void TurnOffTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    if (_seed != static_cast<unsigned int>(-1)) {
        random::seed(_seed);
    }
    _tilesCount = tileCount(_gridSize);
    _tilesOrder.resize(_tilesCount);
    for (unsigned int k = 0; k < _tilesCount; ++k) {
        _tilesOrder[k] = k;
    }
    shuffle(_tilesOrder.data(), _tilesCount);
}

void TurnOffTiles::update(float t) {
    const unsigned int rows = static_cast<unsigned int>(_gridSize.height);
    // With no rows, n % rows would divide by zero; without a tiled grid there is nothing to
    // change.
    if (rows == 0 || !tiledGrid()) {
        return;
    }
    // Number of tiles switched off, truncated: 10 tiles at t 0.35 give 3.
    const unsigned int off = static_cast<unsigned int>(static_cast<float>(_tilesCount) * t);
    for (unsigned int k = 0; k < _tilesCount; ++k) {
        const unsigned int n = _tilesOrder[k];
        // Column-major: with 4 rows, tile 9 sits at (2, 1).
        const Vec2 pos(static_cast<float>(static_cast<int>(static_cast<float>(n) / _gridSize.height)),
                       static_cast<float>(n % rows));
        if (k < off) {
            turnOffTile(pos);
        } else {
            turnOnTile(pos);
        }
    }
}

}  // namespace kiln
