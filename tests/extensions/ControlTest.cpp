/*
 * Tests the base control's target-action list and its touch handling. Pairs are added per event
 * bit, dispatched by sendActionsForControlEvents, removed by target, action or both, and read back
 * through invocationsFor. The tests check call order, duplicates, the references the pairs hold,
 * list changes made from inside an action, the single script event carrying the whole mask, the
 * enabled, selected and highlighted flags, and the swallowing of claimed touches. EventRecorder
 * records each call and can run a hook inside it.
 */
#include <gtest/gtest.h>

#include "ExtensionTestSupport.h"
#include "extensions/Control.h"
#include "extensions/Invocation.h"
#include "scene/EventDispatcher.h"
#include "core/EventListenerTouchOneByOne.h"
#include "scene/LayerColor.h"

namespace kiln::test {
namespace {

using extension::Control;
using ET = Control::EventType;

// A control that claims every touch inside itself, to check the listener.
class TouchControl : public Control {
public:
    // The usual create: init, then autorelease so the pool holds the new control until something
    // retains it.
    static TouchControl* create() {
        auto* c = new TouchControl();
        c->init();
        c->autorelease();
        return c;
    }
    // Claiming only touches inside the bounds decides which taps are swallowed in the last test.
    bool onTouchBegan(Touch* touch, Event*) override { return isTouchInside(touch); }
    int layouts = 0;
    // Counts layout requests so the test can see that each flag setter asks for one.
    void needsLayout() override { ++layouts; }
};

class ControlTest : public ExtensionFixture {};

TEST_F(ControlTest, SendsBitsInAscendingOrderToPairsInTheOrderAdded) {
    Control* control = Control::create();
    EventRecorder* first = EventRecorder::create();
    EventRecorder* second = EventRecorder::create();
    std::vector<std::string> calls;
    first->hook = [&](int e) { calls.push_back("first " + std::to_string(e)); };
    second->hook = [&](int e) { calls.push_back("second " + std::to_string(e)); };
    // second is added before first, so dispatch follows adding order rather than creation order.
    second->listen(control, ET::VALUE_CHANGED | ET::TOUCH_UP_INSIDE);
    first->listen(control, ET::VALUE_CHANGED | ET::TOUCH_UP_INSIDE);

    control->sendActionsForControlEvents(ET::VALUE_CHANGED | ET::TOUCH_UP_INSIDE);
    // For each bit, lowest first, every pair on that bit runs in the order added: 32 to both, then
    // 256 to both.
    EXPECT_EQ(calls, (std::vector<std::string>{"second 32", "first 32", "second 256", "first 256"}));
    EXPECT_EQ(first->senders[0], control);

    calls.clear();
    // An empty mask selects no bits, so no pair is called.
    control->sendActionsForControlEvents(static_cast<ET>(0));
    EXPECT_TRUE(calls.empty());

    // The same pair added twice is called twice.
    first->listen(control, ET::TOUCH_DOWN);
    first->listen(control, ET::TOUCH_DOWN);
    control->sendActionsForControlEvents(ET::TOUCH_DOWN);
    // calls was cleared above, so only the two TOUCH_DOWN calls appear.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 1"}));
}

TEST_F(ControlTest, RemovalMatchesTargetActionOrBoth) {
    struct Case {
        const char* name;
        bool byTarget;
        bool byAction;
        int firstLeft;   // pairs of `first` left on TOUCH_DOWN
        int secondLeft;  // pairs of `second` left on TOUCH_DOWN
    };
    // `first` has onEvent and a second action; `second` has onEvent.
    const Case cases[] = {
        {"target and action", true, true, 1, 1},
        {"target only", true, false, 0, 1},
        {"action only", false, true, 1, 0},
        {"neither: empties the list", false, false, 0, 0},
    };
    // A second member function gives first a pair with another action on the same bit, so removal
    // by target differs from removal by action.
    struct Other : EventRecorder {
        void other(Ref*, Control::EventType) {}
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Control* control = Control::create();
        auto* first = new Other();
        first->autorelease();
        EventRecorder* second = EventRecorder::create();
        // first also listens on DRAG_EXIT, the bit each case checks is left alone.
        first->listen(control, ET::TOUCH_DOWN | ET::DRAG_EXIT);
        control->addTargetWithActionForControlEvents(first, KILN_CONTROL_SELECTOR(Other::other), ET::TOUCH_DOWN);
        second->listen(control, ET::TOUCH_DOWN);

        // A null target or action matches any; with both null every pair on the bit goes, as the
        // last case shows.
        control->removeTargetWithActionForControlEvents(c.byTarget ? first : nullptr,
                                                        c.byAction ? KILN_CONTROL_SELECTOR(EventRecorder::onEvent)
                                                                   : nullptr,
                                                        ET::TOUCH_DOWN);
        int firstLeft = 0, secondLeft = 0;
        // Counts the remaining pairs by target; any pair whose target is not first is counted for
        // second.
        for (extension::Invocation* inv : control->invocationsFor(ET::TOUCH_DOWN)) {
            (inv->getTarget() == first ? firstLeft : secondLeft)++;
        }
        EXPECT_EQ(firstLeft, c.firstLeft);
        EXPECT_EQ(secondLeft, c.secondLeft);
        // Other bits are untouched.
        EXPECT_EQ(control->invocationsFor(ET::DRAG_EXIT).size(), 1);
    }
}

TEST_F(ControlTest, PairsKeepTheirTargetsAliveUntilRemovedOrCleanedUp) {
    Control* control = Control::create();
    control->retain();
    // Made without autorelease, so this test holds the first reference.
    auto* target = new EventRecorder();  // owned by this test only
    target->listen(control, ET::TOUCH_DOWN | ET::VALUE_CHANGED);
    // One reference from the test plus one from each of the two bits' pairs.
    EXPECT_EQ(target->getReferenceCount(), 3u);
    target->release();  // the pairs keep it
    control->sendActionsForControlEvents(ET::TOUCH_DOWN);
    EXPECT_EQ(target->events, std::vector<int>{1});

    control->removeTargetWithActionForControlEvents(target, nullptr, ET::TOUCH_DOWN);
    frame();  // the removed pair was autoreleased
    // Only the VALUE_CHANGED pair still holds it.
    EXPECT_EQ(target->getReferenceCount(), 1u);
    // Retained again so the target outlives the cleanup and its count can be read.
    target->retain();
    // Cleanup (removal from the tree, or the scene ending) lets go of the rest.
    control->cleanup();
    frame();
    // After cleanup and the pool drain, only the test's own reference is left.
    EXPECT_EQ(target->getReferenceCount(), 1u);
    EXPECT_TRUE(control->invocationsFor(ET::VALUE_CHANGED).empty());
    target->release();
    control->release();
}

TEST_F(ControlTest, ActionsThatChangeTheListDuringDispatchAreSafe) {
    Control* control = Control::create();
    EventRecorder* remover = EventRecorder::create();
    EventRecorder* victim = EventRecorder::create();
    EventRecorder* added = EventRecorder::create();
    remover->listen(control, ET::VALUE_CHANGED);
    victim->listen(control, ET::VALUE_CHANGED);
    // The hook changes the list while the dispatch that called it is still running.
    remover->hook = [&](int) {
        // Drops the pair after it, drops itself, and adds one.
        control->removeTargetWithActionForControlEvents(victim, nullptr, ET::VALUE_CHANGED);
        control->removeTargetWithActionForControlEvents(remover, nullptr, ET::VALUE_CHANGED);
        added->listen(control, ET::VALUE_CHANGED);
    };
    control->sendActionsForControlEvents(ET::VALUE_CHANGED);
    EXPECT_EQ(remover->events.size(), 1u);
    // The victim was removed before its turn came, so the same dispatch skips it.
    EXPECT_TRUE(victim->events.empty());
    // A pair added during a dispatch waits for the next send.
    EXPECT_TRUE(added->events.empty());
    control->sendActionsForControlEvents(ET::VALUE_CHANGED);
    EXPECT_EQ(added->events.size(), 1u);
    // The remover took itself out, so it ran only once.
    EXPECT_EQ(remover->events.size(), 1u);
}

TEST_F(ControlTest, ScriptsHearOneEventWithTheWholeMask) {
    ScopedScriptLog scripts;
    Control* control = Control::create();  // made while a Lua engine is set
    control->sendActionsForControlEvents(ET::VALUE_CHANGED | ET::TOUCH_UP_INSIDE | ET::TOUCH_DOWN);
    // All three bits arrive as one script event whose value is the whole mask, not one event per
    // bit.
    EXPECT_EQ(scripts.log->controlMasks, (std::vector<int>{1 | 32 | 256}));
    scripts.log->controlMasks.clear();
    // An empty mask sends no script event at all.
    control->sendActionsForControlEvents(static_cast<ET>(0));
    EXPECT_TRUE(scripts.log->controlMasks.empty());
}

TEST_F(ControlTest, FlagsStatesAndTheSwallowingListener) {
    TouchControl* control = TouchControl::create();
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    // Taken after create so only the setters below are counted.
    int before = control->layouts;
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::State::DISABLED);
    control->setSelected(true);
    control->setHighlighted(true);
    // Each of the three setters asked for one layout.
    EXPECT_EQ(control->layouts, before + 3);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);

    // A control above a colour layer swallows the touches it claims.
    auto* behind = LayerColor::create(Color4B(0, 0, 0, 255));
    int behindTouches = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) { ++behindTouches; return true; };
    // The colour layer gets its own listener with scene graph priority; the control is added after
    // it and so sits above it.
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, behind);
    scene->addChild(behind);
    control->ignoreAnchorPointForPosition(false);
    control->setContentSize(Size(100, 100));
    // With the anchor at the origin and not ignored, the control covers world 100..200 on both
    // axes.
    control->setAnchorPoint(Vec2::ZERO);
    control->setPosition(Vec2(100, 100));
    scene->addChild(control);
    tap(150, 150);
    // The tap at (150, 150) falls inside the control, which claims and swallows it.
    EXPECT_EQ(behindTouches, 0);
    tap(300, 300);
    // A tap outside is not claimed, so it reaches the layer.
    EXPECT_EQ(behindTouches, 1);
}

} // namespace
} // namespace kiln::test
