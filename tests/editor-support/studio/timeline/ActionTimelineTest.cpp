/*
 * Tests playing a timeline action on a node tree: binding timelines to tagged nodes, turning
 * stepped time into frames, stopping or looping at the end of the range, and event callbacks. It
 * also covers pausing at a frame, adding and removing timelines, cloning, callbacks that change
 * the action mid-step, drawing through the director, and how long nodes stay alive. Each fixture
 * test owns a retained root tagged 42, starts the action on it with runAction followed by
 * startWithTarget, and advances it by calling step with fixed 1/60 s deltas. A WatchedNode records
 * its own destruction, so the last test can show which objects keep which nodes alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "editor-support/studio/support/TimelineFixtures.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kiln {
namespace {

using namespace kilnstudio::timeline;
using test::frameAt;

// One frame at 60 frames per second; at time speed 1 each step here moves the play head exactly
// one frame.
constexpr float kFrame = 1.0f / 60;

// The action runs on a tree outside the running scene (its action manager
// keeps it paused), so each test steps it by hand with a fixed delta.
class ActionTimelineTest : public test::TimelineTest {
protected:
    void SetUp() override {
        root = Node::create();
        root->setTag(42);
        // Retained so that pool clears during a test cannot free the root; TearDown drops this
        // reference.
        root->retain();
    }
    void TearDown() override { root->release(); }

    ActionTimeline* run(ActionTimeline* action) {
        root->runAction(action);
        // startWithTarget binds each timeline to the node carrying its tag; as the loose action
        // further down shows, jumps before any target is set move nothing.
        action->startWithTarget(root);
        return action;
    }
    void step(ActionTimeline* action, int frames) {
        for (int i = 0; i < frames; ++i) {
            // Calls step directly rather than through the scheduler, so each call adds exactly
            // kFrame.
            action->step(kFrame);
        }
    }

    Node* root = nullptr;
};

TEST_F(ActionTimelineTest, StartBindsTimelinesToTheTaggedNodesOfTheTree) {
    Node* a = test::taggedNode(1);
    Node* b = test::taggedNode(2);
    Node* deep = test::taggedNode(3);
    Node* untagged = Node::create();
    Node* firstTwo = test::taggedNode(2);
    root->addChild(firstTwo);
    root->addChild(a);
    a->addChild(untagged);
    untagged->addChild(deep);
    root->addChild(b);  // visited after firstTwo: the last node of tag 2 wins

    ActionTimeline* action = ActionTimeline::create();
    Timeline* one = test::positionTimeline(1, {{0, 1}});
    Timeline* twoA = test::positionTimeline(2, {{0, 2}});
    Timeline* twoB = test::positionTimeline(2, {{0, 3}});
    Timeline* three = test::positionTimeline(3, {{0, 4}});
    // Tag 9 matches no node, so this timeline stays unbound.
    Timeline* orphan = test::positionTimeline(9, {{0, 5}});
    for (Timeline* t : {one, twoA, twoB, three, orphan}) {
        action->addTimeline(t);
    }
    run(action);
    // The action takes the tag of its target, root's 42.
    EXPECT_EQ(action->getTag(), 42);
    EXPECT_EQ(one->getNode(), a);
    // Both tag-2 timelines bind to b, and the binding reaches their frames as well.
    EXPECT_EQ(twoA->getNode(), b);
    EXPECT_EQ(twoB->getNode(), b);
    EXPECT_EQ(twoA->getFrames().at(0)->getNode(), b);
    // The search passes through the untagged node, so tagged nodes are found at any depth.
    EXPECT_EQ(three->getNode(), deep);
    EXPECT_EQ(orphan->getNode(), nullptr);
    EXPECT_FALSE(action->isDone());
    // reverse is not supported and gives null.
    EXPECT_EQ(action->reverse(), nullptr);

    // Frame 0 applies each timeline's only frame; both tag-2 timelines write b, the later-added
    // twoB leaving 3, while firstTwo is never touched.
    action->gotoFrameAndPause(0);
    EXPECT_FLOAT_EQ(a->getPositionX(), 1);
    EXPECT_FLOAT_EQ(b->getPositionX(), 3);
    EXPECT_FLOAT_EQ(firstTwo->getPositionX(), 0);
    EXPECT_FLOAT_EQ(deep->getPositionX(), 4);
}

TEST_F(ActionTimelineTest, EachStepTurnsElapsedTimeIntoFrames) {
    struct Case {
        const char* label;
        float speed;
        int duration;
        int steps;
        int frame;
        float x;
    };
    // The frame is steps × speed: 10 steps at speed 2 reach 20, at 0.5 reach 5. x equals the frame
    // because the timeline runs from 0 to 60 over 60 frames. Duration 0 leaves the head at 0 even
    // though the play range is 0 to 60.
    const std::vector<Case> cases = {
        {"one frame per step", 1, 60, 15, 15, 15},
        {"time speed two", 2, 60, 10, 20, 20},
        {"half speed", 0.5f, 60, 10, 5, 5},
        {"duration zero never advances", 1, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = test::taggedNode(1);
        // Clears the previous case's node so only the new tag-1 node gets bound.
        root->removeAllChildren();
        root->addChild(node);
        ActionTimeline* action = ActionTimeline::create();
        action->addTimeline(test::positionTimeline(1, {{0, 0}, {60, 60}}));
        action->setDuration(c.duration);
        action->setTimeSpeed(c.speed);
        run(action);
        action->gotoFrameAndPlay(0, 60, false);
        EXPECT_TRUE(action->isPlaying());
        step(action, c.steps);
        EXPECT_EQ(action->getCurrentFrame(), c.frame);
        EXPECT_FLOAT_EQ(node->getPositionX(), c.x);
        // Stops this case's action so the next case's is the only one on root.
        root->stopAllActions();
    }
}

TEST_F(ActionTimelineTest, TheEndOfTheRangeStopsOrLoops) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        root->removeAllChildren();
        Node* node = test::taggedNode(1);
        root->addChild(node);
        ActionTimeline* action = ActionTimeline::create();
        action->addTimeline(test::positionTimeline(1, {{0, 0}, {60, 600}}));
        action->setDuration(60);
        int ends = 0;
        // Counts calls to the last-frame callback, one per pass through the end of the range.
        action->setLastFrameCallFunc([&] { ++ends; });
        run(action);
        action->gotoFrameAndPlay(0, 60, loop);

        step(action, 59);
        EXPECT_EQ(ends, 0);
        // After 59 steps the frame is 59 and x is 59 × 600 / 60 = 590, the end not yet reached.
        EXPECT_FLOAT_EQ(node->getPositionX(), 590);
        int stepsToEnd = 59;
        // Steps one at a time until the end callback fires, capped at 70 so a callback that never
        // fires cannot hang the test; stepsToEnd then holds the length of one pass.
        while (ends == 0 && stepsToEnd < 70) {
            step(action, 1);
            ++stepsToEnd;
        }
        ASSERT_EQ(ends, 1);
        EXPECT_EQ(action->isPlaying(), loop);
        if (loop) {
            // Looping returns to frame 0 on the same step that reports the end.
            EXPECT_EQ(action->getCurrentFrame(), 0);
            EXPECT_FLOAT_EQ(node->getPositionX(), 0);
            // Another full pass fires the callback a second time.
            step(action, stepsToEnd);
            EXPECT_EQ(ends, 2);
            step(action, 30);
            EXPECT_EQ(action->getCurrentFrame(), 30);
            // Thirty more steps land on frame 30, halfway, so x is 300.
            EXPECT_FLOAT_EQ(node->getPositionX(), 300);
        } else {
            // The frame of the last step stays; further steps do nothing.
            const int last = action->getCurrentFrame();
            // Played once, the head stops at or past 60 and the node shows the last frame's 600.
            EXPECT_GE(last, 60);
            EXPECT_FLOAT_EQ(node->getPositionX(), 600);
            step(action, 10);
            EXPECT_EQ(ends, 1);
            EXPECT_EQ(action->getCurrentFrame(), last);
            // Playing again from the end position of the play time.
            action->resume();
            step(action, 1);
            // After resume, the next step fires the end callback again.
            EXPECT_EQ(ends, 2);
        }
        root->stopAllActions();
    }
}

TEST_F(ActionTimelineTest, EventFramesReachTheCallbackInOrderEveryCycle) {
    root->addChild(test::taggedNode(5));
    ActionTimeline* action = ActionTimeline::create();
    // Events at frames 0, 12 and 30 in a 40-frame looping range.
    action->addTimeline(test::eventTimeline(5, {{0, "start"}, {12, "mid"}, {30, "late"}}));
    action->setDuration(40);
    std::vector<std::string> heard;
    action->setFrameEventCallFunc([&](Frame* f) { heard.push_back(static_cast<EventFrame*>(f)->getEvent()); });
    run(action);

    action->gotoFrameAndPlay(0, 40, true);
    // gotoFrameAndPlay enters frame 0 at once, so "start" is heard before any step.
    EXPECT_EQ(heard, (std::vector<std::string>{"start"}));
    step(action, 10);
    EXPECT_EQ(heard.size(), 1u);
    step(action, 4);
    // Ten steps put the head at 10; four more pass 12 and hear "mid".
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "mid"}));
    heard.clear();
    // A long step passes frames; the rest of the cycle and the restart.
    action->step(21 * kFrame);
    // One 21-frame step from 14 reaches 35, passing 30.
    EXPECT_EQ(heard, (std::vector<std::string>{"late"}));
    heard.clear();
    step(action, 12);
    // Twelve more steps from 35 pass 40 and wrap to the start of the loop, so "start" is heard
    // again.
    EXPECT_EQ(heard, (std::vector<std::string>{"start"}));
    heard.clear();

    // Jumping from 10 straight past the last event fires the passed ones in order.
    action->gotoFrameAndPlay(0, 40, 10, false);
    heard.clear();
    action->step(25 * kFrame);
    // One 25-frame step from 10 reaches 35, so both events in between fire, in index order.
    EXPECT_EQ(heard, (std::vector<std::string>{"mid", "late"}));
}

TEST_F(ActionTimelineTest, GotoFrameAndPauseShowsTheFrameWithoutPlaying) {
    Node* node = test::taggedNode(1);
    root->addChild(node);
    ActionTimeline* action = ActionTimeline::create();
    action->addTimeline(test::positionTimeline(1, {{0, 0}, {20, 200}}));
    action->setDuration(20);
    run(action);
    action->gotoFrameAndPlay(0, 20, true);
    action->gotoFrameAndPause(10);
    // Pausing at 10 shows the tweened x = 200 × 10 / 20 = 100 and moves the start of the range to
    // 10, keeping the end at 20.
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(action->getStartFrame(), 10);
    EXPECT_EQ(action->getEndFrame(), 20);
    // While paused, steps move neither the head nor the node.
    step(action, 5);
    EXPECT_EQ(action->getCurrentFrame(), 10);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);

    // The play head moves only within the range; timelines follow at the next step.
    action->setCurrentFrame(25);
    // 25 lies past the end of the range at 20, so the head stays at 10.
    EXPECT_EQ(action->getCurrentFrame(), 10);
    action->setCurrentFrame(15);
    EXPECT_EQ(action->getCurrentFrame(), 15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    action->resume();
    action->step(1.5f * kFrame);
    // A step of 1.5 frames from 15 lands on frame 16, and the node follows to 16 × 10 = 160.
    EXPECT_EQ(action->getCurrentFrame(), 16);
    EXPECT_FLOAT_EQ(node->getPositionX(), 160);

    // Without a target, jumps move nothing.
    ActionTimeline* loose = ActionTimeline::create();
    Timeline* timeline = test::positionTimeline(1, {{0, 7}});
    loose->addTimeline(timeline);
    Node* other = Node::create();
    // setNode binds by hand, but with no startWithTarget the jump applies nothing and other stays
    // at 0.
    timeline->setNode(other);
    loose->gotoFrameAndPause(0);
    EXPECT_FLOAT_EQ(other->getPositionX(), 0);
}

TEST_F(ActionTimelineTest, TimelinesAreAddedOnceAndRemovedOnlyWhenPresent) {
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = test::positionTimeline(3, {{0, 0}});
    action->addTimeline(timeline);
    // Adding the same timeline twice keeps one entry.
    action->addTimeline(timeline);
    EXPECT_EQ(action->getTimelines().size(), 1);
    // Adding also points the timeline back at the action.
    EXPECT_EQ(timeline->getActionTimeline(), action);

    Timeline* stranger = test::positionTimeline(3, {{0, 0}});
    action->removeTimeline(stranger);
    action->removeTimeline(nullptr);
    // Removing a timeline never added, or null, leaves the list as it was.
    EXPECT_EQ(action->getTimelines().size(), 1);

    // Retained so it outlives its removal long enough to check the back pointer was cleared.
    timeline->retain();
    action->removeTimeline(timeline);
    EXPECT_TRUE(action->getTimelines().empty());
    EXPECT_EQ(timeline->getActionTimeline(), nullptr);
    timeline->release();
}

TEST_F(ActionTimelineTest, ClonesPlayIndependently) {
    ActionTimeline* action = ActionTimeline::create();
    action->addTimeline(test::positionTimeline(2, {{0, 0}, {30, 300}}));
    action->addTimeline(test::positionTimeline(1, {{0, 0}, {30, 30}}));
    action->setDuration(30);
    action->setTimeSpeed(2);
    action->setLastFrameCallFunc([] {});
    Node* mine = test::taggedNode(2);
    root->addChild(mine);
    run(action);
    // The original plays from frame 5 at time speed 2; the clone below starts stopped at frame 0
    // with duration and speed copied.
    action->gotoFrameAndPlay(5, 30, true);

    ActionTimeline* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 30);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 2);
    EXPECT_FALSE(copy->isPlaying());
    EXPECT_EQ(copy->getStartFrame(), 0);
    ASSERT_EQ(copy->getTimelines().size(), 2);
    // Group by group in ascending tag order.
    EXPECT_EQ(copy->getTimelines().at(0)->getActionTag(), 1);
    EXPECT_EQ(copy->getTimelines().at(1)->getActionTag(), 2);
    // The copies are new objects; the original's tag-1 timeline is the one it added second.
    EXPECT_NE(copy->getTimelines().at(0), action->getTimelines().at(1));

    copy->setTimeSpeed(1);
    // Changing the copy's speed leaves the original's at 2.
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 2);

    // Each drives its own tree.
    Node* otherRoot = Node::create();
    Node* theirs = test::taggedNode(2);
    otherRoot->addChild(theirs);
    otherRoot->runAction(copy);
    copy->startWithTarget(otherRoot);
    action->gotoFrameAndPause(10);
    copy->gotoFrameAndPause(20);
    EXPECT_FLOAT_EQ(mine->getPositionX(), 100);
    // Pausing the original at 10 puts mine at 300 × 10 / 30 = 100; the copy at 20 puts theirs at
    // 200, each on its own tree.
    EXPECT_FLOAT_EQ(theirs->getPositionX(), 200);
    otherRoot->stopAllActions();
}

// Callbacks that stop the action or drop timelines while it steps.
TEST_F(ActionTimelineTest, CallbacksMayStopTheActionOrDropTimelines) {
    root->addChild(test::taggedNode(1));
    ActionTimeline* action = ActionTimeline::create();
    Timeline* events = test::eventTimeline(1, {{0, "a"}, {5, "b"}});
    Timeline* moves = test::positionTimeline(1, {{0, 0}, {10, 10}});
    action->addTimeline(events);
    action->addTimeline(moves);
    action->setDuration(10);
    // Hearing "b" removes the event timeline while the action is stepping; stepping has to go on
    // with the remaining timeline.
    action->setFrameEventCallFunc([&](Frame* f) {
        if (static_cast<EventFrame*>(f)->getEvent() == "b") {
            action->removeTimeline(events);
        }
    });
    // Stopping every action on root from inside the end callback ends play.
    action->setLastFrameCallFunc([&] { root->stopAllActions(); });
    run(action);
    action->gotoFrameAndPlay(0, 10, false);
    // Six steps pass frame 5, so the removal has happened by now.
    step(action, 6);
    EXPECT_EQ(action->getTimelines().size(), 1);
    EXPECT_EQ(events->getActionTimeline(), nullptr);
    int steps = 0;
    // Steps until play stops, capped at 20; the end at frame 10 is a few steps past frame 6, so it
    // stops within six.
    while (action->isPlaying() && steps++ < 20) {
        action->step(kFrame);
    }
    EXPECT_FALSE(action->isPlaying());
    EXPECT_LE(steps, 6);
}

// Through the director: a sprite in the running scene changes colour,
// visibility and image as the frames pass, seen in the drawn pixels.
TEST_F(ActionTimelineTest, APlayingSceneShowsTheFramesInPixels) {
    const std::string white = folder.file("white.png");
    test::writePng(white, 8, 8, [](int, int) { return Color4B(255, 255, 255, 255); });
    const std::string green = folder.file("green.png");
    test::writePng(green, 8, 8, [](int, int) { return Color4B(0, 255, 0, 255); });
    Sprite* sheet = Sprite::create(green);
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(sheet->getTexture(), Rect(0, 0, 8, 8)),
                                                    "leaf.png");

    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    // The first frame has no time to advance the scheduler with.
    sceneEnv.env().step(kFrame);
    Node* holder = Node::create();
    scene->addChild(holder);
    Sprite* sprite = Sprite::create(white);
    sprite->setScale(4);
    sprite->setPosition(Vec2(100, 100));
    // ActionTimelineData with tag 1 gives the sprite its action tag, so the tag-1 timelines below
    // bind to it.
    sprite->setUserObject(ActionTimelineData::create(1));
    holder->addChild(sprite);

    ActionTimeline* action = ActionTimeline::create();
    auto* colours = Timeline::create();
    colours->setActionTag(1);
    // Untweened colour frames: the tint jumps from red to blue at frame 10 instead of blending.
    colours->addFrame(frameAt<ColorFrame>(0, [](ColorFrame* f) { f->setColor(Color3B(255, 0, 0)); }, false));
    colours->addFrame(frameAt<ColorFrame>(10, [](ColorFrame* f) { f->setColor(Color3B(0, 0, 255)); }, false));
    auto* shown = Timeline::create();
    shown->setActionTag(1);
    shown->addFrame(frameAt<VisibleFrame>(0, [](VisibleFrame*) {}));
    // The second visible frame hides the sprite from frame 20 on.
    shown->addFrame(frameAt<VisibleFrame>(20, [](VisibleFrame* f) { f->setVisible(false); }));
    auto* images = Timeline::create();
    images->setActionTag(1);
    images->addFrame(frameAt<TextureFrame>(0, [&](TextureFrame* f) { f->setTextureName(white); }));
    // At frame 30 the image switches to the cached "leaf.png" sprite frame.
    images->addFrame(frameAt<TextureFrame>(30, [](TextureFrame* f) { f->setTextureName("leaf.png"); }));
    auto* moves = Timeline::create();
    moves->setActionTag(1);
    // x holds at 100 until frame 30, then tweens to 200 at 40, so frame 35 gives 150.
    for (const auto& [index, x] : std::vector<std::pair<unsigned, float>>{{0, 100}, {30, 100}, {40, 200}}) {
        moves->addFrame(frameAt<PositionFrame>(index, [&](PositionFrame* f) { f->setPosition(Vec2(x, 100)); }));
    }
    for (Timeline* t : {colours, shown, images, moves}) {
        action->addTimeline(t);
    }
    action->setDuration(40);
    // The holder sits in the running scene, so stepping the environment advances this action with
    // no startWithTarget or step calls.
    holder->runAction(action);
    action->gotoFrameAndPlay(0, 40, false);

    struct Check {
        int frame;
        int x;
        Color4B colour;
        bool visible;
    };
    // At frame 25 the sprite is hidden, so no colour is expected; the check only rules out the two
    // tint colours.
    const std::vector<Check> checks = {
        {1, 100, Color4B(255, 0, 0, 255), true},
        {12, 100, Color4B(0, 0, 255, 255), true},
        {25, 100, Color4B(), false},
        {35, 150, Color4B(0, 0, 255, 255), false},
    };
    // Counts environment steps taken; each check steps forward to its own frame.
    int frame = 0;
    for (const Check& c : checks) {
        SCOPED_TRACE(c.frame);
        while (frame < c.frame) {
            sceneEnv.env().step(kFrame);
            ++frame;
        }
        EXPECT_EQ(sprite->isVisible(), c.visible);
        EXPECT_FLOAT_EQ(sprite->getPositionX(), float(c.x));
        if (c.visible) {
            EXPECT_TRUE(test::pixelIs(c.x, 100, c.colour));
        } else {
            EXPECT_FALSE(test::pixelIs(c.x, 100, Color4B(0, 0, 255, 255)));
            EXPECT_FALSE(test::pixelIs(c.x, 100, Color4B(255, 0, 0, 255)));
        }
    }
    // Shown again: the leaf sprite frame entered at frame 30 (the blue tint of
    // the last colour frame is lifted first: green times blue is black).
    sprite->setVisible(true);
    sprite->setColor(Color3B(255, 255, 255));
    sceneEnv.env().step(kFrame);
    EXPECT_TRUE(test::pixelIs(int(sprite->getPositionX()), 100, Color4B(0, 255, 0, 255)));
}

} // namespace
} // namespace kiln

namespace kiln {
namespace {

using namespace kilnstudio::timeline;

// A node that says when it is destroyed.
class WatchedNode : public Node {
public:
    // Calls init itself because it is built with new rather than a create function; the flag it
    // points to must outlive the node.
    explicit WatchedNode(bool* gone) : _gone(gone) { init(); }
    // Sets the flag when the last reference goes.
    ~WatchedNode() override { *_gone = true; }

private:
    bool* _gone;
};

// A tree dropped while its action lives on: the action holds its target and
// the timelines' frames their nodes, so stepping and getTarget reach live
// nodes (the sanitizer build checks), and the nodes go with the action.
TEST_F(ActionTimelineTest, NodesLiveAsLongAsTheTimelinesThatMoveThem) {
    bool treeGone = false;
    bool childGone = false;
    auto* tree = new WatchedNode(&treeGone);
    auto* child = new WatchedNode(&childGone);
    child->setUserObject(ActionTimelineData::create(1));
    tree->addChild(child);
    // Drops the creation reference, leaving the tree's child list as the child's only holder so
    // far.
    child->release();

    ActionTimeline* action = ActionTimeline::create();
    // Retained so the action outlives the pool clears below.
    action->retain();
    Timeline* moves = test::positionTimeline(1, {{0, 0}, {10, 100}});
    action->addTimeline(moves);
    action->addTimeline(test::eventTimeline(1, {{2, "a"}, {8, "b"}}));
    action->setDuration(10);
    std::vector<std::string> events;
    action->setFrameEventCallFunc(
        [&](Frame* frame) { events.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    tree->runAction(action);
    action->startWithTarget(tree);
    action->gotoFrameAndPlay(0, 10, true);

    // The tree's last holder lets go, with cleanup: only the action keeps
    // the root, only the timelines keep the child.
    tree->cleanup();
    tree->removeAllChildren();
    tree->release();
    // Clearing the pool frees autoreleased objects now; both nodes survive, held by the action and
    // its timelines.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_FALSE(treeGone);
    ASSERT_FALSE(childGone);
    EXPECT_EQ(action->getTarget(), tree);
    step(action, 5);
    EXPECT_EQ(moves->getNode(), child);
    // Five steps into a 10-frame tween to 100 put the child at 50.
    EXPECT_NEAR(child->getPositionX(), 50, 0.01);
    // Twenty more steps go round the looping range twice, passing the events at 2 and 8 each
    // round.
    step(action, 20);
    // Round after round, in frame order.
    ASSERT_GE(events.size(), 4u);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i], i % 2 == 0 ? "a" : "b") << i;
    }

    // Stopping lets the target go; rebinding lets the old node go; the
    // action's end lets its nodes go.
    action->stop();
    // stop lets go of the target, and with it the last hold on the tree.
    EXPECT_TRUE(treeGone);
    EXPECT_EQ(action->getTarget(), nullptr);
    bool otherGone = false;
    auto* other = new WatchedNode(&otherGone);
    for (Timeline* timeline : action->getTimelines()) {
        timeline->setNode(other);
    }
    // Rebinding every timeline to other drops the child's last holders.
    EXPECT_TRUE(childGone);
    other->release();
    // After its creation reference goes, the timelines still keep other alive.
    EXPECT_FALSE(otherGone);
    action->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Releasing the action and clearing the pool frees the timelines and, with them, other.
    EXPECT_TRUE(otherGone);
}

} // namespace
} // namespace kiln
