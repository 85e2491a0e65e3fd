#pragma once

#include <cstddef>
#include <vector>

#include "core/math/Vec2.h"

struct cpBody;
struct cpShape;

namespace kiln {

class PhysicsBodyInfo;
class PhysicsShape;

// The library shapes of one engine shape. A shape without a body hangs on
// one shared static library body that never enters a space. Every library
// shape points back to its info, which names the engine shape for the
// collision and query callbacks.
class PhysicsShapeInfo {
public:
    enum class Kind { CIRCLE, SEGMENT, POLYGON };

    // How one library shape looks in world coordinates (debug drawing).
    struct Outline {
        Kind kind = Kind::CIRCLE;
        Vec2 center;
        float radius = 0.0f;
        Vec2 a;
        Vec2 b;
        std::vector<Vec2> points;
    };

    static PhysicsShapeInfo* create(PhysicsShape* shape);
    ~PhysicsShapeInfo();

    PhysicsShape* getShape() const { return _shape; }
    static PhysicsShape* shapeOf(const cpShape* shape);
    const std::vector<cpShape*>& getShapes() const { return _shapes; }
    size_t count() const { return _shapes.size(); }

    bool addCircle(float radius, const Vec2& offset);
    // The library keeps the convex hull of the points, counter-clockwise.
    bool addPolygon(const Vec2* points, int count);
    bool addSegment(const Vec2& a, const Vec2& b, float radius);

    // Moves the library shapes to the body (the shared body for null). Left
    // for later (false) while a library shape is in a locked space.
    bool setBody(PhysicsBodyInfo* body);
    cpBody* getLibraryBody() const { return _body; }
    bool isInSpace() const;
    bool isSpaceLocked() const;

    void setGroup(int group);
    void setElasticity(float elasticity);
    void setFriction(float friction);
    bool containsPoint(const Vec2& point) const;

    float getCircleRadius() const;
    Vec2 getCircleOffset() const;
    void setCircle(float radius, const Vec2& offset);
    void setPolygon(const Vec2* points, int count);
    Vec2 getSegmentA(size_t index) const;
    Vec2 getSegmentB(size_t index) const;
    // End points in world coordinates as of the library's last update of the shape.
    Vec2 getSegmentWorldA(size_t index) const;
    Vec2 getSegmentWorldB(size_t index) const;
    void setSegment(size_t index, const Vec2& a, const Vec2& b);
    void outline(size_t index, Outline& out) const;

    // Geometry helpers of the library.
    static float areaForCircle(float radius);
    static float momentForCircle(float mass, float radius, const Vec2& offset);
    // The area of the points' hull: positive whatever their order.
    static float areaForPolygon(const Vec2* points, int count);
    // The area of the points in their order: positive when clockwise,
    // negative when counter-clockwise.
    static float signedAreaForPolygon(const Vec2* points, int count);
    static float momentForPolygon(float mass, const Vec2* points, int count, const Vec2& offset);
    static Vec2 centroidForPolygon(const Vec2* points, int count);
    static void recenterPolygon(Vec2* points, int count);

private:
    PhysicsShapeInfo() = default;
    bool add(cpShape* shape);

    std::vector<cpShape*> _shapes;
    PhysicsShape* _shape = nullptr;
    cpBody* _body = nullptr;
    long _group = 0;
};

} // namespace kiln
