/*
 * Draws a physics world's shapes and joints into one draw node attached to the world's scene.
 * `create` makes the node and adds it as a child of the scene, and the destructor removes it
 * again. `begin` and `clear` wipe the node. `drawShape` and `drawJoint` then add primitives for
 * each outline that the library glue reports.
 */
#include "physics/PhysicsDebugDraw.h"

#include <cmath>
#include <new>

#include "core/Types.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "physics/chipmunk/PhysicsJointInfo.h"
#include "physics/chipmunk/PhysicsShapeInfo.h"
#include "scene/DrawNode.h"
#include "scene/Scene.h"

namespace kiln {

namespace {

// RGBA colours: translucent red fills shapes, opaque red outlines them, blue draws joint lines and
// green marks joint points.
const Color4F kFill(1.0f, 0.0f, 0.0f, 0.3f);
const Color4F kOutline(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kLine(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F kPoint(0.0f, 1.0f, 0.0f, 1.0f);
// Circles are drawn as a 12-sided polygon.
constexpr int kCirclePoints = 12;

} // namespace

PhysicsDebugDraw* PhysicsDebugDraw::create(PhysicsWorld& world) {
    auto* draw = new (std::nothrow) PhysicsDebugDraw(world);
    if (!draw) {
        return nullptr;
    }
    // If the node cannot be made, the half-built object is deleted; its destructor sees a null
    // node and skips removal.
    draw->_drawNode = DrawNode::create();
    if (!draw->_drawNode) {
        delete draw;
        return nullptr;
    }
    // The scene holds the node as a child from now on, and the destructor detaches it.
    world.getScene().addChild(draw->_drawNode);
    return draw;
}

PhysicsDebugDraw::~PhysicsDebugDraw() {
    if (_drawNode) {
        _drawNode->removeFromParent();
    }
}

// Wipes the previous frame and always reports that drawing may go on.
bool PhysicsDebugDraw::begin() {
    _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::clear() { _drawNode->clear(); }

void PhysicsDebugDraw::drawShape(PhysicsShape& shape) {
    PhysicsShapeInfo& info = *shape.getInfo();
    PhysicsShapeInfo::Outline outline;
    // The shape's info reports one outline per library piece, and each is drawn on its own.
    for (size_t i = 0; i < info.count(); ++i) {
        info.outline(i, outline);
        switch (outline.kind) {
        case PhysicsShapeInfo::Kind::CIRCLE: {
            Vec2 points[kCirclePoints];
            for (int k = 0; k < kCirclePoints; ++k) {
                // Steps of 2π/12 (30°): for k = 3 the angle is π/2, giving the point center + (0,
                // radius).
                const float angle = static_cast<float>(k * 2.0 * M_PI / kCirclePoints);
                points[k] = outline.center + Vec2(outline.radius * std::cos(angle), outline.radius * std::sin(angle));
            }
            _drawNode->drawPolygon(points, kCirclePoints, kFill, 1.0f, kOutline);
            break;
        }
        case PhysicsShapeInfo::Kind::SEGMENT:
            // A segment with zero radius is still drawn one unit wide so that it stays visible.
            _drawNode->drawSegment(outline.a, outline.b, outline.radius == 0.0f ? 1.0f : outline.radius, kOutline);
            break;
        case PhysicsShapeInfo::Kind::POLYGON:
            _drawNode->drawPolygon(outline.points.data(), static_cast<int>(outline.points.size()), kFill, 1.0f,
                                   kOutline);
            break;
        }
    }
}

void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint) {
    PhysicsJointInfo& info = *joint.getInfo();
    PhysicsJointInfo::Outline outline;
    // The joint's info reports one outline per library constraint, so a joint made of two
    // constraints is drawn twice.
    for (size_t i = 0; i < info.getConstraints().size(); ++i) {
        info.outline(i, outline);
        switch (outline.kind) {
        // A line joint draws the link and a dot at each end.
        case PhysicsJointInfo::Outline::Kind::LINE:
            _drawNode->drawSegment(outline.a, outline.b, 1.0f, kLine);
            _drawNode->drawDot(outline.a, 2.0f, kPoint);
            _drawNode->drawDot(outline.b, 2.0f, kPoint);
            break;
        case PhysicsJointInfo::Outline::Kind::PIVOT:
            _drawNode->drawDot(outline.a, 2.0f, kPoint);
            _drawNode->drawDot(outline.b, 2.0f, kPoint);
            break;
        // A groove draws the groove from a to b and a dot at the sliding anchor c.
        case PhysicsJointInfo::Outline::Kind::GROOVE:
            _drawNode->drawSegment(outline.a, outline.b, 1.0f, kLine);
            _drawNode->drawDot(outline.c, 2.0f, kPoint);
            break;
        case PhysicsJointInfo::Outline::Kind::NONE:
            break;
        }
    }
}

} // namespace kiln
