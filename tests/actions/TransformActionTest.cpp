/*
 * Interval actions that move, rotate, skew, scale, jump, curve, blink, fade and tint a node are
 * tested in two ways. Some tests step the fixture's manager with time deltas; others call drive,
 * which starts an action on a node and feeds it progress values directly. Most tests also check
 * how reverse and clone behave: which actions return null, which negate or invert their change,
 * and which stay linked to their source.
 */
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/BezierBy.h"
#include "actions/BezierTo.h"
#include "actions/Blink.h"
#include "actions/FadeIn.h"
#include "actions/FadeOut.h"
#include "actions/FadeTo.h"
#include "actions/JumpBy.h"
#include "actions/JumpTo.h"
#include "actions/MoveBy.h"
#include "actions/MoveTo.h"
#include "actions/RepeatForever.h"
#include "actions/RotateBy.h"
#include "actions/RotateTo.h"
#include "actions/ScaleBy.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "actions/SkewBy.h"
#include "actions/SkewTo.h"
#include "actions/TintBy.h"
#include "actions/TintTo.h"
#include "scene/Node.h"

namespace kiln {
namespace {

class TransformActionTest : public test::ActionFixture {};

// Starts action on node and applies the given progress values directly.
void drive(ActionInterval* action, Node* node, std::initializer_list<float> progress) {
    // The start reads the node's current state, so each progress value applies relative to that
    // state. An empty list only starts the action.
    action->startWithTarget(node);
    for (float t : progress) {
        action->update(t);
    }
}

TEST_F(TransformActionTest, MovesStackWithOtherChanges) {
    Node* node = Node::create();
    manager->addAction(MoveBy::create(1, Vec2(100, 0)), node, false);
    manager->addAction(MoveBy::create(1, Vec2(0, 100)), node, false);
    // The two steps total 1.1 s, past the 1 s duration, so both moves finish and their offsets add
    // up.
    manager->update(0.1f);
    manager->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));

    // A script nudges the node halfway through a MoveTo: the nudge is kept.
    Node* other = Node::create();
    MoveTo* move = MoveTo::create(1, Vec2(100, 0));
    // The reverse is taken before the MoveTo has started.
    MoveBy* before = move->reverse();
    ASSERT_NE(before, nullptr);
    manager->addAction(move, other, false);
    manager->update(0.1f);
    manager->update(0.5f);
    other->setPosition(other->getPosition() + Vec2(0, 50));
    manager->update(0.5f);
    // The final position keeps the +50 in y, so the MoveTo changed the node by steps instead of
    // setting (100, 0) outright.
    EXPECT_EQ(other->getPosition(), Vec2(100, 50));

    // The reverse of a MoveTo: zero before any start, the last offset after.
    Node* probe = Node::create();
    // Taken before any start, the reverse holds a zero offset and leaves the probe at the origin.
    drive(before, probe, {1});
    EXPECT_EQ(probe->getPosition(), Vec2::ZERO);
    drive(move->reverse(), probe, {1});
    EXPECT_EQ(probe->getPosition(), Vec2(-100, 0));
}

TEST_F(TransformActionTest, RotationsTakeTheShortestTurnOrTheFullDelta) {
    struct Case {
        const char* label;
        std::function<ActionInterval*()> make;
        float start;
        float atStart;
        float atEnd;
    };
    const Case cases[] = {
        {"350 to 10 turns +20", [] { return RotateTo::create(1, 10); }, 350, 350, 370},
        {"370 shows 10 and stays", [] { return RotateTo::create(1, 10); }, 370, 10, 10},
        {"-190 to 0 turns -170", [] { return RotateTo::create(1, 0); }, -190, -190, -360},
        {"RotateBy 720 is not normalised", [] { return RotateBy::create(1, 720); }, 30, 30, 750},
        {"RotateBy reversed", [] { return RotateBy::create(1, 45)->reverse(); }, 0, 0, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        node->setRotation(c.start);
        ActionInterval* action = c.make();
        // Progress 0 shows the angle as read at the start. In the 370 case it is already folded to
        // 10, and the target of 10 then means no turn.
        drive(action, node, {0});
        EXPECT_FLOAT_EQ(node->getRotation(), c.atStart);
        action->update(1);
        EXPECT_FLOAT_EQ(node->getRotation(), c.atEnd);
    }

    // Different x and y angles go through the skew rotations; 3D stays 3D.
    Node* node = Node::create();
    // Different x and y targets go to the skew rotations; the plain rotation is not used.
    drive(RotateTo::create(1, 30, 60), node, {1});
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 30);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 60);
    RotateBy* spin3D = RotateBy::create(1, Vec3(10, 20, 30));
    Node* spun = Node::create();
    // The 3D reverse negates every axis: (10, 20, 30) becomes (-10, -20, -30).
    drive(spin3D->reverse(), spun, {1});
    Vec3 r = spun->getRotation3D();
    EXPECT_NEAR(r.x, -10, 1e-3);
    EXPECT_NEAR(r.z, -30, 1e-3);
    EXPECT_EQ(RotateTo::create(1, 5)->reverse(), nullptr);
}

TEST_F(TransformActionTest, SkewStartsFoldByDifferentPeriods) {
    Node* node = Node::create();
    node->setSkewX(200);
    node->setSkewY(200);
    SkewTo* skew = SkewTo::create(1, 0, 200);
    // At the start, x skew is folded by 180 and y skew by 360: 200 becomes 20 in x and stays 200
    // in y.
    drive(skew, node, {0});
    EXPECT_FLOAT_EQ(node->getSkewX(), 20);
    EXPECT_FLOAT_EQ(node->getSkewY(), 200);
    skew->update(1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 0);

    Node* other = Node::create();
    SkewBy* by = SkewBy::create(1, 10, -5);
    drive(by, other, {1});
    EXPECT_FLOAT_EQ(other->getSkewX(), 10);
    EXPECT_FLOAT_EQ(other->getSkewY(), -5);
    drive(by->reverse(), other, {1});
    EXPECT_FLOAT_EQ(other->getSkewX(), 0);
    EXPECT_FLOAT_EQ(other->getSkewY(), 0);
    EXPECT_EQ(skew->reverse(), nullptr);
}

TEST_F(TransformActionTest, ScalesByAbsoluteValuesAndFactors) {
    Node* node = Node::create();
    node->setScaleZ(5);
    // Halfway, x goes from 1 to 2 and reads 1.5. z reads 3, which is halfway between 5 and 1.
    drive(ScaleTo::create(1, 2, 3), node, {0.5f});
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 3);

    Node* other = Node::create();
    other->setScale(1.5f);
    ScaleBy* twice = ScaleBy::create(1, 2);
    drive(twice, other, {1});
    EXPECT_FLOAT_EQ(other->getScaleX(), 3);
    // The reverse of ScaleBy 2 halves both axes, bringing 3 back to 1.5.
    drive(twice->reverse(), other, {1});
    EXPECT_FLOAT_EQ(other->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(other->getScaleY(), 1.5f);
    EXPECT_EQ(ScaleTo::create(1, 2)->reverse(), nullptr);
}

TEST_F(TransformActionTest, JumpsAndCurves) {
    struct Case {
        float t;
        Vec2 expected;
    };
    // Two jumps of height 50 by (100, 0).
    const Case jumps[] = {{0.25f, Vec2(25, 50)}, {0.5f, Vec2(50, 0)}, {0.75f, Vec2(75, 50)}, {1, Vec2(100, 0)}};
    Node* node = Node::create();
    JumpBy* jump = JumpBy::create(1, Vec2(100, 0), 50, 2);
    drive(jump, node, {});
    for (const Case& c : jumps) {
        jump->update(c.t);
        EXPECT_NEAR(node->getPosition().x, c.expected.x, 1e-3) << c.t;
        EXPECT_NEAR(node->getPosition().y, c.expected.y, 1e-3) << c.t;
    }
    EXPECT_EQ(JumpBy::create(1, Vec2(1, 1), 5, -1), nullptr);

    // A JumpTo restarted by a RepeatForever lands on its end each time.
    Node* jumper = Node::create();
    // Two 1 s steps, then one more. Each restart of the JumpTo goes to x = 40 again, not 40
    // further.
    run(RepeatForever::create(JumpTo::create(1, Vec2(40, 0), 10, 1)), jumper, 2, 1.0f);
    EXPECT_NEAR(jumper->getPosition().x, 40, 1e-3);
    manager->update(1.0f);
    EXPECT_NEAR(jumper->getPosition().x, 40, 1e-3);

    // The members are the end point, then two control points. Starting at the origin, B(0.5) =
    // 0.375 * c1 + 0.375 * c2 + 0.125 * end = (50, 75).
    _ccBezierConfig config{Vec2(100, 0), Vec2(0, 100), Vec2(100, 100)};
    Node* curved = Node::create();
    BezierBy* curve = BezierBy::create(1, config);
    drive(curve, curved, {0.5f});
    EXPECT_NEAR(curved->getPosition().x, 50, 1e-3);
    EXPECT_NEAR(curved->getPosition().y, 75, 1e-3);
    curve->update(1);
    // The reverse, started at (100, 0), runs the curve backwards to the origin.
    drive(curve->reverse(), curved, {0.5f, 1});
    EXPECT_NEAR(curved->getPosition().x, 0, 1e-3);
    EXPECT_NEAR(curved->getPosition().y, 0, 1e-3);

    Node* absolute = Node::create();
    absolute->setPosition(Vec2(10, 10));
    // BezierTo ends exactly on the absolute end point, whatever position it starts from.
    drive(BezierTo::create(1, config), absolute, {1});
    EXPECT_EQ(absolute->getPosition(), Vec2(100, 0));
    EXPECT_EQ(BezierTo::create(1, config)->reverse(), nullptr);
}

TEST_F(TransformActionTest, BlinkHidesTheFirstHalfOfEverySliceAndRestores) {
    Node* node = Node::create();
    Blink* blink = Blink::create(1, 4);
    manager->addAction(blink, node, false);
    struct Step {
        float dt;
        bool visible;
    };
    // Slices of 0.25: hidden for the first 0.125 of each.
    const Step steps[] = {{0.0f, false}, {0.1f, false}, {0.1f, true}, {0.1f, false}, {0.15f, true}};
    for (const Step& s : steps) {
        manager->update(s.dt);
        EXPECT_EQ(node->isVisible(), s.visible);
    }
    // Once the blink finishes, visibility is restored and the manager drops the action.
    manager->update(1.0f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(Blink::create(1, -2), nullptr);
    EXPECT_NE(blink->reverse(), nullptr);
}

TEST_F(TransformActionTest, FadesAndLinkedReverses) {
    Node* node = Node::create();
    node->setOpacity(0);
    drive(FadeTo::create(1, 255), node, {0.5f});
    // 255 * 0.5 = 127.5, truncated to 127.
    EXPECT_EQ(node->getOpacity(), 127);

    node->setOpacity(100);
    FadeIn* in = FadeIn::create(1);
    run(in, node, 3, 1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    // The reverse of this FadeIn returns to the 100 the node had when the FadeIn started, not to
    // 0.
    run(in->reverse(), node, 3, 1.0f);
    EXPECT_EQ(node->getOpacity(), 100);

    node->setOpacity(200);
    FadeOut* out = FadeOut::create(1);
    run(Sequence::create(out, out->reverse(), static_cast<FiniteTimeAction*>(nullptr)), node, 4, 1.0f);
    EXPECT_EQ(node->getOpacity(), 200);
    // A clone has no link: it fades all the way.
    drive(in->clone()->reverse()->clone(), node, {1});
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(TransformActionTest, TintsStayWithinAChannel) {
    struct Case {
        const char* label;
        std::function<ActionInterval*()> make;
        Color3B start;
        float t;
        Color3B expected;
    };
    // Channels are clamped to 0..255. Halfway values are truncated: 255 * 0.5 = 127.5 becomes 127
    // and 10 * 0.5 becomes 5. At t = 1.5 the red channel reaches 382.5, which is clamped to 255.
    const Case cases[] = {
        {"TintBy past 255 clamps", [] { return TintBy::create(1, 100, 0, 0); }, Color3B(200, 0, 0), 1,
         Color3B(255, 0, 0)},
        {"TintBy below 0 clamps", [] { return TintBy::create(1, 0, -100, 0); }, Color3B(0, 50, 0), 1,
         Color3B(0, 0, 0)},
        {"TintBy clone keeps the signed delta", [] { return TintBy::create(1, -50, 0, 0)->clone(); },
         Color3B(100, 0, 0), 1, Color3B(50, 0, 0)},
        {"TintBy reverse negates", [] { return TintBy::create(1, 10, 20, 30)->reverse(); },
         Color3B(100, 100, 100), 1, Color3B(90, 80, 70)},
        {"TintTo truncates halfway", [] { return TintTo::create(1, 255, 0, 10); }, Color3B(0, 255, 0), 0.5f,
         Color3B(127, 127, 5)},
        {"TintTo overshoot clamps", [] { return TintTo::create(1, 255, 0, 0); }, Color3B(0, 0, 0), 1.5f,
         Color3B(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        node->setColor(c.start);
        ActionInterval* action = c.make();
        ASSERT_NE(action, nullptr);
        drive(action, node, {c.t});
        EXPECT_EQ(node->getColor(), c.expected);
    }
    EXPECT_EQ(TintTo::create(1, 1, 2, 3)->reverse(), nullptr);
}

TEST_F(TransformActionTest, ClonesRepeatTheirSourceOnAFreshNode) {
    std::vector<ActionInterval*> sources = {
        MoveBy::create(1, Vec2(3, 4)),      MoveTo::create(1, Vec2(5, 6)),
        JumpTo::create(1, Vec2(7, 8), 5, 3), RotateBy::create(1, 30),
        ScaleBy::create(1, 2, 3),           SkewBy::create(1, 5, 6),
        BezierBy::create(1, {Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)}),
    };
    for (ActionInterval* source : sources) {
        SCOPED_TRACE(typeid(*source).name());
        Node* a = Node::create();
        Node* b = Node::create();
        ActionInterval* clone = source->clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(typeid(*clone), typeid(*source));
        // Original and clone each run to the end on their own fresh node and must agree on every
        // property compared.
        drive(source, a, {1});
        drive(clone, b, {1});
        EXPECT_EQ(a->getPosition(), b->getPosition());
        EXPECT_FLOAT_EQ(a->getRotation(), b->getRotation());
        EXPECT_FLOAT_EQ(a->getScaleY(), b->getScaleY());
        EXPECT_FLOAT_EQ(a->getSkewY(), b->getSkewY());
    }
}

}  // namespace
}  // namespace kiln
