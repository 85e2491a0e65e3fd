/*
 * Tile-grid effects that rewrite tiles on each update: corners shaken at random (every frame, or
 * only once), tiles raised along z by a wave or by alternating jumps scaled by an amplitude
 * strength, and rows or columns sliding apart by the window size. The two shaking effects share
 * shaken, whose fixed order of draws makes results repeatable for a given random sequence. The
 * split effects read each tile's original quad before moving it, so their offsets are absolute at
 * every t.
 */
#include "actions/TiledGridEffects.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// One random offset per coordinate, in the order x of bl, br, tl, tr, then
// y, then (when asked) z: the order fixes the sequence of draws.
Quad3 shaken(Quad3 c, int range, bool withZ) {
    // c is a copy taken by value, so these pointers only change the quad that is returned.
    Vec3* corners[4] = {&c.bl, &c.br, &c.tl, &c.tr};
    for (Vec3* v : corners) {
        v->x += shakeOffset(range);
    }
    for (Vec3* v : corners) {
        v->y += shakeOffset(range);
    }
    if (withZ) {
        for (Vec3* v : corners) {
            v->z += shakeOffset(range);
        }
    }
    return c;
}

// All four corners move by the same amount, so the tile shifts without changing shape.
void moveTile(Quad3* c, float dx, float dy) {
    for (Vec3* v : {&c->bl, &c->br, &c->tl, &c->tr}) {
        v->x += dx;
        v->y += dy;
    }
}

}  // namespace

// ShakyTiles3D

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createAutoreleased(new (std::nothrow) ShakyTiles3D(), [&](ShakyTiles3D* action) {
        return action->initWithDuration(duration, gridSize, range, shakeZ);
    });
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    GridAction::initWithDuration(duration, gridSize);
    _range = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const { return create(_duration, _gridSize, _range, _shakeZ); }

// Progress is ignored: every frame draws new offsets, so the shaking never settles as t grows.
void ShakyTiles3D::update(float) {
    rewriteTiles([&](const Quad3& c, int, int) { return shaken(c, _range, _shakeZ); });
}

// ShatteredTiles3D

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ) {
    return createAutoreleased(new (std::nothrow) ShatteredTiles3D(), [&](ShatteredTiles3D* action) {
        return action->initWithDuration(duration, gridSize, range, shatterZ);
    });
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ) {
    GridAction::initWithDuration(duration, gridSize);
    // The flag is reset here, and clone builds a new object through this init, so a clone shatters
    // again.
    _once = false;
    _range = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const { return create(_duration, _gridSize, _range, _shatterZ); }

void ShatteredTiles3D::update(float) {
    // After the first frame the tiles are not rewritten, so they keep their shattered quads for
    // the rest of the run.
    if (_once) {
        return;
    }
    rewriteTiles([&](const Quad3& c, int, int) { return shaken(c, _range, _shatterZ); });
    _once = true;
}

// WavesTiles3D

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createAutoreleased(new (std::nothrow) WavesTiles3D(), [&](WavesTiles3D* action) {
        return action->initWithDuration(duration, gridSize, waves, amplitude);
    });
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    GridAction::initWithDuration(duration, gridSize);
    _waves = waves;
    _amplitude = amplitude;
    // The amplitude rate starts at 1 on every init, including each clone.
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

void WavesTiles3D::update(float t) {
    // The phase turns through _waves full cycles over the run: with 3 waves, t = 0.5 gives 3π.
    const float phase = kGridPi * t * static_cast<float>(_waves) * 2.0f;
    const float strength = this->strength();
    rewriteTiles([&](Quad3 c, int, int) {
        // The height depends on x + y of the bottom-left corner, so tiles along the same
        // anti-diagonal rise together; 0.01 sets how fast the phase changes per unit of x + y.
        const float z = std::sin(phase + (c.bl.y + c.bl.x) * 0.01f) * strength;
        // All four corners get one z, so each tile rises flat.
        c.bl.z = z;
        c.br.z = z;
        c.tl.z = z;
        c.tr.z = z;
        return c;
    });
}

// JumpTiles3D

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int jumps, float amplitude) {
    return createAutoreleased(new (std::nothrow) JumpTiles3D(), [&](JumpTiles3D* action) {
        return action->initWithDuration(duration, gridSize, jumps, amplitude);
    });
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int jumps, float amplitude) {
    GridAction::initWithDuration(duration, gridSize);
    _jumps = jumps;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const { return create(_duration, _gridSize, _jumps, _amplitude); }

void JumpTiles3D::update(float t) {
    // Counts half-jumps: with 2 jumps and t = 0.25, jumps is 1, so even tiles are at sin(π).
    const float jumps = t * static_cast<float>(_jumps) * 2.0f;
    const float strength = this->strength();
    const float even = std::sin(kGridPi * jumps) * strength;
    // Since sin(x + π) = -sin(x), odd is always the negation of even.
    const float odd = std::sin(kGridPi * (jumps + 1.0f)) * strength;
    rewriteTiles([&](Quad3 c, int i, int j) {
        // Checkerboard by i + j: a tile and each of its side neighbours get opposite heights.
        const float z = (i + j) % 2 == 0 ? even : odd;
        c.bl.z += z;
        c.br.z += z;
        c.tl.z += z;
        c.tr.z += z;
        return c;
    });
}

// SplitRows

SplitRows* SplitRows::create(float duration, unsigned int rows) {
    return createAutoreleased(new (std::nothrow) SplitRows(), [&](SplitRows* action) {
        return action->initWithDuration(duration, rows);
    });
}

bool SplitRows::initWithDuration(float duration, unsigned int rows) {
    // One tile column, with one tile row for each requested row.
    _rows = rows;
    return GridAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = SceneServices::get()->getWinSizeInPixels();
}

SplitRows* SplitRows::clone() const { return create(_duration, _rows); }

void SplitRows::update(float t) {
    TiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    for (int j = 0; j < _gridSize.height; ++j) {
        const Vec2 position(0, static_cast<float>(j));
        // The original quad is read each time, so the slide is absolute and not added to the
        // previous frame.
        Quad3 c = grid->getOriginalTile(position);
        // Example: with a 960-pixel window at t = 0.5, row 0 moves by -480 and row 1 by +480.
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        moveTile(&c, direction * _winSize.width * t, 0);
        grid->setTile(position, c);
    }
}

// SplitCols

SplitCols* SplitCols::create(float duration, unsigned int cols) {
    return createAutoreleased(new (std::nothrow) SplitCols(), [&](SplitCols* action) {
        return action->initWithDuration(duration, cols);
    });
}

bool SplitCols::initWithDuration(float duration, unsigned int cols) {
    _cols = cols;
    // One tile row, with one tile column for each requested column.
    return GridAction::initWithDuration(duration, Size(static_cast<float>(cols), 1));
}

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = SceneServices::get()->getWinSizeInPixels();
}

SplitCols* SplitCols::clone() const { return create(_duration, _cols); }

void SplitCols::update(float t) {
    TiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    for (int i = 0; i < _gridSize.width; ++i) {
        const Vec2 position(static_cast<float>(i), 0);
        Quad3 c = grid->getOriginalTile(position);
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        // Example: with a 640-pixel window height at t = 0.25, column 0 moves by -160 and column 1
        // by +160.
        moveTile(&c, 0, direction * _winSize.height * t);
        grid->setTile(position, c);
    }
}

}  // namespace kiln
