/*
 * Bends the page around a cone whose apex sinks below it and whose angle closes with progress.
 * Each update rewrites every vertex from its original position.
 */
#include "actions/PageTurn3D.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

namespace {

constexpr double kPiDouble = 3.14159265358979323846;

}  // namespace

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
    return createAutoreleased(new (std::nothrow) PageTurn3D(), [&](PageTurn3D* action) {
        // Uses the grid action's init directly, since the page turn has no parameters of its own.
        return action->GridAction::initWithDuration(duration, gridSize);
    });
}

GridBase* PageTurn3D::getGrid() {
    Grid3D* grid = Grid3D::create(_gridSize);
    if (grid) {
        grid->setNeedDepthTestForBlit(true);
    }
    return grid;
}

PageTurn3D* PageTurn3D::clone() const { return create(_duration, _gridSize); }

void PageTurn3D::update(float t) {
    // The apex stays at y = -100 until t = 0.25, then sinks to -100 - 500 * 0.75^2 = -381.25 at t
    // = 1. Meanwhile theta falls from pi/2 to 0 as sqrt(t).
    const float tt = t - 0.25f > 0.0f ? t - 0.25f : 0.0f;
    const float ay = -100.0f - 500.0f * tt * tt;
    const float theta = kGridHalfPi - std::sqrt(t) * kGridHalfPi;
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);
    rewriteVertices([&](Vec3 v, int, int) {
        const float R = std::sqrt(v.x * v.x + (v.y - ay) * (v.y - ay));
        if (sinTheta == 0.0f) {
            // The page has turned all the way (t = 1): the cone's limit, where
            // every point lies on its axis (the formulas divide by zero there).
            v.x = 0.0f;
            v.y = R + ay;
            v.z = 0.5f;
            return v;
        }
        // At t = 0, sinTheta is 1 and beta is asin(x / R), so x stays x. y becomes R cos beta +
        // ay, which is y again for a vertex above the apex, and z is 0 raised to 0.5, so the page
        // lies flat.
        const float r = R * sinTheta;
        const float alpha = std::asin(v.x / R);
        const float beta = alpha / sinTheta;
        const float cosBeta = std::cos(beta);
        // Past half a turn around the cone, a vertex is put on the axis at x = 0.
        v.x = static_cast<double>(beta) <= kPiDouble ? r * std::sin(beta) : 0.0f;
        v.y = R + ay - sinTheta * (r * (1.0f - cosBeta));
        v.z = cosTheta * (r * (1.0f - cosBeta)) / 7.0f;
        if (v.z < 0.5f) {
            v.z = 0.5f;
        }
        return v;
    });
}

}  // namespace kiln
