#include "actions/Flip3D.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

namespace {

// The turn at progress t: how far the moving edge has come in (my) and how
// far out of the picture's plane it stands (mz).
struct Turn {
    float mz;
    float my;
};

Turn turnAt(float t) {
    const float angle = kGridPi * t;
    return {std::sin(angle), std::cos(angle / 2.0f)};
}

// Swings one edge of a 1 x 1 grid along `axis`. The pair that swings is
// (a, b) and the pair opposite it is (c, d); `mirrored` holds the same
// pairs for a grid laid the other way round, which swings the other edge.
struct FlipEdges {
    Vec2 a, b, c, d;
};

void flipGrid(Grid3D* grid, float t, float Vec3::*axis, const FlipEdges& plain, const FlipEdges& mirrored) {
    const Turn turn = turnAt(t);
    const Vec3 far = grid->getOriginalVertex(Vec2(1, 1));
    const Vec3 near = grid->getOriginalVertex(Vec2(0, 0));
    const bool straight = far.*axis > near.*axis;
    const FlipEdges& e = straight ? plain : mirrored;
    const float edge = straight ? far.*axis : near.*axis;
    const float shift = edge - edge * turn.my;
    const float dz = std::fabs(std::floor(edge * turn.mz / 4.0f));
    for (const Vec2& p : {e.a, e.b}) {
        Vec3 v = grid->getOriginalVertex(p);
        v.*axis = shift;
        v.z += dz;
        grid->setVertex(p, v);
    }
    for (const Vec2& p : {e.c, e.d}) {
        Vec3 v = grid->getOriginalVertex(p);
        v.*axis -= shift;
        v.z -= dz;
        grid->setVertex(p, v);
    }
}

}  // namespace

FlipX3D* FlipX3D::create(float duration) {
    return createAutoreleased(new (std::nothrow) FlipX3D(), &FlipX3D::initWithDuration, duration);
}

bool FlipX3D::initWithDuration(float duration) { return initWithSize(Size(1, 1), duration); }

bool FlipX3D::initWithSize(const Size& gridSize, float duration) {
    if (gridSize.width != 1 || gridSize.height != 1) {
        return false;
    }
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const {
    return createAutoreleased(new (std::nothrow) FlipX3D(), &FlipX3D::initWithSize, _gridSize, _duration);
}

void FlipX3D::update(float t) {
    Grid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    flipGrid(grid, t, &Vec3::x, {Vec2(0, 0), Vec2(0, 1), Vec2(1, 0), Vec2(1, 1)},
             {Vec2(1, 0), Vec2(1, 1), Vec2(0, 0), Vec2(0, 1)});
}

FlipY3D* FlipY3D::create(float duration) {
    return createAutoreleased(new (std::nothrow) FlipY3D(), &FlipY3D::initWithDuration, duration);
}

FlipY3D* FlipY3D::clone() const {
    return createAutoreleased(new (std::nothrow) FlipY3D(), &FlipY3D::initWithSize, _gridSize, _duration);
}

void FlipY3D::update(float t) {
    Grid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    flipGrid(grid, t, &Vec3::y, {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)},
             {Vec2(0, 1), Vec2(1, 1), Vec2(0, 0), Vec2(1, 0)});
}

}  // namespace kiln
