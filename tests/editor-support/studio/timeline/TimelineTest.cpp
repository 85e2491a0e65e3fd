/*
 * Tests how a Timeline of position or event key frames updates a node and fires events when it
 * jumps with gotoFrame or walks with stepToFrame. Each test builds a timeline with the fixture
 * helpers positionTimeline or eventTimeline, which take an action tag followed by pairs of frame
 * number and value. It then attaches a fresh Node with setNode, moves the play head, and checks
 * the node's x, the key frame in effect and the span to the next one. The event tests collect
 * fired frames through an ActionTimeline's frame-event callback. Later tests cover unsorted
 * frames, inserting and removing frames, an empty timeline, and clone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor-support/studio/support/TimelineFixtures.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scene/Node.h"

namespace kiln {
namespace {

using namespace kilnstudio::timeline;
using test::frameAt;

using TimelineTest = test::TimelineTest;

TEST_F(TimelineTest, GotoFrameFindsTheKeyFrameAndInterpolates) {
    // One jump: frame is the target, x the expected position, keyFrameIndex the frame number of
    // the key frame in effect, and span the frames until the next key frame, which is 0 at the
    // last one.
    struct Case {
        int frame;
        float x;
        int keyFrameIndex;
        int span;
    };
    // Interpolation is linear between key frames. For example, frame 19 sits 9 of the 10 frames
    // from key frame 10 (x 100) towards key frame 20 (x 300), giving 100 + 200 * 9 / 10 = 280.
    const std::vector<Case> cases = {
        {15, 200, 10, 10},  // halfway from 10 (x 100) to 20 (x 300)
        {0, 0, 0, 10},      {9, 90, 0, 10}, {10, 100, 10, 10}, {19, 280, 10, 10},
        {20, 300, 20, 0},   {99, 300, 20, 0},
        {-1, 300, 20, 0},   // negative frame numbers count as far beyond the last key frame
        {5, 50, 0, 10},     // jumping backwards works like any jump
    };
    // Key frames at 0, 10 and 20 with x 0, 100 and 300, under action tag 1.
    Timeline* timeline = test::positionTimeline(1, {{0, 0}, {10, 100}, {20, 300}});
    Node* node = Node::create();
    // The node must be attached before any move, because the frames write the position into it.
    timeline->setNode(node);
    for (const Case& c : cases) {
        // Failures are labelled with the target frame so the failing case can be identified.
        SCOPED_TRACE(c.frame);
        timeline->gotoFrame(c.frame);
        EXPECT_FLOAT_EQ(node->getPositionX(), c.x);
        EXPECT_EQ(timeline->getKeyFrameIndex(), c.keyFrameIndex);
        // At the last key frame the span is 0: there is nothing to blend towards, so x stays at
        // 300 for any later frame.
        EXPECT_EQ(timeline->getSpanLength(), c.span);
    }
}

TEST_F(TimelineTest, BeforeTheFirstKeyFrameTheFirstFrameHoldsItsValue) {
    // The first key frame is at 5, which leaves frames 0 to 4 before any key frame.
    Timeline* timeline = test::positionTimeline(1, {{5, 40}, {10, 90}});
    Node* node = Node::create();
    timeline->setNode(node);
    // The order mixes forward and backward jumps inside the region before the first key frame.
    for (int frame : {2, 0, 4}) {
        SCOPED_TRACE(frame);
        timeline->gotoFrame(frame);
        EXPECT_EQ(timeline->getCurrentKeyFrame(), timeline->getFrames().at(0));
        EXPECT_EQ(timeline->getKeyFrameIndex(), 0);
        // The span is 5 here. The reported key frame index is 0 even though that frame sits at 5.
        EXPECT_EQ(timeline->getSpanLength(), 5);
        EXPECT_FLOAT_EQ(node->getPositionX(), 40);
    }
    timeline->gotoFrame(7);
    // Frame 7 is 2 of the 5 frames from 5 (x 40) to 10 (x 90), so x = 40 + 50 * 2 / 5 = 60.
    EXPECT_FLOAT_EQ(node->getPositionX(), 60);
}

TEST_F(TimelineTest, SteppingFollowsThePlayHeadThroughEveryKeyFrame) {
    Timeline* timeline = test::positionTimeline(1, {{0, 0}, {10, 100}, {20, 300}});
    Node* node = Node::create();
    timeline->setNode(node);
    // The jump to 0 sets the starting point for the walk.
    timeline->gotoFrame(0);
    // Each pair is a step target and its expected x. For example, 12 gives 100 + 200 * 2 / 10 =
    // 140, and 25 is past the last key frame, so x holds 300.
    const std::vector<std::pair<int, float>> path = {{1, 10}, {5, 50}, {10, 100}, {12, 140}, {20, 300}, {25, 300}};
    for (const auto& [frame, x] : path) {
        SCOPED_TRACE(frame);
        timeline->stepToFrame(frame);
        EXPECT_FLOAT_EQ(node->getPositionX(), x);
    }
    // Back to the start after the end: the walk wraps to the first key frame.
    timeline->stepToFrame(3);
    // Stepping from 25 back to 3 lands inside the first span, where 3 * 10 = 30.
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
}

// Event frames fire once when reached and when passed, in frame order.
TEST_F(TimelineTest, SteppingEntersPassedEventFramesInOrder) {
    // Events reach the callback only through the ActionTimeline the timeline belongs to.
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = test::eventTimeline(1, {{0, "start"}, {12, "mid"}, {30, "late"}});
    action->addTimeline(timeline);
    timeline->setNode(Node::create());
    std::vector<std::string> heard;
    // The cast is sound because this callback only ever sees event frames from event timelines.
    action->setFrameEventCallFunc([&](Frame* f) { heard.push_back(static_cast<EventFrame*>(f)->getEvent()); });

    // jump selects gotoFrame instead of stepToFrame. expected lists the event names heard during
    // that one move, in order.
    struct Move {
        bool jump;
        int frame;
        std::vector<std::string> expected;
    };
    // A jump fires the event of the key frame in effect at its target, such as start for the jump
    // to 10. A step fires every event reached or passed, such as mid and late on the step from 15
    // to 35.
    const std::vector<Move> moves = {
        {true, 0, {"start"}}, {false, 10, {}},    {false, 14, {"mid"}}, {false, 15, {}},
        {true, 10, {"start"}}, {false, 35, {"mid", "late"}},             {false, 40, {}},
        {false, 5, {"start"}},                                          // wraps round
        {true, 31, {"late"}}, {true, 0, {"start"}},
    };
    // The list is cleared before each move, so every expectation covers that move alone.
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        heard.clear();
        if (moves[i].jump) {
            timeline->gotoFrame(moves[i].frame);
        } else {
            timeline->stepToFrame(moves[i].frame);
        }
        EXPECT_EQ(heard, moves[i].expected);
    }

    // Events that all lie after the play head's start: from before the first
    // one, stepping enters them from the first, round after round.
    Timeline* later = test::eventTimeline(1, {{2, "a"}, {8, "b"}});
    // The second timeline shares the same callback, so the same heard list collects its events.
    action->addTimeline(later);
    later->setNode(Node::create());
    // From before the first event, nothing fires. A wrapping step to 1 fires nothing, but the next
    // step to 9 enters both a and b. Landing exactly on 2 fires a.
    const std::vector<Move> laterMoves = {
        {true, 0, {}}, {false, 1, {}}, {false, 3, {"a"}}, {false, 9, {"b"}},
        {false, 1, {}}, {false, 9, {"a", "b"}}, {true, 1, {}}, {false, 2, {"a"}},
    };
    for (size_t i = 0; i < laterMoves.size(); ++i) {
        SCOPED_TRACE("later " + std::to_string(i));
        heard.clear();
        if (laterMoves[i].jump) {
            later->gotoFrame(laterMoves[i].frame);
        } else {
            later->stepToFrame(laterMoves[i].frame);
        }
        EXPECT_EQ(heard, laterMoves[i].expected);
    }
}

// Frames added out of order are put in order, with a log line, instead of
// leaving the search without a key frame.
TEST_F(TimelineTest, FramesOutOfOrderAreSortedBeforeTheSearch) {
    // The log is captured for the sort notice checked below.
    test::LogCapture log;
    // The frames are given in the order 20, 0, 10.
    Timeline* timeline = test::positionTimeline(1, {{20, 300}, {0, 0}, {10, 100}});
    Node* node = Node::create();
    timeline->setNode(node);
    timeline->gotoFrame(15);
    // The sorted search still finds key frame 10: 100 + 200 * 5 / 10 = 200.
    EXPECT_FLOAT_EQ(node->getPositionX(), 200);
    EXPECT_TRUE(log.contains("out of frame order"));
    ASSERT_EQ(timeline->getFrames().size(), 3);
    EXPECT_EQ(timeline->getFrames().at(0)->getFrameIndex(), 0u);

    // A second unsorted timeline shows that stepping alone also sorts. Frame 5 is halfway from 0
    // to 10, so x is 50.
    Timeline* stepped = test::positionTimeline(1, {{10, 100}, {0, 0}});
    stepped->setNode(node);
    stepped->stepToFrame(5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
}

TEST_F(TimelineTest, FramesJoinAndLeaveTheTimeline) {
    Timeline* timeline = test::positionTimeline(1, {{0, 0}, {20, 200}});
    // frameAt builds a PositionFrame at frame 10 and passes it to the lambda, which sets x to 50.
    auto* middle = frameAt<PositionFrame>(10, [](PositionFrame* f) { f->setX(50); });
    // Insertion at list index 1 puts the new frame between the frames at 0 and 20 and links it to
    // this timeline.
    timeline->insertFrame(middle, 1);
    EXPECT_EQ(middle->getTimeline(), timeline);
    EXPECT_EQ(timeline->getFrames().at(1), middle);
    // Index 9 is beyond the two-element list, so nothing is added.
    timeline->insertFrame(PositionFrame::create(), 9);  // past the end: ignored
    EXPECT_EQ(timeline->getFrames().size(), 3);

    Node* node = Node::create();
    timeline->setNode(node);
    // setNode also hands the node to frames that were inserted earlier.
    EXPECT_EQ(middle->getNode(), node);
    timeline->gotoFrame(15);
    // Frame 15 is between 10 (x 50) and 20 (x 200): 50 + 150 * 5 / 10 = 125.
    EXPECT_FLOAT_EQ(node->getPositionX(), 125);

    // Removing the current key frame leaves no dangling key frame.
    middle->retain();
    // The extra retain keeps the removed frame alive so its getters can still be called. The
    // release below balances it.
    timeline->removeFrame(middle);
    EXPECT_EQ(middle->getTimeline(), nullptr);
    EXPECT_EQ(timeline->getCurrentKeyFrame(), nullptr);
    middle->release();
    timeline->stepToFrame(16);
    // With only 0 (x 0) and 20 (x 200) left, frame 16 gives 200 * 16 / 20 = 160.
    EXPECT_FLOAT_EQ(node->getPositionX(), 160);
    timeline->removeFrame(middle);  // no longer there
    EXPECT_EQ(timeline->getFrames().size(), 2);

    // An empty timeline ignores both moves.
    Timeline* empty = Timeline::create();
    // A timeline with no frames ignores both kinds of move and keeps no current key frame.
    empty->gotoFrame(3);
    empty->stepToFrame(4);
    EXPECT_EQ(empty->getCurrentKeyFrame(), nullptr);
}

TEST_F(TimelineTest, CloneCopiesTagAndFramesButNoState) {
    // The timeline uses action tag 7 so the clone's tag can be checked.
    Timeline* timeline = test::positionTimeline(7, {{0, 0}, {10, 100}});
    ActionTimeline* action = ActionTimeline::create();
    action->addTimeline(timeline);
    Node* node = Node::create();
    timeline->setNode(node);
    // The jump to 5 puts x 50 on the original node. The last check confirms that the copy's moves
    // leave this value alone.
    timeline->gotoFrame(5);

    Timeline* copy = timeline->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getActionTag(), 7);
    EXPECT_EQ(copy->getNode(), nullptr);
    EXPECT_EQ(copy->getActionTimeline(), nullptr);
    EXPECT_EQ(copy->getCurrentKeyFrame(), nullptr);
    ASSERT_EQ(copy->getFrames().size(), 2);
    for (int i = 0; i < 2; ++i) {
        Frame* frame = copy->getFrames().at(i);
        // Each frame is a new object with the same frame number, owned by the copy.
        EXPECT_NE(frame, timeline->getFrames().at(i));
        EXPECT_EQ(frame->getFrameIndex(), timeline->getFrames().at(i)->getFrameIndex());
        EXPECT_EQ(frame->getTimeline(), copy);
    }
    Node* other = Node::create();
    copy->setNode(other);
    copy->gotoFrame(10);
    // The copy drives only its own node: frame 10 gives 100 there while the original node stays at
    // 50.
    EXPECT_FLOAT_EQ(other->getPositionX(), 100);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
}

} // namespace
} // namespace kiln
