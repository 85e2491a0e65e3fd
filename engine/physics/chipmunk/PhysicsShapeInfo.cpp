/*
 * Owns the library shapes of one engine shape. A new info points at one static body shared by
 * every info, so shapes made before setBody hang on it. add tags each shape with this info and the
 * current group. Polygons pass through hullOf, so the library gets a convex, counter-clockwise
 * outline. Setters reach every shape, circle and polygon accessors read the first shape, and
 * segment accessors take an index. The static helpers compute area, moment and centroid without a
 * shape.
 */
#include "physics/chipmunk/PhysicsShapeInfo.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <chipmunk/chipmunk_unsafe.h>

#include <new>

#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsHelper.h"

namespace kiln {

namespace {

// Made on first use and never freed: shapes without a body hang on it.
cpBody* sharedBody() {
    // A function-local static, so it is created once on the first call and shared by every info
    // afterwards.
    static cpBody* body = cpBodyNewStatic();
    return body;
}

// The hull of the points, counter-clockwise, as the library stores polygons.
std::vector<cpVect> hullOf(const Vec2* points, int count) {
    // The points are converted, then cpConvexHull writes the hull into a buffer of the same size
    // and returns how many points it kept. For example four square corners plus the centre give a
    // hull of 4; three points on one line give fewer than 3, which callers refuse.
    std::vector<cpVect> verts(static_cast<size_t>(count));
    PhysicsHelper::points2cpvs(points, verts.data(), count);
    std::vector<cpVect> hull(verts.size());
    const int n = cpConvexHull(count, verts.data(), hull.data(), nullptr, 0.0);
    hull.resize(static_cast<size_t>(n));
    return hull;
}

} // namespace

// Returns null when allocation fails; the engine shape pointer is stored, and the destructor does
// not free it.
PhysicsShapeInfo* PhysicsShapeInfo::create(PhysicsShape* shape) {
    auto* info = new (std::nothrow) PhysicsShapeInfo();
    if (!info) {
        return nullptr;
    }
    info->_shape = shape;
    info->_body = sharedBody();
    return info;
}

// Each shape still in a space is removed before it is freed, so no space is left holding a freed
// shape.
PhysicsShapeInfo::~PhysicsShapeInfo() {
    for (cpShape* shape : _shapes) {
        if (cpSpace* space = cpShapeGetSpace(shape)) {
            cpSpaceRemoveShape(space, shape);
        }
        cpShapeFree(shape);
    }
}

// Goes from a library shape back to its engine shape through the user data that add set; a null
// shape or null user data gives null.
PhysicsShape* PhysicsShapeInfo::shapeOf(const cpShape* shape) {
    auto* info = shape ? static_cast<PhysicsShapeInfo*>(cpShapeGetUserData(shape)) : nullptr;
    return info ? info->_shape : nullptr;
}

// Categories and mask stay at "all" and only the group comes from _group, so a shape added after
// setGroup still gets that group.
bool PhysicsShapeInfo::add(cpShape* shape) {
    if (!shape) {
        return false;
    }
    cpShapeSetUserData(shape, this);
    cpShapeFilter filter = CP_SHAPE_FILTER_ALL;
    filter.group = static_cast<cpGroup>(_group);
    cpShapeSetFilter(shape, filter);
    _shapes.push_back(shape);
    return true;
}

// The circle goes onto the current body, which is the shared static body until setBody is called.
bool PhysicsShapeInfo::addCircle(float radius, const Vec2& offset) {
    return add(cpCircleShapeNew(_body, radius, PhysicsHelper::point2cpv(offset)));
}

// Needs at least three points and a hull of at least three. The raw constructor takes the hull
// unchanged with radius 0, so the vertices stay in the body's frame exactly as given.
bool PhysicsShapeInfo::addPolygon(const Vec2* points, int count) {
    if (!points || count < 3) {
        return false;
    }
    std::vector<cpVect> hull = hullOf(points, count);
    if (hull.size() < 3) {
        return false;
    }
    return add(cpPolyShapeNewRaw(_body, static_cast<int>(hull.size()), hull.data(), 0.0));
}

bool PhysicsShapeInfo::addSegment(const Vec2& a, const Vec2& b, float radius) {
    return add(cpSegmentShapeNew(_body, PhysicsHelper::point2cpv(a), PhysicsHelper::point2cpv(b), radius));
}

// A null body means going back to the shared body, and the current body returns true at once. A
// locked space returns false with nothing changed. Otherwise every shape is taken out of its
// space, moved to the new body and not put back into a space here.
bool PhysicsShapeInfo::setBody(PhysicsBodyInfo* body) {
    cpBody* target = body ? body->getBody() : sharedBody();
    if (target == _body) {
        return true;
    }
    if (isInSpace()) {
        if (isSpaceLocked()) {
            return false;
        }
        // A shape changes bodies only outside the space.
        for (cpShape* shape : _shapes) {
            if (cpSpace* space = cpShapeGetSpace(shape)) {
                cpSpaceRemoveShape(space, shape);
            }
        }
    }
    _body = target;
    for (cpShape* shape : _shapes) {
        cpShapeSetBody(shape, target);
    }
    return true;
}

// True as soon as any one shape is in a space.
bool PhysicsShapeInfo::isInSpace() const {
    for (cpShape* shape : _shapes) {
        if (cpShapeGetSpace(shape)) {
            return true;
        }
    }
    return false;
}

// True if any shape sits in a space that is locked right now.
bool PhysicsShapeInfo::isSpaceLocked() const {
    for (cpShape* shape : _shapes) {
        if (cpSpace* space = cpShapeGetSpace(shape); space && cpSpaceIsLocked(space)) {
            return true;
        }
    }
    return false;
}

// The group is also stored for shapes added later. Each shape's body is woken before its group is
// replaced, and its categories and mask are kept.
void PhysicsShapeInfo::setGroup(int group) {
    _group = group;
    for (cpShape* shape : _shapes) {
        cpBodyActivate(cpShapeGetBody(shape));
        cpShapeFilter filter = cpShapeGetFilter(shape);
        filter.group = static_cast<cpGroup>(static_cast<long>(group));
        cpShapeSetFilter(shape, filter);
    }
}

// Only existing shapes change; add does not set elasticity, so shapes added later keep the library
// default.
void PhysicsShapeInfo::setElasticity(float elasticity) {
    for (cpShape* shape : _shapes) {
        cpShapeSetElasticity(shape, elasticity);
    }
}

void PhysicsShapeInfo::setFriction(float friction) {
    for (cpShape* shape : _shapes) {
        cpShapeSetFriction(shape, friction);
    }
}

// The query gives a signed distance that is negative inside the shape, so a point exactly on an
// edge does not count; any shape containing the point is enough.
bool PhysicsShapeInfo::containsPoint(const Vec2& point) const {
    for (cpShape* shape : _shapes) {
        // Outside a space nothing refreshes the shape's world geometry.
        if (!cpShapeGetSpace(shape)) {
            cpShapeCacheBB(shape);
        }
        cpPointQueryInfo info;
        if (cpShapePointQuery(shape, PhysicsHelper::point2cpv(point), &info) < 0.0) {
            return true;
        }
    }
    return false;
}

// The first shape is read as a circle; an empty info gives 0.
float PhysicsShapeInfo::getCircleRadius() const {
    return _shapes.empty() ? 0.0f : static_cast<float>(cpCircleShapeGetRadius(_shapes[0]));
}

Vec2 PhysicsShapeInfo::getCircleOffset() const {
    return _shapes.empty() ? Vec2::ZERO : PhysicsHelper::cpv2point(cpCircleShapeGetOffset(_shapes[0]));
}

// The offset is set before the radius, and only on the first shape.
void PhysicsShapeInfo::setCircle(float radius, const Vec2& offset) {
    if (_shapes.empty()) {
        return;
    }
    cpCircleShapeSetOffset(_shapes[0], PhysicsHelper::point2cpv(offset));
    cpCircleShapeSetRadius(_shapes[0], radius);
}

// A hull of fewer than three points leaves the first shape's vertices as they were.
void PhysicsShapeInfo::setPolygon(const Vec2* points, int count) {
    std::vector<cpVect> hull = hullOf(points, count);
    if (_shapes.empty() || hull.size() < 3) {
        return;
    }
    cpPolyShapeSetVertsRaw(_shapes[0], static_cast<int>(hull.size()), hull.data());
}

Vec2 PhysicsShapeInfo::getSegmentA(size_t index) const {
    return index < _shapes.size() ? PhysicsHelper::cpv2point(cpSegmentShapeGetA(_shapes[index])) : Vec2::ZERO;
}

Vec2 PhysicsShapeInfo::getSegmentB(size_t index) const {
    return index < _shapes.size() ? PhysicsHelper::cpv2point(cpSegmentShapeGetB(_shapes[index])) : Vec2::ZERO;
}

// Reads the world endpoint the library cached at its last update of the shape. getSegmentA, by
// contrast, gives the local endpoint.
Vec2 PhysicsShapeInfo::getSegmentWorldA(size_t index) const {
    if (index >= _shapes.size()) {
        return Vec2::ZERO;
    }
    return PhysicsHelper::cpv2point(reinterpret_cast<const cpSegmentShape*>(_shapes[index])->ta);
}

Vec2 PhysicsShapeInfo::getSegmentWorldB(size_t index) const {
    if (index >= _shapes.size()) {
        return Vec2::ZERO;
    }
    return PhysicsHelper::cpv2point(reinterpret_cast<const cpSegmentShape*>(_shapes[index])->tb);
}

// An index out of range does nothing.
void PhysicsShapeInfo::setSegment(size_t index, const Vec2& a, const Vec2& b) {
    if (index < _shapes.size()) {
        cpSegmentShapeSetEndpoints(_shapes[index], PhysicsHelper::point2cpv(a), PhysicsHelper::point2cpv(b));
    }
}

// Unlike the joint outline, out is not reset here, so an out-of-range index leaves it as it was.
// Only points is cleared, and any type other than circle or segment is read as a polygon.
void PhysicsShapeInfo::outline(size_t index, Outline& out) const {
    if (index >= _shapes.size()) {
        return;
    }
    const cpShape* shape = _shapes[index];
    cpBody* body = cpShapeGetBody(shape);
    auto toWorld = [body](cpVect local) { return PhysicsHelper::cpv2point(cpBodyLocalToWorld(body, local)); };
    out.points.clear();
    switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE:
        out.kind = Kind::CIRCLE;
        out.center = toWorld(cpCircleShapeGetOffset(shape));
        out.radius = static_cast<float>(cpCircleShapeGetRadius(shape));
        break;
    case CP_SEGMENT_SHAPE:
        out.kind = Kind::SEGMENT;
        out.a = toWorld(cpSegmentShapeGetA(shape));
        out.b = toWorld(cpSegmentShapeGetB(shape));
        out.radius = static_cast<float>(cpSegmentShapeGetRadius(shape));
        break;
    default:
        out.kind = Kind::POLYGON;
        for (int i = 0; i < cpPolyShapeGetCount(shape); ++i) {
            out.points.push_back(toWorld(cpPolyShapeGetVert(shape, i)));
        }
        break;
    }
}

// A solid circle, with inner radius 0.
float PhysicsShapeInfo::areaForCircle(float radius) { return static_cast<float>(cpAreaForCircle(0.0, radius)); }

// The moment of a solid disc of this mass centred at offset.
float PhysicsShapeInfo::momentForCircle(float mass, float radius, const Vec2& offset) {
    return static_cast<float>(cpMomentForCircle(mass, 0.0, radius, PhysicsHelper::point2cpv(offset)));
}

// Goes through the hull, so the order of the points and any inner points do not change the result.
float PhysicsShapeInfo::areaForPolygon(const Vec2* points, int count) {
    if (!points || count < 3) {
        return 0.0f;
    }
    std::vector<cpVect> hull = hullOf(points, count);
    return static_cast<float>(cpAreaForPoly(static_cast<int>(hull.size()), hull.data(), 0.0));
}

// Uses the raw points, not the hull. The counter-clockwise unit square (0,0),(1,0),(1,1),(0,1)
// gives 1 from the library and -1 here.
float PhysicsShapeInfo::signedAreaForPolygon(const Vec2* points, int count) {
    if (!points || count < 3) {
        return 0.0f;
    }
    std::vector<cpVect> verts(static_cast<size_t>(count));
    PhysicsHelper::points2cpvs(points, verts.data(), count);
    // The library counts counter-clockwise area as positive.
    return -static_cast<float>(cpAreaForPoly(count, verts.data(), 0.0));
}

// Uses the raw points with radius 0; no hull is taken.
float PhysicsShapeInfo::momentForPolygon(float mass, const Vec2* points, int count, const Vec2& offset) {
    if (!points || count < 1) {
        return 0.0f;
    }
    std::vector<cpVect> verts(static_cast<size_t>(count));
    PhysicsHelper::points2cpvs(points, verts.data(), count);
    return static_cast<float>(cpMomentForPoly(mass, count, verts.data(), PhysicsHelper::point2cpv(offset), 0.0));
}

// For example (0,0) and (2,0) give the mean (1,0). A square gives the library's area centroid.
Vec2 PhysicsShapeInfo::centroidForPolygon(const Vec2* points, int count) {
    if (!points || count < 1) {
        return Vec2::ZERO;
    }
    std::vector<cpVect> verts(static_cast<size_t>(count));
    PhysicsHelper::points2cpvs(points, verts.data(), count);
    if (count < 3 || cpAreaForPoly(count, verts.data(), 0.0) == 0.0) {
        // No area (a segment, a chain along a line): the mean of the points,
        // where the library would divide by zero.
        cpVect sum = cpvzero;
        for (const cpVect& v : verts) {
            sum = cpvadd(sum, v);
        }
        return PhysicsHelper::cpv2point(cpvmult(sum, 1.0 / count));
    }
    return PhysicsHelper::cpv2point(cpCentroidForPoly(count, verts.data()));
}

// The square (0,0),(2,0),(2,2),(0,2) has centroid (1,1) and becomes (-1,-1),(1,-1),(1,1),(-1,1).
void PhysicsShapeInfo::recenterPolygon(Vec2* points, int count) {
    if (!points || count < 1) {
        return;
    }
    const Vec2 center = centroidForPolygon(points, count);
    for (int i = 0; i < count; ++i) {
        points[i] -= center;
    }
}

} // namespace kiln
