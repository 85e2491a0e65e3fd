/*
 * Checks the ease actions, which wrap an inner interval and pass it a reshaped progress. The table
 * test runs every ease class over a RecordingInterval, compares each forwarded progress exactly
 * with the matching tweenfunc curve, and checks the class of its reverse and that clone and
 * reverse copy the inner action. Further tests follow rate, elastic period and Bezier parameters
 * through clone and reverse, run eased moves through the manager, and check that stopping an ease
 * stops the inner action and clears both targets.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/EaseBack.h"
#include "actions/EaseBezierAction.h"
#include "actions/EaseBounce.h"
#include "actions/EaseCircleAction.h"
#include "actions/EaseCubicAction.h"
#include "actions/EaseElastic.h"
#include "actions/EaseExponential.h"
#include "actions/EaseQuadraticAction.h"
#include "actions/EaseQuarticAction.h"
#include "actions/EaseQuinticAction.h"
#include "actions/EaseRateAction.h"
#include "actions/EaseSine.h"
#include "actions/MoveBy.h"
#include "actions/MoveTo.h"
#include "actions/RotateTo.h"
#include "actions/Sequence.h"
#include "actions/TweenFunction.h"
#include "scene/Node.h"

namespace kiln {
namespace {

using test::RecordingInterval;

// Adds nothing to the shared action fixture; it only names this group of tests.
class EaseActionTest : public test::ActionFixture {};

// One table row: make wraps an inner interval in the ease under test, curve gives the progress the
// inner action must receive, and reverseType is the class the reverse must have.
struct EaseCase {
    const char* name;
    std::function<ActionEase*(ActionInterval*)> make;
    std::function<float(float)> curve;
    const std::type_info& reverseType;
};

// Builds a row for a class whose create takes only the inner action, using the stringized class
// name as the row label.
#define EASE(cls, curveExpr, rev)                                                       \
    EaseCase {                                                                          \
        #cls, [](ActionInterval* a) -> ActionEase* { return cls::create(a); },          \
            [](float t) { return curveExpr; }, typeid(rev)                              \
    }

// In and Out swap on reverse for the exponential, sine, elastic, bounce and back eases; the
// quadratic, quartic, quintic, circle and cubic eases, and every InOut, reverse to their own
// class.
TEST_F(EaseActionTest, EveryClassAppliesItsCurveAndReversesByTheTable) {
    using namespace tweenfunc;
    const EaseCase cases[] = {
        {"EaseIn", [](ActionInterval* a) -> ActionEase* { return EaseIn::create(a, 2); },
         [](float t) { return easeIn(t, 2); }, typeid(EaseIn)},
        {"EaseOut", [](ActionInterval* a) -> ActionEase* { return EaseOut::create(a, 2); },
         [](float t) { return easeOut(t, 2); }, typeid(EaseOut)},
        {"EaseInOut", [](ActionInterval* a) -> ActionEase* { return EaseInOut::create(a, 3); },
         [](float t) { return easeInOut(t, 3); }, typeid(EaseInOut)},
        EASE(EaseExponentialIn, expoEaseIn(t), EaseExponentialOut),
        EASE(EaseExponentialOut, expoEaseOut(t), EaseExponentialIn),
        EASE(EaseExponentialInOut, expoEaseInOut(t), EaseExponentialInOut),
        EASE(EaseSineIn, sineEaseIn(t), EaseSineOut),
        EASE(EaseSineOut, sineEaseOut(t), EaseSineIn),
        EASE(EaseSineInOut, sineEaseInOut(t), EaseSineInOut),
        EASE(EaseElasticIn, elasticEaseIn(t, 0.3f), EaseElasticOut),
        EASE(EaseElasticOut, elasticEaseOut(t, 0.3f), EaseElasticIn),
        EASE(EaseElasticInOut, elasticEaseInOut(t, 0.3f), EaseElasticInOut),
        EASE(EaseBounceIn, bounceEaseIn(t), EaseBounceOut),
        EASE(EaseBounceOut, bounceEaseOut(t), EaseBounceIn),
        EASE(EaseBounceInOut, bounceEaseInOut(t), EaseBounceInOut),
        EASE(EaseBackIn, backEaseIn(t), EaseBackOut),
        EASE(EaseBackOut, backEaseOut(t), EaseBackIn),
        EASE(EaseBackInOut, backEaseInOut(t), EaseBackInOut),
        EASE(EaseQuadraticActionIn, quadraticIn(t), EaseQuadraticActionIn),
        EASE(EaseQuadraticActionOut, quadraticOut(t), EaseQuadraticActionOut),
        EASE(EaseQuadraticActionInOut, quadraticInOut(t), EaseQuadraticActionInOut),
        EASE(EaseQuarticActionIn, quartEaseIn(t), EaseQuarticActionIn),
        EASE(EaseQuarticActionOut, quartEaseOut(t), EaseQuarticActionOut),
        EASE(EaseQuarticActionInOut, quartEaseInOut(t), EaseQuarticActionInOut),
        EASE(EaseQuinticActionIn, quintEaseIn(t), EaseQuinticActionIn),
        EASE(EaseQuinticActionOut, quintEaseOut(t), EaseQuinticActionOut),
        EASE(EaseQuinticActionInOut, quintEaseInOut(t), EaseQuinticActionInOut),
        EASE(EaseCircleActionIn, circEaseIn(t), EaseCircleActionIn),
        EASE(EaseCircleActionOut, circEaseOut(t), EaseCircleActionOut),
        EASE(EaseCircleActionInOut, circEaseInOut(t), EaseCircleActionInOut),
        EASE(EaseCubicActionIn, cubicEaseIn(t), EaseCubicActionIn),
        EASE(EaseCubicActionOut, cubicEaseOut(t), EaseCubicActionOut),
        EASE(EaseCubicActionInOut, cubicEaseInOut(t), EaseCubicActionInOut),
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A 2-second inner action with no journal; it only records its update values.
        auto* inner = RecordingInterval::create(2, nullptr);
        ActionEase* ease = c.make(inner);
        ASSERT_NE(ease, nullptr);
        EXPECT_FLOAT_EQ(ease->getDuration(), 2);
        EXPECT_EQ(ease->getInnerAction(), inner);
        ease->startWithTarget(Node::create());
        for (float t : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
            ease->update(t);
            // Exact equality: the ease must hand on the curve value unchanged.
            EXPECT_EQ(inner->updates.back(), c.curve(t)) << "t = " << t;
        }
        ActionEase* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), c.reverseType);
        EXPECT_NE(reversed->getInnerAction(), inner);
        ActionEase* clone = ease->clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(typeid(*clone), typeid(*ease));
        EXPECT_NE(clone->getInnerAction(), inner);
        // An inner action without reverse leaves the ease without one.
        EXPECT_EQ(c.make(RotateTo::create(1, 90))->reverse(), nullptr);
    }
}

TEST_F(EaseActionTest, ParametersTravelThroughCloneAndReverse) {
    MoveBy* move = MoveBy::create(1, Vec2(100, 0));
    EaseIn* in = EaseIn::create(move, 2);
    auto* inReversed = static_cast<EaseRateAction*>(in->reverse());
    // Reversing EaseIn inverts its rate, 2 becoming 1/2; EaseOut 4 becomes 1/4 the same way, while
    // EaseInOut keeps 3.
    EXPECT_FLOAT_EQ(inReversed->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(in->clone()->getRate(), 2);
    EXPECT_FLOAT_EQ(static_cast<EaseRateAction*>(EaseOut::create(move, 4)->reverse())->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<EaseRateAction*>(EaseInOut::create(move, 3)->reverse())->getRate(), 3);

    EaseElasticIn* elastic = EaseElasticIn::create(move);
    // Without an explicit period the elastic eases use 0.3, and reverse keeps it.
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(elastic->reverse())->getPeriod(), 0.3f);
    EXPECT_FLOAT_EQ(EaseElasticOut::create(move, 0.7f)->clone()->getPeriod(), 0.7f);

    // A period set before the start shapes the whole run.
    auto* inner = RecordingInterval::create(1, nullptr);
    EaseElasticIn* changed = EaseElasticIn::create(inner);
    changed->setPeriod(0.5f);
    changed->startWithTarget(Node::create());
    changed->update(0.6f);
    EXPECT_EQ(inner->updates.back(), tweenfunc::elasticEaseIn(0.6f, 0.5f));

    auto* bezierInner = RecordingInterval::create(1, nullptr);
    EaseBezierAction* bezier = EaseBezierAction::create(bezierInner);
    // Control points (0, 0, 1, 1) make the curve pass straight through, so progress 0.5 is
    // forwarded as 0.5.
    bezier->setBezierParamer(0, 0, 1, 1);
    bezier->startWithTarget(Node::create());
    bezier->update(0.5f);
    EXPECT_FLOAT_EQ(bezierInner->updates.back(), 0.5f);
    // The reverse must behave like an ease built with the parameters mirrored to (1, 1, 0, 0); the
    // probe action gives the values to match.
    EaseBezierAction* bezierReversed = bezier->reverse();
    ASSERT_NE(bezierReversed, nullptr);
    auto* probe = RecordingInterval::create(1, nullptr);
    EaseBezierAction* check = EaseBezierAction::create(probe);
    check->setBezierParamer(1, 1, 0, 0);
    check->startWithTarget(Node::create());
    bezierReversed->startWithTarget(Node::create());
    for (float t : {0.2f, 0.7f}) {
        check->update(t);
        bezierReversed->update(t);
        auto* reversedInner = static_cast<RecordingInterval*>(bezierReversed->getInnerAction());
        EXPECT_EQ(reversedInner->updates.back(), probe->updates.back());
    }
    // A null inner action yields no ease.
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
}

TEST_F(EaseActionTest, EasedMovesThroughTheManager) {
    Node* node = Node::create();
    manager->addAction(EaseIn::create(MoveBy::create(1, Vec2(100, 0)), 2), node, false);
    manager->update(0.1f);
    manager->update(0.5f);
    // Rate 2 at progress 0.5 gives 0.5 squared, 0.25 of the 100-unit move.
    EXPECT_NEAR(node->getPosition().x, 25, 1e-4);

    // Exponential in ends at 0.999 of the way.
    Node* shortOfIt = Node::create();
    run(EaseExponentialIn::create(MoveTo::create(1, Vec2(1000, 0))), shortOfIt, 3, 1.0f);
    EXPECT_NEAR(shortOfIt->getPosition().x, 999, 1e-2);

    // Back in goes below the start near 42 %.
    auto* inner = RecordingInterval::create(1, nullptr);
    ActionEase* back = EaseBackIn::create(inner);
    back->startWithTarget(Node::create());
    back->update(0.42f);
    EXPECT_LT(inner->updates.back(), -0.09f);

    Sequence* two = Sequence::create(MoveBy::create(1, Vec2(1, 0)), MoveBy::create(1, Vec2(1, 0)),
                                     static_cast<FiniteTimeAction*>(nullptr));
    EXPECT_FLOAT_EQ(EaseSineIn::create(two)->getDuration(), 2);
    // A zero-length inner action gives the ease a duration of FLT_EPSILON rather than 0.
    EXPECT_EQ(EaseSineIn::create(MoveBy::create(0, Vec2(1, 0)))->getDuration(), FLT_EPSILON);
}

TEST_F(EaseActionTest, StopsTheInnerActionBeforeClearingItsTarget) {
    std::vector<std::string> journal;
    auto* inner = RecordingInterval::create(1, &journal, "inner");
    EaseSineOut* ease = EaseSineOut::create(inner);
    Node* node = Node::create();
    ease->startWithTarget(node);
    EXPECT_EQ(inner->getTarget(), node);
    // Stopping the ease stops the inner action and clears both targets.
    ease->stop();
    EXPECT_EQ(journal, (std::vector<std::string>{"inner:start", "inner:stop"}));
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(ease->getTarget(), nullptr);
    // Only the ease's own elapsed time counts.
    ease->startWithTarget(node);
    // The first step, with 0, only begins timing; the 0.5 step advances the ease's own clock while
    // the inner action's elapsed time stays at 0.
    ease->step(0);
    ease->step(0.5f);
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0);
    EXPECT_FLOAT_EQ(ease->getElapsed(), 0.5f);
}

}  // namespace
}  // namespace kiln
