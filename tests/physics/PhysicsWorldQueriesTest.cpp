/*
 * Tests the world's ray, point and rectangle queries against circle bodies. Each query hands every
 * match to a callback along with the world and the caller's data pointer. A false answer stops
 * only the query that received it, even when that query runs inside another query's callback. A
 * null callback is accepted and does nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PhysicsFixture.h"
#include "physics/PhysicsShape.h"

namespace kiln {
namespace {

class PhysicsWorldQueriesTest : public test::PhysicsFixture {
public:
    // Adds a circle body at the given position through the fixture and returns its first shape, so
    // tests can compare hits against it.
    PhysicsShape* circleAt(const Vec2& position, float radius = 10) {
        PhysicsBody* body = PhysicsBody::createCircle(radius);
        addBodyNode(body, position);
        return body->getFirstShape();
    }
};

TEST_F(PhysicsWorldQueriesTest, RayCastReportsFractionContactAndNormal) {
    PhysicsShape* circle = circleAt(Vec2(50, 0));
    std::vector<PhysicsRayCastInfo> hits;
    int marker = 0;
    world->rayCast(
        [&](PhysicsWorld& w, const PhysicsRayCastInfo& info, void* data) {
            EXPECT_EQ(&w, world);
            EXPECT_EQ(data, &marker);
            hits.push_back(info);
            return true;
        },
        Vec2(0, 0), Vec2(100, 0), &marker);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].shape, circle);
    // The ray runs from x 0 to 100 and the circle spans x 40 to 60, so it first touches at x 40,
    // which is 40/100 = 0.4 of the way, with the normal pointing back toward the start.
    EXPECT_NEAR(hits[0].fraction, 0.4f, 1e-5f);
    EXPECT_NEAR(hits[0].contact.x, 40, 1e-4f);
    EXPECT_NEAR(hits[0].contact.y, 0, 1e-4f);
    EXPECT_NEAR(hits[0].normal.x, -1, 1e-5f);
    EXPECT_NEAR(hits[0].normal.y, 0, 1e-5f);
    EXPECT_EQ(hits[0].start, Vec2(0, 0));
    EXPECT_EQ(hits[0].end, Vec2(100, 0));
    // The caller's pointer arrives as the callback's third argument, while the info's own data
    // field stays null.
    EXPECT_EQ(hits[0].data, nullptr);

    world->rayCast(nullptr, Vec2(0, 0), Vec2(100, 0), nullptr);  // nothing to call: nothing happens
}

TEST_F(PhysicsWorldQueriesTest, AFalseAnswerEndsOnlyThatQuery) {
    circleAt(Vec2(50, 0));
    circleAt(Vec2(150, 0));
    circleAt(Vec2(155, 0));
    auto countRay = [&](bool keepGoing) {
        int hits = 0;
        world->rayCast([&](PhysicsWorld&, const PhysicsRayCastInfo&, void*) { return ++hits, keepGoing; },
                       Vec2(0, 0), Vec2(200, 0), nullptr);
        return hits;
    };
    // The ray crosses all three circles, so an answer of false stops after 1 hit and an answer of
    // true reaches all 3.
    EXPECT_EQ(countRay(false), 1);
    EXPECT_EQ(countRay(true), 3);

    auto countPoint = [&](bool keepGoing) {
        int found = 0;
        world->queryPoint([&](PhysicsWorld&, PhysicsShape&, void*) { return ++found, keepGoing; }, Vec2(152, 0),
                          nullptr);
        return found;
    };
    // Point (152, 0) is 2 from the centre at 150 and 3 from the centre at 155, so it lies inside
    // both circles but not the one at 50.
    EXPECT_EQ(countPoint(false), 1);
    EXPECT_EQ(countPoint(true), 2);
    EXPECT_EQ(world->getShapes(Vec2(152, 0)).size(), 2);
}

TEST_F(PhysicsWorldQueriesTest, RectanglesMeetBoundingBoxesAndPointsMeetShapes) {
    PhysicsShape* circle = circleAt(Vec2(200, 200));
    std::vector<PhysicsShape*> found;
    // The corner of the circle's box, outside the circle itself.
    world->queryRect(
        [&](PhysicsWorld&, PhysicsShape& shape, void*) {
            found.push_back(&shape);
            return true;
        },
        Rect(208, 208, 3, 3), nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], circle);
    EXPECT_EQ(world->getShape(Vec2(209, 209)), nullptr);
    EXPECT_TRUE(world->getShapes(Vec2(209, 209)).empty());
    // Point (205, 200) is 5 from the centre, which is inside the circle.
    EXPECT_EQ(world->getShape(Vec2(205, 200)), circle);
    world->queryRect(nullptr, Rect(0, 0, 1000, 1000), nullptr);
    world->queryPoint(nullptr, Vec2(200, 200), nullptr);
}

TEST_F(PhysicsWorldQueriesTest, ANestedQueryRestartsTheSharedFlag) {
    circleAt(Vec2(50, 0));
    circleAt(Vec2(150, 0));
    int outer = 0;
    world->rayCast(
        [&](PhysicsWorld& w, const PhysicsRayCastInfo&, void*) {
            ++outer;
            // The inner query answers false, then the outer one answers true;
            // the outer one still receives its next hit.
            w.queryPoint([](PhysicsWorld&, PhysicsShape&, void*) { return false; }, Vec2(50, 0), nullptr);
            return true;
        },
        Vec2(0, 0), Vec2(200, 0), nullptr);
    // The ray reaches both circles, so the outer callback counts 2 hits despite the inner query
    // answering false.
    EXPECT_EQ(outer, 2);
}

} // namespace
} // namespace kiln
