/*
 * Builds the edge kinds as lists of library segments: a single segment, a closed loop (the box is
 * a four-corner loop), and an open chain. Each kind finishes as an edge, with zero area and
 * infinite mass and moment. Each rescales the same way: it multiplies every stored segment end by
 * the per-axis ratio of new to old scale, and then the base update commits the scale. Point
 * queries read the segment start points back from the glue rather than keeping their own copy.
 */
#include "physics/PhysicsShapeEdge.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "physics/chipmunk/PhysicsShapeInfo.h"

namespace kiln {

namespace {

// Every segment's end points scaled by the factors of a pending scale.
void scaleSegments(PhysicsShapeInfo& info, float fx, float fy) {
    // A non-finite or zero factor skips the rescale; for example, an old scale of 0 makes the
    // factor infinite. The base update still records the new scale afterwards.
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx == 0.0f || fy == 0.0f) {
        return;
    }
    // Each axis is scaled on its own; for example, factors 2 and 1 turn the end (3,4) into (6,4).
    for (size_t i = 0; i < info.count(); ++i) {
        const Vec2 a = info.getSegmentA(i);
        const Vec2 b = info.getSegmentB(i);
        info.setSegment(i, Vec2(a.x * fx, a.y * fy), Vec2(b.x * fx, b.y * fy));
    }
}

} // namespace

// --- segment ---------------------------------------------------------------

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b,
                                                         const PhysicsMaterial& material, float border) {
    return createAutoreleased(new (std::nothrow) PhysicsShapeEdgeSegment(),
                              [&](PhysicsShapeEdgeSegment* shape) { return shape->init(a, b, material, border); });
}

bool PhysicsShapeEdgeSegment::init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border) {
    // If the library refuses the segment, init fails before any edge mass or material is set.
    if (!PhysicsShape::init(Type::EDGE_SEGMENT) || !_info->addSegment(a, b, border)) {
        return false;
    }
    finishEdge(material);
    return true;
}

Vec2 PhysicsShapeEdgeSegment::getPointA() const { return _info->getSegmentWorldA(0); }
Vec2 PhysicsShapeEdgeSegment::getPointB() const { return _info->getSegmentWorldB(0); }

// The center is the midpoint of the local end points, not of the world points that getPointA and
// getPointB return.
Vec2 PhysicsShapeEdgeSegment::getCenter() { return _info->getSegmentA(0).getMidpoint(_info->getSegmentB(0)); }

void PhysicsShapeEdgeSegment::update(float delta) {
    if (_dirty) {
        scaleSegments(*_info, _newScaleX / _scaleX, _newScaleY / _scaleY);
    }
    PhysicsShape::update(delta);
}

// --- polygon and box ---------------------------------------------------------

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsMaterial& material, float border) {
    return createAutoreleased(new (std::nothrow) PhysicsShapeEdgePolygon(),
                              [&](PhysicsShapeEdgePolygon* shape) { return shape->init(points, count, material, border, Type::EDGE_POLYGON); });
}

bool PhysicsShapeEdgePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, float border,
                                   Type type) {
    // The modulo joins the last point back to the first, so three points give the segments 0-1,
    // 1-2 and 2-0. Two points give two segments, there and back.
    if (!points || count < 2 || !PhysicsShape::init(type)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // A refused segment fails init and leaves any segments already added in the glue.
        if (!_info->addSegment(points[i], points[(i + 1) % count], border)) {
            return false;
        }
    }
    finishEdge(material);
    return true;
}

void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const {
    // Each segment starts at one of the given points, so the start points come back in their
    // original order, one per segment. The buffer must hold getPointsCount entries.
    for (size_t i = 0; outPoints && i < _info->count(); ++i) {
        outPoints[i] = _info->getSegmentA(i);
    }
}

int PhysicsShapeEdgePolygon::getPointsCount() const { return static_cast<int>(_info->count()); }

Vec2 PhysicsShapeEdgePolygon::getCenter() {
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return PhysicsShapeInfo::centroidForPolygon(points.data(), getPointsCount());
}

void PhysicsShapeEdgePolygon::update(float delta) {
    if (_dirty) {
        scaleSegments(*_info, _newScaleX / _scaleX, _newScaleY / _scaleY);
    }
    PhysicsShape::update(delta);
}

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material, float border,
                                                 const Vec2& offset) {
    const float w = size.width / 2;
    const float h = size.height / 2;
    // The corners go counter-clockwise from the lower left and are already moved by the offset;
    // init's wrap closes the loop from the fourth corner back to the first.
    const Vec2 corners[4] = {Vec2(offset.x - w, offset.y - h), Vec2(offset.x + w, offset.y - h),
                             Vec2(offset.x + w, offset.y + h), Vec2(offset.x - w, offset.y + h)};
    return createAutoreleased(new (std::nothrow) PhysicsShapeEdgeBox(), [&](PhysicsShapeEdgeBox* shape) {
        return shape->init(corners, 4, material, border, Type::EDGE_BOX);
    });
}

// --- chain --------------------------------------------------------------------

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                     float border) {
    return createAutoreleased(new (std::nothrow) PhysicsShapeEdgeChain(),
                              [&](PhysicsShapeEdgeChain* shape) { return shape->init(points, count, material, border); });
}

bool PhysicsShapeEdgeChain::init(const Vec2* points, int count, const PhysicsMaterial& material, float border) {
    // Fewer than two points make no segment: refused rather than a shape
    // without geometry whose points could not be read.
    if (!points || count < 2 || !PhysicsShape::init(Type::EDGE_CHAIN)) {
        return false;
    }
    // count points make count-1 segments and nothing wraps, so the chain stays open.
    for (int i = 0; i + 1 < count; ++i) {
        if (!_info->addSegment(points[i], points[i + 1], border)) {
            return false;
        }
    }
    finishEdge(material);
    return true;
}

void PhysicsShapeEdgeChain::getPoints(Vec2* outPoints) const {
    if (!outPoints || _info->count() == 0) {
        return;
    }
    size_t i = 0;
    for (; i < _info->count(); ++i) {
        outPoints[i] = _info->getSegmentA(i);
    }
    // After the loop, i equals the segment count, so the end of the last segment lands in one
    // extra slot. The buffer needs getPointsCount entries, one more than there are segments.
    outPoints[i] = _info->getSegmentB(i - 1);
}

// An open chain always has one point more than it has segments.
int PhysicsShapeEdgeChain::getPointsCount() const { return static_cast<int>(_info->count()) + 1; }

Vec2 PhysicsShapeEdgeChain::getCenter() {
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return PhysicsShapeInfo::centroidForPolygon(points.data(), getPointsCount());
}

void PhysicsShapeEdgeChain::update(float delta) {
    if (_dirty) {
        scaleSegments(*_info, _newScaleX / _scaleX, _newScaleY / _scaleY);
    }
    PhysicsShape::update(delta);
}

} // namespace kiln
