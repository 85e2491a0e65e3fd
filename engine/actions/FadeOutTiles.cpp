/*
 * Drives tile-fading grid actions: each update walks every tile, asks testFunc for a value from
 * the tile's indices and the progress, then removes the tile at exactly 0, shrinks it about its
 * centre below 1, or restores its original quad otherwise. The subclasses change only testFunc,
 * which picks the corner or edge that fades first, and for the vertical pair transformTile. All
 * four create functions go through createFade.
 */
#include "actions/FadeOutTiles.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

namespace {

template <class T>
T* createFade(T* made, float duration, const Size& gridSize) {
    return createAutoreleased(made, [&](T* action) {
        // The qualified call runs GridAction's initWithDuration directly, so these classes never
        // need an init of their own.
        return action->GridAction::initWithDuration(duration, gridSize);
    });
}

// The sixth power makes the shrink steep: a ratio of 0.5 gives about 0.016, so tiles just inside
// the front are already small.
float sixth(float value) { return std::pow(value, 6.0f); }

}  // namespace

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    return createFade(new (std::nothrow) FadeOutTRTiles(), duration, gridSize);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutTRTiles::testFunc(const Size& pos, float time) {
    const Vec2 n(_gridSize.width * time, _gridSize.height * time);
    // At t = 0 the sum is zero, so every tile stays whole instead of dividing by zero.
    if (n.x + n.y == 0.0f) {
        return 1.0f;
    }
    // Example: grid 10 x 10 at t = 0.5 gives a sum of 10; tile (3, 4) gives 0.7^6 ≈ 0.118 and
    // shrinks, tile (6, 6) gives above 1 and stays whole, tile (0, 0) gives 0 and is removed.
    return sixth((pos.width + pos.height) / (n.x + n.y));
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos) { setTile(pos, getOriginalTile(pos)); }

void FadeOutTRTiles::turnOffTile(const Vec2& pos) { setTile(pos, Quad3()); }

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
    TiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    Quad3 c = grid->getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    // Each corner moves inward by (1 - distance) times half a step: step 20 and distance 0.5 move
    // it 5, leaving a tile 10 wide; near 0 it collapses to the centre.
    const float dx = (1.0f - distance) * (step.x * 0.5f);
    const float dy = (1.0f - distance) * (step.y * 0.5f);
    c.bl.x += dx;
    c.bl.y += dy;
    c.br.x -= dx;
    c.br.y += dy;
    c.tl.x += dx;
    c.tl.y -= dy;
    c.tr.x -= dx;
    c.tr.y -= dy;
    grid->setTile(pos, c);
}

void FadeOutTRTiles::update(float t) {
    // With no tiled grid yet, nothing is touched.
    if (!tiledGrid()) {
        return;
    }
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            const float distance = testFunc(Size(pos.x, pos.y), t);
            // Only an exact 0 removes a tile; any positive value below 1 still draws a small one.
            if (distance == 0.0f) {
                turnOffTile(pos);
            } else if (distance < 1.0f) {
                transformTile(pos, distance);
            } else {
                turnOnTile(pos);
            }
        }
    }
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    return createFade(new (std::nothrow) FadeOutBLTiles(), duration, gridSize);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutBLTiles::testFunc(const Size& pos, float time) {
    // Progress is inverted and the ratio flipped, so tiles with large i + j fall below 1 first; at
    // t = 1 every tile but (0, 0) gets 0 and is removed.
    const Vec2 n(_gridSize.width * (1.0f - time), _gridSize.height * (1.0f - time));
    // Tile (0, 0) takes this branch at every t and so stays whole.
    if (pos.width + pos.height == 0.0f) {
        return 1.0f;
    }
    return sixth((n.x + n.y) / (pos.width + pos.height));
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    return createFade(new (std::nothrow) FadeOutUpTiles(), duration, gridSize);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutUpTiles::testFunc(const Size& pos, float time) {
    const Vec2 n(_gridSize.width * time, _gridSize.height * time);
    // Example: 10 rows at t = 0.5 gives 5; row 2 gives 0.4^6 ≈ 0.004, row 5 and above stay whole,
    // row 0 is removed.
    if (n.y == 0.0f) {
        return 1.0f;
    }
    return sixth(pos.height / n.y);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
    TiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    Quad3 c = grid->getOriginalTile(pos);
    // Only the y coordinates move, so tiles keep their full width and flatten towards their middle
    // row line.
    const float dy = (1.0f - distance) * (grid->getStep().y * 0.5f);
    c.bl.y += dy;
    c.br.y += dy;
    c.tl.y -= dy;
    c.tr.y -= dy;
    grid->setTile(pos, c);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    return createFade(new (std::nothrow) FadeOutDownTiles(), duration, gridSize);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutDownTiles::testFunc(const Size& pos, float time) {
    const Vec2 n(_gridSize.width * (1.0f - time), _gridSize.height * (1.0f - time));
    // Row 0 takes this branch at every t and stays whole; at t = 1 every other row gets 0 and is
    // removed.
    if (pos.height == 0.0f) {
        return 1.0f;
    }
    return sixth(n.y / pos.height);
}

}  // namespace kiln
