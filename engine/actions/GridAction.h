#pragma once

#include "actions/ActionInterval.h"
#include "core/Geometry.h"
#include "core/math/Vec3.h"
#include "scene/Grid3D.h"
#include "scene/TiledGrid3D.h"

namespace kiln {

class GridBase;
class NodeGrid;

// An action that distorts the picture of a NodeGrid through the node's grid
// instead of moving the node. Each update recomputes the distortion from the
// grid's original vertices or tiles and the progress; nothing accumulates.
class GridAction : public ActionInterval {
public:
    // The duration rule of ActionInterval, then the grid size (columns x rows).
    bool initWithDuration(float duration, const Size& gridSize);

    // A new grid of this action's kind and size; null at this level.
    virtual GridBase* getGrid();

    const Size& getGridSize() const { return _gridSize; }

    GridAction* clone() const override { return nullptr; }
    // A ReverseTime over a clone: the effect played from progress 1 down to 0.
    ActionInterval* reverse() const override;
    // Installs a new grid on the node grid, or freezes the current one as the
    // new originals when a ReuseGrid asked for it. A target that is not a
    // NodeGrid gets no grid: the effect then changes nothing.
    void startWithTarget(Node* target) override;

protected:
    GridAction() = default;

    // The grid the effect works on: the node grid's grid when it is of the
    // kind T and of this action's size, else null (a reused grid of another
    // kind or size is left alone rather than addressed out of shape).
    template <class T>
    T* gridOf() const;

    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr;
};

// Moves the shared vertices of a Grid3D.
class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    // The vertex at column x, row y; zero when the action has no grid.
    Vec3 getOriginalVertex(const Vec2& position) const;
    Vec3 getVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);

protected:
    Grid3DAction() = default;
    Grid3D* grid3D() const;

    // Writes f(original vertex, column, row) at every vertex (columns 0..W,
    // rows 0..H, column by column); nothing when the action has no grid.
    template <class F>
    void rewriteVertices(F f) {
        Grid3D* grid = grid3D();
        if (!grid) {
            return;
        }
        for (int i = 0; i < _gridSize.width + 1; ++i) {
            for (int j = 0; j < _gridSize.height + 1; ++j) {
                const Vec2 position(static_cast<float>(i), static_cast<float>(j));
                grid->setVertex(position, f(grid->getOriginalVertex(position), i, j));
            }
        }
    }
};

// Moves the independent tiles of a TiledGrid3D.
class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    // The tile at column x, row y; all zero when the action has no grid.
    Quad3 getOriginalTile(const Vec2& position) const;
    Quad3 getTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& coords);

protected:
    TiledGrid3DAction() = default;
    TiledGrid3D* tiledGrid() const;

    // Writes f(original tile, column, row) at every tile (columns 0..W-1,
    // rows 0..H-1, column by column); nothing when the action has no grid.
    template <class F>
    void rewriteTiles(F f) {
        TiledGrid3D* grid = tiledGrid();
        if (!grid) {
            return;
        }
        for (int i = 0; i < _gridSize.width; ++i) {
            for (int j = 0; j < _gridSize.height; ++j) {
                const Vec2 position(static_cast<float>(i), static_cast<float>(j));
                grid->setTile(position, f(grid->getOriginalTile(position), i, j));
            }
        }
    }
};

// The amplitude and amplitude rate of the effects that have them. These are
// each effect's own; ActionInterval's accessors of the same name stay the
// do-nothing ones.
template <class Base>
class AmplitudeEffect : public Base {
public:
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float rate) { _amplitudeRate = rate; }

protected:
    AmplitudeEffect() = default;

    // amplitude x amplitude rate, the factor every such effect scales by.
    float strength() const { return _amplitude * _amplitudeRate; }

    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
};

// pi and pi / 2 in single precision, as every effect's formulas use them.
constexpr float kGridPi = 3.1415927f;
constexpr float kGridHalfPi = 1.5707964f;

// The random offset of the shaking effects: a whole number from -range to
// range - 1 drawn from the engine's random source; 0 without a draw when the
// range is below 1 (the offset would divide by zero).
float shakeOffset(int range);

// The tiles of a grid of that size (columns x rows); 0 for a size that is
// not positive or beyond what a grid can hold (a script can ask for any size).
unsigned int tileCount(const Size& gridSize);

// Shuffles order[0 .. count-1] with `count` draws of the engine's random
// source, from the last place down to the first.
void shuffleTileOrder(unsigned int* order, unsigned int count);

}  // namespace kiln
