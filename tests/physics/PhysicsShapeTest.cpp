/*
 * Tests for the physics shape kinds. Plain tests build each kind from a material and check its
 * kind code, area, mass, moment, offset, centre and default filter values. They also check polygon
 * point order, the point lists of the edge kinds, the rules of the density, mass and moment
 * setters, and the static helpers. Each plain test ends by clearing the current pool. The scene
 * tests use the fixture's world, addBodyNode and updates to show when scaling takes effect, how a
 * mirrored box stores its points and how collision groups filter contacts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "physics/PhysicsShapeCircle.h"
#include "physics/PhysicsShapeEdge.h"
#include "physics/PhysicsShapePolygon.h"

namespace kiln {
namespace {

// Pi to float precision, used in the expected circle values: a radius of 10 gives an area of kPi *
// 100.
constexpr float kPi = 3.14159265f;
// The first value is the density (an infinite one gives infinite mass further down), so with
// density 1 each solid shape's mass equals its area; the two 0.5 values are the restitution and
// friction checked in the loop.
const PhysicsMaterial kDensityOne(1.0f, 0.5f, 0.5f);

// One table row: a factory plus expected values. An infinite mass marks the edge kinds, whose
// moment is then infinite as well.
struct ShapeCase {
    std::string name;
    std::function<PhysicsShape*()> make;
    PhysicsShape::Type type;
    float area;
    float mass;
    float moment;
    Vec2 offset;
    Vec2 center;
};

// The seven kinds: kind code, area, mass, default moment, offset and centre.
TEST(PhysicsShapeTest, KindsGiveTheirAreasMassesMomentsAndCentres) {
    // The right triangle has legs of 3, so its area is 4.5 and its centroid is (1, 1).
    const Vec2 triangle[3] = {Vec2(0, 0), Vec2(0, 3), Vec2(3, 0)};
    const Vec2 square[4] = {Vec2(0, 0), Vec2(0, 10), Vec2(10, 10), Vec2(10, 0)};
    // Three collinear points; the chain's expected centre is their average, (10, 0).
    const Vec2 line[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)};
    const float inf = PHYSICS_INFINITY;
    // Moments are taken about the body origin. The circle gives m*r²/2 = kPi*100*100/2, and its
    // offset (3,4) adds m*25. The box gives m*(2²+4²)/12, and its offset (5,6) adds m*61. The
    // triangle gives its own term plus 4.5*|(1,1)|² = 4.5*2.
    const std::vector<ShapeCase> cases = {
        {"circle", [] { return PhysicsShapeCircle::create(10, kDensityOne); }, PhysicsShape::Type::CIRCLE,
         kPi * 100, kPi * 100, kPi * 100 * 100 / 2, Vec2(0, 0), Vec2(0, 0)},
        {"circle off centre", [] { return PhysicsShapeCircle::create(10, kDensityOne, Vec2(3, 4)); },
         PhysicsShape::Type::CIRCLE, kPi * 100, kPi * 100, kPi * 100 * (50 + 25), Vec2(3, 4), Vec2(3, 4)},
        {"box", [] { return PhysicsShapeBox::create(Size(2, 4), kDensityOne); }, PhysicsShape::Type::BOX, 8, 8,
         8 * (4 + 16) / 12.0f, Vec2(0, 0), Vec2(0, 0)},
        {"box off centre", [] { return PhysicsShapeBox::create(Size(2, 4), kDensityOne, Vec2(5, 6)); },
         PhysicsShape::Type::BOX, 8, 8, 8 * (4 + 16) / 12.0f + 8 * 61, Vec2(5, 6), Vec2(5, 6)},
        {"polygon", [&] { return PhysicsShapePolygon::create(triangle, 3, kDensityOne); },
         PhysicsShape::Type::POLYGON, 4.5f, 4.5f, 4.5f * (9 + 9) / 18.0f + 4.5f * 2, Vec2(0, 0), Vec2(1, 1)},
        {"edge segment", [] { return PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(10, 0), kDensityOne); },
         PhysicsShape::Type::EDGE_SEGMENT, 0, inf, inf, Vec2(0, 0), Vec2(5, 0)},
        {"edge box", [] { return PhysicsShapeEdgeBox::create(Size(4, 2), kDensityOne, 0, Vec2(7, 8)); },
         PhysicsShape::Type::EDGE_BOX, 0, inf, inf, Vec2(7, 8), Vec2(7, 8)},
        {"edge polygon", [&] { return PhysicsShapeEdgePolygon::create(square, 4, kDensityOne); },
         PhysicsShape::Type::EDGE_POLYGON, 0, inf, inf, Vec2(0, 0), Vec2(5, 5)},
        {"edge chain", [&] { return PhysicsShapeEdgeChain::create(line, 3, kDensityOne); },
         PhysicsShape::Type::EDGE_CHAIN, 0, inf, inf, Vec2(0, 0), Vec2(10, 0)},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsShape* shape = c.make();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->getType(), c.type);
        // The tolerance is relative, so for edges (area 0) it shrinks to zero and the comparison
        // is exact.
        EXPECT_NEAR(shape->getArea(), c.area, c.area * 1e-4f);
        // EXPECT_NEAR with infinite values would compute inf - inf = NaN and fail, so the edge
        // kinds are compared for equality instead.
        if (std::isinf(c.mass)) {
            EXPECT_EQ(shape->getMass(), PHYSICS_INFINITY);
            EXPECT_EQ(shape->getMoment(), PHYSICS_INFINITY);
        } else {
            EXPECT_NEAR(shape->getMass(), c.mass, c.mass * 1e-4f);
            // The moment gets a looser tolerance than the mass because its expected values are
            // larger.
            EXPECT_NEAR(shape->getMoment(), c.moment, c.moment * 1e-3f);
        }
        EXPECT_NEAR(shape->getOffset().x, c.offset.x, 1e-4f);
        EXPECT_NEAR(shape->getOffset().y, c.offset.y, 1e-4f);
        EXPECT_NEAR(shape->getCenter().x, c.center.x, 1e-4f);
        EXPECT_NEAR(shape->getCenter().y, c.center.y, 1e-4f);
        // By default a shape collides with everything and reports nothing.
        EXPECT_EQ(shape->getCategoryBitmask(), -1);
        // -1 has every bit set, so the shape belongs to all categories and collides with all of
        // them.
        EXPECT_EQ(shape->getCollisionBitmask(), -1);
        EXPECT_EQ(shape->getContactTestBitmask(), 0);
        EXPECT_EQ(shape->getGroup(), 0);
        EXPECT_FLOAT_EQ(shape->getRestitution(), 0.5f);
        EXPECT_FLOAT_EQ(shape->getFriction(), 0.5f);
    }
    // Clears the current pool so the shapes made above do not carry into later tests.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(PhysicsShapeTest, PolygonsKeepTheGivenPointOrderWhileTheLibraryHoldsTheHull) {
    // Clockwise, as the box builds its corners.
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(2, 4));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getSize().width, 2);
    EXPECT_EQ(box->getSize().height, 4);
    // The four corners, listed from the bottom left and going through the top corners.
    ASSERT_EQ(box->getPointsCount(), 4);
    const Vec2 corners[4] = {Vec2(-1, -2), Vec2(-1, 2), Vec2(1, 2), Vec2(1, -2)};
    Vec2 out[4];
    // Writes getPointsCount() entries into out, in the same order that getPoint(i) returns.
    box->getPoints(out);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box->getPoint(i), corners[i]);
        EXPECT_EQ(out[i], corners[i]);
    }
    // The static area is signed by the points' order (clockwise positive);
    // a shape's own area is positive in either order.
    const Vec2 ccw[4] = {Vec2(1, -2), Vec2(1, 2), Vec2(-1, 2), Vec2(-1, -2)};
    EXPECT_FLOAT_EQ(PhysicsShapePolygon::calculateArea(corners, 4), 8);
    EXPECT_FLOAT_EQ(PhysicsShapePolygon::calculateArea(ccw, 4), -8);
    // Density 1 gives mass 8 = area, even though these points run the other way.
    PhysicsShapePolygon* reversed = PhysicsShapePolygon::create(ccw, 4, PhysicsMaterial(1, 0, 0));
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getArea(), 8);
    EXPECT_FLOAT_EQ(reversed->getMass(), 8);
    // The half extents are 1 and 2: (0.5, 1.5) lies inside, while x = 1.5 is past the right side
    // at x = 1.
    EXPECT_TRUE(box->containsPoint(Vec2(0.5f, 1.5f)));
    EXPECT_FALSE(box->containsPoint(Vec2(1.5f, 0)));

    // Too few or collinear points make no polygon.
    const Vec2 collinear[3] = {Vec2(0, 0), Vec2(1, 0), Vec2(2, 0)};
    EXPECT_EQ(PhysicsShapePolygon::create(collinear, 3), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(collinear, 2), nullptr);
    // A null point array is refused even with a count of 4.
    EXPECT_EQ(PhysicsShapePolygon::create(nullptr, 4), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(PhysicsShapeTest, EdgeKindsReportTheirPoints) {
    const Vec2 triangle[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10)};
    PhysicsShapeEdgePolygon* polygon = PhysicsShapeEdgePolygon::create(triangle, 3);
    PhysicsShapeEdgeChain* chain = PhysicsShapeEdgeChain::create(triangle, 3);
    ASSERT_NE(polygon, nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(polygon->getPointsCount(), 3);
    EXPECT_EQ(chain->getPointsCount(), 3);
    Vec2 points[4];  // room for the edge box below
    polygon->getPoints(points);
    // The edge polygon keeps the points in the order given.
    EXPECT_EQ(points[2], Vec2(0, 10));
    chain->getPoints(points);
    EXPECT_EQ(points[0], Vec2(0, 0));
    EXPECT_EQ(points[2], Vec2(0, 10));

    PhysicsShapeEdgeBox* box = PhysicsShapeEdgeBox::create(Size(4, 2));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getPointsCount(), 4);
    box->getPoints(points);
    // The edge box starts at (-w/2, -h/2), which is the same first corner as the solid box.
    EXPECT_EQ(points[0], Vec2(-2, -1));

    // A chain needs two points to make a segment; fewer is refused.
    EXPECT_EQ(PhysicsShapeEdgeChain::create(triangle, 1), nullptr);
    EXPECT_EQ(PhysicsShapeEdgeChain::create(triangle, 0), nullptr);
    // The body is still created, but it holds no shape for a single point.
    EXPECT_EQ(PhysicsBody::createEdgeChain(triangle, 1)->getFirstShape(), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(PhysicsShapeTest, DensityMassAndMomentSettersFollowTheirRules) {
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(2, 4), kDensityOne);
    // The area is 8, so density 2 gives mass 16.
    box->setDensity(2);
    EXPECT_FLOAT_EQ(box->getMass(), 16);
    // A negative density is ignored, and the earlier value 2 stays.
    box->setDensity(-1);
    EXPECT_FLOAT_EQ(box->getDensity(), 2);
    box->setDensity(PHYSICS_INFINITY);
    EXPECT_EQ(box->getMass(), PHYSICS_INFINITY);
    // A negative mass is ignored, so the mass stays infinite.
    box->setMass(-3);
    EXPECT_EQ(box->getMass(), PHYSICS_INFINITY);
    // A zero moment is accepted as given.
    box->setMoment(0);
    EXPECT_EQ(box->getMoment(), 0);

    // An edge keeps its infinite mass: only the stored density changes.
    PhysicsShapeEdgeSegment* edge = PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(1, 0));
    edge->setDensity(2);
    EXPECT_FLOAT_EQ(edge->getDensity(), 2);
    EXPECT_EQ(edge->getMass(), PHYSICS_INFINITY);
    PhysicsShapeCircle* infinite = PhysicsShapeCircle::create(1, PhysicsMaterial(PHYSICS_INFINITY, 0, 0));
    EXPECT_EQ(infinite->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(infinite->getMoment(), PHYSICS_INFINITY);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(PhysicsShapeTest, StaticHelpersRecentreAndMeasure) {
    Vec2 points[3] = {Vec2(0, 0), Vec2(0, 3), Vec2(3, 0)};
    // The centroid of the right triangle with legs of 3.
    EXPECT_EQ(PhysicsShape::getPolyonCenter(points, 3), Vec2(1, 1));
    // Shifts every point so the centroid lands on (10, 0); float error is why the checks below use
    // a tolerance.
    PhysicsShape::recenterPoints(points, 3, Vec2(10, 0));
    EXPECT_NEAR(PhysicsShape::getPolyonCenter(points, 3).x, 10, 1e-5f);
    EXPECT_NEAR(PhysicsShape::getPolyonCenter(points, 3).y, 0, 1e-5f);
    EXPECT_NEAR(PhysicsShapeCircle::calculateArea(2), 4 * kPi, 1e-4f);
    // With 2 and 1, the disc term is 2*0.5 and the offset term is 2*|(0,1)|² = 2, for a total of
    // 3.
    EXPECT_NEAR(PhysicsShapeCircle::calculateMoment(2, 1, Vec2(0, 1)), 2 * 0.5f + 2 * 1, 1e-4f);
    // An infinite first argument carries through to an infinite moment.
    EXPECT_EQ(PhysicsShapeCircle::calculateMoment(PHYSICS_INFINITY, 1), PHYSICS_INFINITY);
}

// Adds the fixture's world, body nodes and stepping to the shape tests.
class PhysicsShapeSceneTest : public test::PhysicsFixture {};

TEST_F(PhysicsShapeSceneTest, ScaleWaitsForTheNextStepAndCirclesScaleUniformly) {
    PhysicsBody* body = PhysicsBody::createCircle(10);
    auto* circle = static_cast<PhysicsShapeCircle*>(body->getFirstShape());
    addBodyNode(body, Vec2(100, 300));
    // Only recorded here: the radius below is still 10 until a step runs.
    body->setScale(2);
    EXPECT_FLOAT_EQ(circle->getRadius(), 10);
    updates(1);
    EXPECT_FLOAT_EQ(circle->getRadius(), 20);
    body->setScale(2, 5);  // the first value counts
    updates(1);
    EXPECT_FLOAT_EQ(circle->getRadius(), 20);
    // Scaling back to 1 restores the original radius.
    body->setScale(1);
    updates(1);
    EXPECT_FLOAT_EQ(circle->getRadius(), 10);

    // A node's scale reaches its body's shapes, relative to the scale at attachment.
    Node* node = body->getNode();
    // The body scale is back at 1, so a node scale of 3 multiplies the radius from 10 to 30.
    node->setScale(3);
    updates(1);
    EXPECT_FLOAT_EQ(circle->getRadius(), 30);
}

TEST_F(PhysicsShapeSceneTest, MirroredBoxReversesItsPointsAndStillCollidesFromOutside) {
    PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(-200, 0), Vec2(200, 0));
    addBodyNode(floor, Vec2(480, 100));
    PhysicsBody* body = PhysicsBody::createBox(Size(20, 40));
    auto* box = static_cast<PhysicsShapeBox*>(body->getFirstShape());
    addBodyNode(body, Vec2(480, 200));
    // Flipping x alone would give the corners in the opposite order. The stored points are
    // reversed to restore the unscaled order, so the list matches the unmirrored box.
    body->setScale(-1, 1);
    updates(1);
    const Vec2 expected[4] = {Vec2(-10, -20), Vec2(-10, 20), Vec2(10, 20), Vec2(10, -20)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box->getPoint(i), expected[i]) << i;
    }
    // The reported width stays positive after the mirror.
    EXPECT_FLOAT_EQ(box->getSize().width, 20);
    // 240 steps give the box time to fall the 100 units and settle.
    updates(240);
    // Resting on the floor: the half height above its line (and its border).
    EXPECT_NEAR(body->getPosition().y, 100 + 20 + 1, 1.5f);
}

TEST_F(PhysicsShapeSceneTest, NegativeGroupsNeverMeetAndOthersOnlyStore) {
    PhysicsShapeCircle* shape = PhysicsShapeCircle::create(5);
    shape->setGroup(-1);
    // setGroup only stores the value, and the last call wins.
    shape->setGroup(2);
    EXPECT_EQ(shape->getGroup(), 2);

    // Two bodies of group -1 pass through each other; group 1 collides.
    for (int group : {-1, 1}) {
        SCOPED_TRACE(group);
        // The ground is 20 tall at y = 100, so its top is at 110 and a resting ball of radius 10
        // sits at 120.
        PhysicsBody* ground = PhysicsBody::createBox(Size(400, 20));
        ground->setDynamic(false);
        ground->setGroup(group);
        addBodyNode(ground, Vec2(480, 100));
        PhysicsBody* ball = PhysicsBody::createCircle(10);
        ball->setGroup(group);
        addBodyNode(ball, Vec2(480, 140));
        updates(120);
        if (group < 0) {
            // With group -1 the ball passes through the ground and ends well below it.
            EXPECT_LT(ball->getPosition().y, 80);
        } else {
            EXPECT_NEAR(ball->getPosition().y, 120, 1.5f);
        }
        // Empties the world so the next group starts with no bodies left over.
        world->removeAllBodies();
    }
}

} // namespace
} // namespace kiln
