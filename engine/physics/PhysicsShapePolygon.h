/*
 * Declares the solid polygon kind, which keeps its own copy of the points with the offset applied,
 * and the box built on it. The static helpers compute area and moment for any point list without
 * building a shape.
 */
#pragma once

#include <vector>

#include "core/Geometry.h"
#include "physics/PhysicsShape.h"

namespace kiln {

// A convex polygon. Its points keep the order they were given in; the
// library holds their hull.
class PhysicsShapePolygon : public PhysicsShape {
public:
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO);
    static float calculateArea(const Vec2* points, int count);
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    // An index out of range returns the zero vector instead of failing.
    Vec2 getPoint(int i) const;
    // The buffer must hold getPointsCount points; a null buffer is ignored.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return static_cast<int>(_points.size()); }
    Vec2 getCenter() override;

    void update(float delta) override;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset, Type type);
    float calculateArea() override;

    std::vector<Vec2> _points;
};

// An axis-aligned box around an offset.
class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);
    Size getSize() const;
    // A box's offset is recovered as its centroid, which matches the given offset because the
    // corners sit symmetrically around it.
    Vec2 getOffset() override { return getCenter(); }
};

} // namespace kiln
