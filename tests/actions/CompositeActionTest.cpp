/*
 * Checks the composite actions, Sequence, Spawn, Repeat, RepeatForever, ReverseTime and
 * TargetedAction, through the fixture's action manager or by direct updates. RecordingInterval
 * parts write labelled start, update and stop events into a shared journal, so tests can assert
 * the exact order in which a composite drives its parts. Throughout, the first manager step
 * reports progress 0, so timings below count elapsed time from the second step. The last test
 * releases a very long sequence on a small-stack thread and checks that a part retained elsewhere
 * survives the release.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/CallFunc.h"
#include "actions/CallFuncN.h"
#include "actions/DelayTime.h"
#include "actions/ExtraAction.h"
#include "actions/MoveBy.h"
#include "actions/MoveTo.h"
#include "actions/Repeat.h"
#include "actions/RepeatForever.h"
#include "actions/ReverseTime.h"
#include "actions/RotateTo.h"
#include "actions/Sequence.h"
#include "actions/Show.h"
#include "actions/Spawn.h"
#include "actions/TargetedAction.h"
#include "core/AutoreleasePool.h"
#include "scene/Node.h"

namespace kiln {
namespace {

using test::RecordingInterval;

// Null terminator for the variadic create functions, typed so it binds as a FiniteTimeAction
// pointer.
FiniteTimeAction* const END = nullptr;

class CompositeActionTest : public test::ActionFixture {
protected:
    // Event log filled by RecordingInterval parts as "label:start", "label:update:0.500" or
    // "label:stop", and by callbacks as "call".
    std::vector<std::string> journal;
};

// Case two traced: the sequence lasts 1, since the callback has no duration; the steps give
// progress 0, 0.5 and 1, so a stops and the callback fires once, and the fourth step adds nothing.
// Case three: duration 2, the 1.0 step reaches progress 0.5, the split, so a ends at 1 and b
// starts at 0; the next 0.5 step gives b 0.5.
TEST_F(CompositeActionTest, SequenceStartsPartsLazilyAndCallsInstantsOnce) {
    struct Case {
        const char* label;
        float first;   // < 0: a CallFunc
        float second;  // < 0: a CallFunc
        std::vector<float> deltas;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"callback first acts with the move's update(0)", -1, 1, {0.1f},
         {"call", "b:start", "b:update:0.000"}},
        {"callback last acts once, at the end", 1, -1, {0.1f, 0.5f, 0.5f, 0.5f},
         {"a:start", "a:update:0.000", "a:update:0.500", "a:update:1.000", "a:stop", "call"}},
        {"two intervals hand over at the split", 1, 1, {0.1f, 1.0f, 0.5f},
         {"a:start", "a:update:0.000", "a:update:1.000", "a:stop", "b:start", "b:update:0.000",
          "b:update:0.500"}},
        {"two callbacks act in the first step only", -1, -1, {0.1f, 0.1f, 0.1f}, {"call", "call"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        journal.clear();
        // A negative duration picks a callback; otherwise a recording interval of that length.
        auto part = [&](float duration, const char* label) -> FiniteTimeAction* {
            if (duration < 0) {
                return CallFunc::create([this] { journal.push_back("call"); });
            }
            return RecordingInterval::create(duration, &journal, label);
        };
        Sequence* sequence = Sequence::createWithTwoActions(part(c.first, "a"), part(c.second, "b"));
        ASSERT_NE(sequence, nullptr);
        Node* node = Node::create();
        manager->addAction(sequence, node, false);
        for (float dt : c.deltas) {
            manager->update(dt);
        }
        EXPECT_EQ(journal, c.expected);
        // Clears the manager so the next case starts without the previous sequence.
        manager->removeAllActions();
    }
}

// The move lasts 1: after the 0.1 step (progress 0) and one 0.5 step the node is halfway and the
// callback has not run; the next 0.5 step ends the move, and the callback sees the final position.
TEST_F(CompositeActionTest, SequenceOfMoveToAndCallFuncNCallsOnceWithTheNode) {
    Node* node = Node::create();
    int calls = 0;
    Vec2 seen;
    Sequence* sequence = Sequence::create(
        MoveTo::create(1, Vec2(50, 0)), CallFuncN::create([&](Node* n) {
            ++calls;
            seen = n->getPosition();
        }),
        END);
    manager->addAction(sequence, node, false);
    manager->update(0.1f);
    manager->update(0.5f);
    EXPECT_EQ(calls, 0);
    manager->update(0.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, Vec2(50, 0));
    // A finished sequence is removed from its target.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(CompositeActionTest, SequenceCreatorsNestToTheLeft) {
    MoveBy* a = MoveBy::create(1, Vec2(1, 0));
    MoveBy* b = MoveBy::create(2, Vec2(2, 0));
    MoveBy* c = MoveBy::create(3, Vec2(3, 0));

    // A single action is paired with an ExtraAction so the sequence still has two parts.
    Sequence* single = Sequence::create(a, END);
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 1);
    EXPECT_EQ(typeid(*single->getSecondAction()), typeid(ExtraAction));

    // Three parts nest as ((a, b), c), so the duration is 1 + 2 + 3 = 6.
    Sequence* three = Sequence::create(a, b, c, END);
    ASSERT_NE(three, nullptr);
    EXPECT_FLOAT_EQ(three->getDuration(), 6);
    EXPECT_EQ(three->getSecondAction(), c);
    auto* inner = dynamic_cast<Sequence*>(three->getFirstAction());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getFirstAction(), a);
    EXPECT_EQ(inner->getSecondAction(), b);

    Vector<FiniteTimeAction*> list{a, b, c};
    Sequence* fromList = Sequence::create(list);
    ASSERT_NE(fromList, nullptr);
    EXPECT_FLOAT_EQ(fromList->getDuration(), 6);
    // An empty list, a bare terminator or a null second part yields no sequence.
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Sequence::create(END), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(a, nullptr), nullptr);
    // A part without reverse leaves the sequence without one.
    EXPECT_EQ(Sequence::create(a, RotateTo::create(1, 90), END)->reverse(), nullptr);
}

// The reverse plays the second part's reverse first: from (10, 20) the y move is undone over the
// first second, then the x move.
TEST_F(CompositeActionTest, ReversedSequencePlaysTheReversesBackwards) {
    Node* node = Node::create();
    Sequence* forward = Sequence::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(1, Vec2(0, 20)), END);
    Sequence* backward = forward->reverse();
    ASSERT_NE(backward, nullptr);
    node->setPosition(Vec2(10, 20));
    manager->addAction(backward, node, false);
    manager->update(0.1f);
    manager->update(1.0f);  // the first half: the y move undone
    EXPECT_NEAR(node->getPosition().x, 10, 1e-4);
    EXPECT_NEAR(node->getPosition().y, 0, 1e-4);
    manager->update(1.0f);
    EXPECT_NEAR(node->getPosition().x, 0, 1e-4);
}

// The short part is scaled into the spawn's 3 seconds: at progress 1/3 it has already reached 1,
// and later updates no longer reach it.
TEST_F(CompositeActionTest, SpawnLevelsItsPartsToTheLongerDuration) {
    auto* shortOne = RecordingInterval::create(1, &journal, "s");
    auto* longOne = RecordingInterval::create(3, &journal, "l");
    Spawn* spawn = Spawn::createWithTwoActions(shortOne, longOne);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3);
    spawn->startWithTarget(Node::create());
    spawn->update(1.0f / 3);
    spawn->update(0.5f);
    spawn->update(1.0f);
    EXPECT_FLOAT_EQ(shortOne->updates.back(), 1);
    EXPECT_EQ(shortOne->updates.size(), 1u);  // idle after its end
    EXPECT_FLOAT_EQ(longOne->updates[1], 0.5f);

    Spawn* reversed = spawn->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 3);
    // The padded part reverses with its delay first.
    auto* padded = dynamic_cast<Sequence*>(reversed->getFirstAction());
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(typeid(*padded->getFirstAction()), typeid(DelayTime));

    Node* node = Node::create();
    // Four one-second steps outlast both moves, so both offsets are fully applied.
    run(Spawn::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(2, Vec2(0, 10)), END), node, 4, 1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
    EXPECT_FLOAT_EQ(Spawn::create(MoveBy::create(2, Vec2(1, 0)), END)->getDuration(), 2);
}

// A count of 0 runs the callback never; other counts run it exactly that many times within the two
// steps after the first.
TEST_F(CompositeActionTest, RepeatCallsInstantActionsExactlyCountTimes) {
    struct Case {
        unsigned int count;
        int calls;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        int calls = 0;
        Node* node = Node::create();
        Repeat* repeat = Repeat::create(CallFunc::create([&] { ++calls; }), c.count);
        ASSERT_NE(repeat, nullptr);
        manager->addAction(repeat, node, false);
        manager->update(0.1f);
        EXPECT_EQ(calls, 0);  // the first step reports 0 and acts on nothing
        manager->update(0.1f);
        manager->update(0.1f);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    }
}

// Three repetitions of a 1-second move last 3; after the 0.5 step the progress is 1/6, n * t is
// 0.5, so x is 5; the five further steps bring elapsed time to 3 and x to 30.
TEST_F(CompositeActionTest, RepeatAccumulatesRelativeMoves) {
    Node* node = Node::create();
    Repeat* repeat = Repeat::create(MoveBy::create(1, Vec2(10, 0)), 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3);
    manager->addAction(repeat, node, false);
    manager->update(0.1f);
    manager->update(0.5f);  // inside the first repetition: n * t of it
    EXPECT_NEAR(node->getPosition().x, 5, 1e-4);
    for (int i = 0; i < 5; ++i) {
        manager->update(0.5f);
    }
    EXPECT_NEAR(node->getPosition().x, 30, 1e-4);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);

    // The clone moves by +30 and the reverse by -30, so only the magnitude is checked.
    for (Repeat* copy : {repeat->clone(), repeat->reverse()}) {
        ASSERT_NE(copy, nullptr);
        Node* other = Node::create();
        run(copy, other, 8, 0.5f);
        EXPECT_NEAR(std::abs(other->getPosition().x), 30, 1e-4);
    }
}

TEST_F(CompositeActionTest, RepeatEndsEveryRunAndStopsTheInnerTwiceAtItsEnd) {
    auto* inner = RecordingInterval::create(1, &journal, "i");
    run(Repeat::create(inner, 2), Node::create(), 4, 0.75f);
    // Progress 0.375 is inside the first run (n * t = 0.75); 0.75 crosses into
    // the second run, which is updated with the progress past its start in
    // units of the whole repeat (0.25).
    EXPECT_EQ(journal, (std::vector<std::string>{"i:start", "i:update:0.000", "i:update:0.750", "i:update:1.000",
                                                 "i:stop", "i:start", "i:update:0.250", "i:update:1.000",
                                                 "i:stop", "i:stop"}));
    // A count of 0 over an interval action is done at once.
    journal.clear();
    // The zero-count repeat still starts and updates its inner action once before stopping it.
    run(Repeat::create(RecordingInterval::create(1, &journal, "z"), 0), Node::create(), 2, 1.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"z:start", "z:update:0.000", "z:stop"}));
}

// The inner action lasts 1: after 0.9 of elapsed time, a 0.35 step reaches 1.25, so the run ends
// at 1, the inner restarts at 0, and the 0.25 overshoot is applied at once.
TEST_F(CompositeActionTest, RepeatForeverCarriesTheOvershootIntoTheNextRun) {
    auto* inner = RecordingInterval::create(1, &journal, "i");
    RepeatForever* forever = RepeatForever::create(inner);
    EXPECT_EQ(forever->getDuration(), 0);
    Node* node = Node::create();
    manager->addAction(forever, node, false);
    manager->update(0.1f);
    manager->update(0.9f);
    journal.clear();
    manager->update(0.35f);
    EXPECT_EQ(journal, (std::vector<std::string>{"i:update:1.000", "i:start", "i:update:0.000",
                                                 "i:update:0.250"}));
    EXPECT_FALSE(forever->isDone());
    // Removing it does not stop the inner action.
    journal.clear();
    manager->removeAction(forever);
    EXPECT_TRUE(journal.empty());

    ASSERT_NE(forever->clone(), nullptr);
    ASSERT_NE(forever->reverse(), nullptr);
    // The clone gets its own copy of the inner action.
    EXPECT_NE(forever->clone()->getInnerAction(), inner);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
}

TEST_F(CompositeActionTest, ReverseTimeAndTargetedAction) {
    Node* node = Node::create();
    MoveBy* move = MoveBy::create(1, Vec2(10, 0));
    ReverseTime* back = ReverseTime::create(move);
    // ReverseTime plays the move from its end, so the first step, at progress 0, already puts x at
    // 10.
    manager->addAction(back, node, false);
    manager->update(0.1f);
    EXPECT_NEAR(node->getPosition().x, 10, 1e-4);
    manager->update(1.0f);
    EXPECT_NEAR(node->getPosition().x, 0, 1e-4);
    // Reversing a reversed action gives back the plain action type.
    EXPECT_EQ(typeid(*back->reverse()), typeid(MoveBy));
    EXPECT_EQ(typeid(*back->clone()), typeid(ReverseTime));

    Node* owner = Node::create();
    Node* forced = Node::create();
    // The action is counted under the node it was added to, but moves only the forced target.
    TargetedAction* targeted = TargetedAction::create(forced, MoveBy::create(1, Vec2(0, 8)));
    ASSERT_NE(targeted, nullptr);
    manager->addAction(targeted, owner, false);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(owner), 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(forced), 0);
    manager->update(0.1f);
    // Pausing the owner also freezes the forced target's move.
    manager->pauseTarget(owner);
    manager->update(0.5f);
    EXPECT_EQ(forced->getPosition(), Vec2::ZERO);
    manager->resumeTarget(owner);
    manager->update(0.5f);
    // Half of the 1-second move after resuming gives y = 4 of 8.
    EXPECT_NEAR(forced->getPosition().y, 4, 1e-4);
    EXPECT_EQ(owner->getPosition(), Vec2::ZERO);
    TargetedAction* reversed = targeted->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getForcedTarget(), forced);
    EXPECT_EQ(targeted->clone()->getForcedTarget(), forced);
}


// A sequence of 100,000 actions is a chain of as many pairs; its release once
// recursed through every pair and overflowed the stack. It is released here
// on a thread with a 256 KB stack, which the old recursion overran many times.
TEST_F(CompositeActionTest, LongSequencesAreReleasedWithoutDeepRecursion) {
    // 100,000 parts of 0.001 seconds add up to about 100 seconds.
    Vector<FiniteTimeAction*> list;
    for (int i = 0; i < 100000; ++i) {
        list.pushBack(DelayTime::create(0.001f));
    }
    Sequence* sequence = Sequence::create(list);
    ASSERT_NE(sequence, nullptr);
    EXPECT_NEAR(sequence->getDuration(), 100.0f, 0.1f);
    // Retaining and then emptying both the list and the pool leaves this one reference, so the
    // release on the thread frees the whole chain.
    sequence->retain();
    list.clear();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(sequence->getReferenceCount(), 1u);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* object) -> void* {
                      // The final release runs on the small stack, which is what the test
                      // measures.
                      static_cast<Sequence*>(object)->release();
                      return nullptr;
                  },
                  sequence),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);

    // A part that someone else still holds outlives the sequence.
    DelayTime* kept = DelayTime::create(1);
    kept->retain();
    Sequence* pair = Sequence::create(DelayTime::create(1), kept, DelayTime::create(1), END);
    pair->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    pair->release();
    // Only the test's own reference remains after the sequence is released.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_FLOAT_EQ(kept->getDuration(), 1);
    kept->release();
}

}  // namespace
}  // namespace kiln
