#pragma once

#include <vector>

#include "core/Geometry.h"
#include "physics/PhysicsShape.h"

namespace kiln {

// The edge kinds: chains of library segments with no area and infinite mass
// and moment, for the static outlines of a level.
class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1);
    // World end points as of the library's last update of the shape.
    Vec2 getPointA() const;
    Vec2 getPointB() const;
    Vec2 getCenter() override;
    void update(float delta) override;

protected:
    bool init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border);
};

// Segments from each point to the next, closing back to the first.
class PhysicsShapeEdgePolygon : public PhysicsShape {
public:
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1);
    Vec2 getCenter() override;
    // The start point of every segment.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;
    void update(float delta) override;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border, Type type);
};

// An edge polygon along the four sides of a box around an offset.
class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 0, const Vec2& offset = Vec2::ZERO);
    Vec2 getOffset() override { return getCenter(); }
};

// Segments from each point to the next, left open; at least two points.
class PhysicsShapeEdgeChain : public PhysicsShape {
public:
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1);
    Vec2 getCenter() override;
    // The start point of every segment, then the end of the last.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;
    void update(float delta) override;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border);
};

} // namespace kiln
