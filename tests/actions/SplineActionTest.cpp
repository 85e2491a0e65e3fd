/*
 * Tests the cardinal spline and Catmull-Rom path actions together with the PointArray that holds
 * their control points. ccCardinalSplineAt is checked at segment ends and at mid-segment weights,
 * then the actions are checked for how they split time between segments, apply positions relative
 * to the start, keep outside moves, and build independent point lists for clones and reverses. The
 * last tests cover degenerate paths and clamped PointArray reads and edits.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/CardinalSplineBy.h"
#include "actions/CardinalSplineTo.h"
#include "actions/CatmullRomBy.h"
#include "actions/CatmullRomTo.h"
#include "core/PointArray.h"

namespace kiln {
namespace {

using test::ActionFixture;

// Builds a PointArray with room for the whole list and appends each point in order.
PointArray* points(const std::vector<Vec2>& list) {
    PointArray* array = PointArray::create(static_cast<ssize_t>(list.size()));
    for (const Vec2& p : list) {
        array->addControlPoint(p);
    }
    return array;
}

// Copies the control points into a vector so two arrays can be compared with EXPECT_EQ.
std::vector<Vec2> contents(const PointArray* array) {
    std::vector<Vec2> out;
    for (ssize_t i = 0; i < array->count(); ++i) {
        out.push_back(array->getControlPointAtIndex(i));
    }
    return out;
}

Node* nodeAt(float x, float y) {
    Node* node = Node::create();
    node->setPosition(x, y);
    return node;
}

// Wrapped in do-while so the two checks act as one statement after an if.
#define EXPECT_VEC2_NEAR(actual, ex, ey)          \
    do {                                          \
        Vec2 _a = (actual);                       \
        EXPECT_NEAR(_a.x, (ex), 1e-3f) << "x";    \
        EXPECT_NEAR(_a.y, (ey), 1e-3f) << "y";    \
    } while (0)

class SplineActionTest : public ActionFixture {};

TEST_F(SplineActionTest, CardinalSplineAtPassesThroughItsInnerPoints) {
    const Vec2 p0(-40, 10), p1(0, 0), p2(100, 50), p3(130, -20);
    struct Case {
        float tension;
        float t;
        Vec2 expected;
    };
    // At t = 0 and t = 1 every tension lands exactly on p1 and p2.
    const Case cases[] = {
        {0.0f, 0.0f, p1}, {0.0f, 1.0f, p2},  {0.5f, 0.0f, p1},
        {0.5f, 1.0f, p2}, {1.0f, 0.0f, p1},  {1.0f, 1.0f, p2},
        // Tension 1 walks the straight segment between p1 and p2.
        {1.0f, 0.5f, Vec2(50, 25)},
        // Tension 0.5 at t 0.5 weighs the points -1/32, 17/32, 17/32, -1/32.
        {0.5f, 0.5f, Vec2(50.3125f, 26.875f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tension " << c.tension << " t " << c.t);
        EXPECT_VEC2_NEAR(ccCardinalSplineAt(p0, p1, p2, p3, c.tension, c.t), c.expected.x, c.expected.y);
    }
}

TEST_F(SplineActionTest, EachSegmentTakesAnEqualShareOfTheDuration) {
    // Five points, four segments of a quarter each, whatever their length.
    PointArray* path = points({{0, 0}, {10, 0}, {200, 0}, {210, 300}, {500, 500}});
    struct Case {
        float t;
        Vec2 expected;
    };
    const Case cases[] = {
        {0.0f, Vec2(0, 0)}, {0.25f, Vec2(10, 0)}, {0.5f, Vec2(200, 0)}, {0.75f, Vec2(210, 300)}, {1.0f, Vec2(500, 500)},
    };
    for (const Case& c : cases) {
        Node* node = nodeAt(0, 0);
        // A new action for each case, started and updated directly with no manager.
        auto* action = CardinalSplineTo::create(2.0f, path, 0.3f);
        action->startWithTarget(node);
        action->update(c.t);
        SCOPED_TRACE(testing::Message() << "t " << c.t);
        EXPECT_VEC2_NEAR(node->getPosition(), c.expected.x, c.expected.y);
    }
}

TEST_F(SplineActionTest, CatmullRomSteppedWithAFixedDelta) {
    Node* node = nodeAt(0, 0);
    auto* action = CatmullRomTo::create(1.0f, points({{0, 0}, {100, 0}, {100, 100}}));
    manager->addAction(action, node, false);
    // The first step reports progress 0; then 0.25, 0.5, 0.75 and 1.
    // At 0.25 and 0.75 a segment is at lt 0.5, its outer point repeated.
    const Vec2 expected[] = {{0, 0}, {50, -3.125f}, {100, 0}, {103.125f, 50}, {100, 100}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        manager->update(0.25f);
        SCOPED_TRACE(testing::Message() << "step " << i);
        EXPECT_VEC2_NEAR(node->getPosition(), expected[i].x, expected[i].y);
    }
    // After the last step the action has finished and left the manager.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(SplineActionTest, RelativeSplinesEndOffsetFromTheStartAndReverseBack) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this function pointer; the CatmullRomBy one names its
        // return type so it fits.
        CardinalSplineBy* (*make)(PointArray*);
    };
    const Case cases[] = {
        {"CardinalSplineBy", [](PointArray* p) { return CardinalSplineBy::create(1.0f, p, 0.2f); }},
        {"CatmullRomBy", [](PointArray* p) -> CardinalSplineBy* { return CatmullRomBy::create(1.0f, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = nodeAt(10, 10);
        CardinalSplineBy* forward = c.make(points({{0, 0}, {50, 0}, {50, 50}}));
        forward->startWithTarget(node);
        forward->update(0.5f);
        // The path runs relative to the start (10, 10), so halfway reaches (50, 0) + (10, 10) =
        // (60, 10).
        EXPECT_VEC2_NEAR(node->getPosition(), 60, 10);
        forward->update(1.0f);
        EXPECT_VEC2_NEAR(node->getPosition(), 60, 60);

        CardinalSplineBy* back = forward->reverse();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(typeid(*back), typeid(*forward));
        // The reverse lists the points in reverse order relative to the last one: (50,50), (50,0),
        // (0,0) become (0,0), (0,-50), (-50,-50).
        EXPECT_EQ(contents(back->getPoints()), (std::vector<Vec2>{{0, 0}, {0, -50}, {-50, -50}}));
        EXPECT_FLOAT_EQ(back->getTension(), forward->getTension());
        // Started from (60, 60), the reverse passes (60, 10) and ends back at (10, 10).
        back->startWithTarget(node);
        back->update(0.5f);
        EXPECT_VEC2_NEAR(node->getPosition(), 60, 10);
        back->update(1.0f);
        EXPECT_VEC2_NEAR(node->getPosition(), 10, 10);
    }
}

TEST_F(SplineActionTest, OutsideMovesStayAddedForTheRestOfThePath) {
    Node* node = nodeAt(0, 0);
    auto* action = CardinalSplineTo::create(1.0f, points({{0, 0}, {100, 0}, {100, 100}}), 0.0f);
    action->startWithTarget(node);
    action->update(0.5f);
    EXPECT_VEC2_NEAR(node->getPosition(), 100, 0);
    // The 20-pixel nudge is kept as an offset on every later update, so the end point becomes
    // (100, 120).
    node->setPosition(node->getPosition() + Vec2(0, 20));  // a script nudges the node
    action->update(0.75f);
    // At 0.75 the second segment is halfway, with its last point repeated.
    Vec2 onPath = ccCardinalSplineAt(Vec2(0, 0), Vec2(100, 0), Vec2(100, 100), Vec2(100, 100), 0.0f, 0.5f);
    EXPECT_VEC2_NEAR(node->getPosition(), onPath.x, onPath.y + 20);
    action->update(1.0f);
    EXPECT_VEC2_NEAR(node->getPosition(), 100, 120);

    // A new start forgets the old offset.
    node->setPosition(0, 0);
    action->startWithTarget(node);
    action->update(1.0f);
    EXPECT_VEC2_NEAR(node->getPosition(), 100, 100);
}

TEST_F(SplineActionTest, ClonesAndReversesOwnTheirPoints) {
    PointArray* path = points({{0, 0}, {10, 20}, {30, 40}});
    struct Case {
        const char* name;
        CardinalSplineTo* action;
        std::vector<Vec2> reversed;
        float tension;
    };
    const Case cases[] = {
        {"CardinalSplineTo", CardinalSplineTo::create(2.0f, path, 0.7f), {{30, 40}, {10, 20}, {0, 0}}, 0.7f},
        {"CatmullRomTo", CatmullRomTo::create(2.0f, path), {{30, 40}, {10, 20}, {0, 0}}, 0.5f},
        {"CardinalSplineBy", CardinalSplineBy::create(2.0f, path, 0.7f), {{0, 0}, {-20, -20}, {-30, -40}}, 0.7f},
        {"CatmullRomBy", CatmullRomBy::create(2.0f, path), {{0, 0}, {-20, -20}, {-30, -40}}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardinalSplineTo* copy = c.action->clone();
        CardinalSplineTo* back = c.action->reverse();
        for (CardinalSplineTo* made : {copy, back}) {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(typeid(*made), typeid(*c.action));
            // Each clone or reverse holds its own PointArray, not the source.
            EXPECT_NE(made->getPoints(), path);
            EXPECT_FLOAT_EQ(made->getDuration(), 2.0f);
            EXPECT_FLOAT_EQ(made->getTension(), c.tension);
        }
        EXPECT_EQ(contents(copy->getPoints()), contents(path));
        EXPECT_EQ(contents(back->getPoints()), c.reversed);
    }
    EXPECT_EQ(contents(path), (std::vector<Vec2>{{0, 0}, {10, 20}, {30, 40}})) << "the source is unchanged";
}

TEST_F(SplineActionTest, DegeneratePathsNeitherMoveFarNorProduceNaN) {
    Node* single = nodeAt(5, 5);
    // A one-point path takes the node straight to that point.
    auto* one = CardinalSplineTo::create(1.0f, points({{40, 30}}), 0.5f);
    run(one, single, 3, 0.5f);
    EXPECT_VEC2_NEAR(single->getPosition(), 40, 30);

    Node* untouched = nodeAt(5, 5);
    // An empty path leaves the node where it was, and its reverse has no point array.
    auto* none = CatmullRomBy::create(1.0f, PointArray::create(0));
    run(none, untouched, 3, 0.5f);
    EXPECT_VEC2_NEAR(untouched->getPosition(), 5, 5);
    EXPECT_EQ(none->reverse()->getPoints(), nullptr);
}

TEST_F(SplineActionTest, PointArrayEditsKeepOrderAndClampReads) {
    PointArray* array = points({{1, 1}, {2, 2}, {3, 3}});
    // Reads below 0 give the first point and reads past the end give the last.
    EXPECT_EQ(array->getControlPointAtIndex(-3), Vec2(1, 1));
    EXPECT_EQ(array->getControlPointAtIndex(99), Vec2(3, 3));

    array->insertControlPoint(Vec2(9, 9), 1);
    // Inserting at index count appends at the end.
    array->insertControlPoint(Vec2(8, 8), array->count());
    EXPECT_EQ(contents(array), (std::vector<Vec2>{{1, 1}, {9, 9}, {2, 2}, {3, 3}, {8, 8}}));
    array->replaceControlPoint(Vec2(7, 7), 0);
    array->removeControlPointAtIndex(2);
    EXPECT_EQ(contents(array), (std::vector<Vec2>{{7, 7}, {9, 9}, {3, 3}, {8, 8}}));

    // Out-of-range edits are refused rather than writing outside the list.
    array->replaceControlPoint(Vec2(0, 0), 4);
    array->removeControlPointAtIndex(-1);
    EXPECT_EQ(array->count(), 4);

    // The reverse and clone are copies, so replacing a point in the source afterwards changes
    // neither.
    PointArray* reversed = array->reverse();
    PointArray* cloned = array->clone();
    array->replaceControlPoint(Vec2(6, 6), 0);
    EXPECT_EQ(contents(reversed), (std::vector<Vec2>{{8, 8}, {3, 3}, {9, 9}, {7, 7}}));
    EXPECT_EQ(contents(cloned), (std::vector<Vec2>{{7, 7}, {9, 9}, {3, 3}, {8, 8}}));
    // An empty array answers every read with the zero vector.
    EXPECT_EQ(PointArray::create(0)->getControlPointAtIndex(0), Vec2::ZERO);
}

}  // namespace
}  // namespace kiln
