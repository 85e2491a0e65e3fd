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
    const Turn turn = turnAt(t);
    const Vec3 far = grid->getOriginalVertex(Vec2(1, 1));
    const Vec3 near = grid->getOriginalVertex(Vec2(0, 0));
    // The pair that swings (a, b) and the pair opposite it (c, d).
    Vec2 a(0, 0), b(0, 1), c(1, 0), d(1, 1);
    float x = far.x;
    if (!(far.x > near.x)) {  // a mirrored grid swings the other edge
        a = Vec2(1, 0);
        b = Vec2(1, 1);
        c = Vec2(0, 0);
        d = Vec2(0, 1);
        x = near.x;
    }
    const float dx = x - x * turn.my;
    const float dz = std::fabs(std::floor(x * turn.mz / 4.0f));
    for (const Vec2& p : {a, b}) {
        Vec3 v = grid->getOriginalVertex(p);
        v.x = dx;
        v.z += dz;
        grid->setVertex(p, v);
    }
    for (const Vec2& p : {c, d}) {
        Vec3 v = grid->getOriginalVertex(p);
        v.x -= dx;
        v.z -= dz;
        grid->setVertex(p, v);
    }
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
    const Turn turn = turnAt(t);
    const Vec3 far = grid->getOriginalVertex(Vec2(1, 1));
    const Vec3 near = grid->getOriginalVertex(Vec2(0, 0));
    Vec2 a(0, 0), b(1, 0), c(0, 1), d(1, 1);
    float y = far.y;
    if (!(far.y > near.y)) {
        a = Vec2(0, 1);
        b = Vec2(1, 1);
        c = Vec2(0, 0);
        d = Vec2(1, 0);
        y = near.y;
    }
    const float dy = y - y * turn.my;
    const float dz = std::fabs(std::floor(y * turn.mz / 4.0f));
    for (const Vec2& p : {a, b}) {
        Vec3 v = grid->getOriginalVertex(p);
        v.y = dy;
        v.z += dz;
        grid->setVertex(p, v);
    }
    for (const Vec2& p : {c, d}) {
        Vec3 v = grid->getOriginalVertex(p);
        v.y -= dy;
        v.z -= dz;
        grid->setVertex(p, v);
    }
}

}  // namespace kiln
