/*
 * Tests the scroll view: a 200 x 200 window placed at (100, 100) over a container, moved by
 * simulated touches and frames. The tests check the drag threshold, axis locking, fling
 * deceleration and the damped pull past an edge, offset clamping and relocation, animated offsets,
 * pinch zoom, turning touch off mid-drag, nested scissor clipping and where added children go.
 * Watcher is set as the delegate to record scroll and zoom notices, near compares points within
 * 1e-3, and run advances a number of frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExtensionTestSupport.h"
#include "extensions/ScrollView.h"
#include "scene/LayerColor.h"

namespace kiln::test {
namespace {

using extension::ScrollView;
using Direction = ScrollView::Direction;

// Records each delegate call by name so tests can check that scrolls and zooms were reported.
class Watcher : public Ref, public extension::ScrollViewDelegate {
public:
    static Watcher* create() {
        auto* w = new Watcher();
        w->autorelease();
        return w;
    }
    void scrollViewDidScroll(ScrollView*) override { notices.push_back("scroll"); }
    void scrollViewDidZoom(ScrollView*) override { notices.push_back("zoom"); }
    std::vector<std::string> notices;
};

// A 200 x 200 window at (100, 100) onto a 400 x 400 container: offsets run
// from (-200, -200) to (0, 0).
::testing::AssertionResult near(Vec2 actual, Vec2 expected) {
    if (actual.distance(expected) < 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x
                                         << ", " << expected.y << ")";
}

class ExtScrollViewTest : public ExtensionFixture {
protected:
    ScrollView* makeView(Size content = Size(400, 400)) {
        ScrollView* view = ScrollView::create(Size(200, 200));
        view->setPosition(Vec2(100, 100));
        view->setContentSize(content);
        scene->addChild(view);
        return view;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            frame();
        }
    }
};

TEST_F(ExtScrollViewTest, DragStartsPastTheThresholdAndFollowsTheFinger) {
    ScrollView* view = makeView();
    // Starting mid-range keeps later moves away from the edges, so no damping applies.
    view->setContentOffset(Vec2(-100, -100));
    down(200, 200);
    // Dragging is set on touch down, before any movement.
    EXPECT_TRUE(view->isDragging());
    move(195, 200);  // 5 points: under 7/160 inch at 163 dpi
    EXPECT_FALSE(view->isTouchMoved());
    move(190, 200);  // past it: the first accepted step moves nothing
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(-100, -100)));
    move(170, 190);
    // From (190, 200) to (170, 190) the offset moves by the same (-20, -10).
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(-120, -110)));
    cancel(170, 190);  // a cancel neither glides nor springs back
    run(30);
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(-120, -110)));
    EXPECT_FALSE(view->isDragging());

    // One axis: the other part of the move is dropped.
    view->setDirection(Direction::HORIZONTAL);
    down(200, 200);
    move(180, 200);
    move(170, 170);
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(-130, -110)));
    cancel(170, 170);
}

TEST_F(ExtScrollViewTest, FlingDeceleratesAndSpringsBack) {
    ScrollView* view = makeView();
    Watcher* watcher = Watcher::create();
    view->setDelegate(watcher);
    EXPECT_EQ(watcher->getReferenceCount(), 2u);  // retained by the view

    down(250, 200);
    move(240, 200);
    move(230, 200);  // 10 points per step, leftwards
    up(230, 200);
    // The last step's delta is kept as the scroll distance that drives the fling.
    EXPECT_TRUE(near(view->getScrollDistance(), Vec2(-10, 0)));
    // Each frame moves by the last step's distance, 0.95 times less each time.
    std::vector<float> steps;
    float last = view->getContentOffset().x;
    // Eight frames are sampled; frames with no movement are skipped.
    for (int i = 0; i < 8; ++i) {
        frame();
        float step = last - view->getContentOffset().x;
        last = view->getContentOffset().x;
        if (step != 0) {
            steps.push_back(step);
        }
    }
    ASSERT_GE(steps.size(), 5u);
    EXPECT_NEAR(steps[0], 10, 1e-3);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i], steps[i - 1] * 0.95f, 1e-3) << "step " << i;
    }
    run(120);
    // 10 / (1 - 0.95) = 200 points in all, less what the last frames lose.
    EXPECT_LT(view->getContentOffset().x, -150);
    // The glide ends no further than the left limit of -200.
    EXPECT_GE(view->getContentOffset().x, -200);
    EXPECT_FALSE(watcher->notices.empty());

    // Pulled past the right edge: damped to 0.35 of the finger, then back.
    view->setContentOffset(Vec2(0, 0));
    down(200, 200);
    move(210, 200);
    move(230, 200);
    // The move to 210 crossed the threshold and moved nothing; 210 to 230 moves the offset from 0
    // to 20 in full because it started inside the range.
    EXPECT_NEAR(view->getContentOffset().x, 20, 1e-3);  // from inside the range: undamped
    move(250, 200);
    // Now beyond the edge, the next 20 point move counts only 0.35 of it: 20 + 7 = 27.
    EXPECT_NEAR(view->getContentOffset().x, 20 + 20 * 0.35f, 1e-3);
    up(250, 200);
    run(60);
    // After release the view springs back to the edge within 60 frames.
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(0, 0)));
}

TEST_F(ExtScrollViewTest, OffsetsAndRelocation) {
    ScrollView* view = makeView();
    view->setBounceable(false);
    // With bouncing off, the offset is clamped at once: x 50 to 0, y -500 to -200.
    view->setContentOffset(Vec2(50, -500));
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(0, -200)));
    view->setBounceable(true);
    // With bouncing on, an offset out of range is kept until relocateContainer pulls it back.
    view->setContentOffset(Vec2(50, -500));
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(50, -500)));
    view->relocateContainer(false);
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(0, -200)));

    // A container smaller than the view rests at the left and top edges.
    view->setContentSize(Size(100, 50));
    // The minimum offset is the view size less the content: (200 - 100, 200 - 50) = (100, 150).
    EXPECT_EQ(view->minContainerOffset(), Vec2(100, 150));
    view->setContentOffset(Vec2(30, 20));
    view->relocateContainer(false);
    // x goes to 0, the left edge, and y to 150, which puts the short container against the top of
    // the window.
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(0, 150)));

    // Animated offsets take 0.15 s and tell the delegate every frame.
    view->setContentSize(Size(400, 400));
    Watcher* watcher = Watcher::create();
    view->setDelegate(watcher);
    view->setContentOffset(Vec2(-100, -100), true);
    run(3);
    // Three frames are not enough to arrive.
    EXPECT_NE(view->getContentOffset(), Vec2(-100, -100));
    run(15);
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(-100, -100)));
    // At least five frames told the delegate of the move.
    EXPECT_GE(watcher->notices.size(), 5u);

    // The window shows container points 100..300 on both axes.
    auto* probe = LayerColor::create(Color4B::WHITE, 10, 10);
    probe->setPosition(Vec2(295, 150));
    EXPECT_TRUE(view->isNodeVisible(probe));
    probe->setPosition(Vec2(305, 150));
    // At 305 the 10 wide probe lies wholly past the window's right edge at 300.
    EXPECT_FALSE(view->isNodeVisible(probe));
}

TEST_F(ExtScrollViewTest, PinchZoomsAroundItsMidpointWithinTheLimits) {
    ScrollView* view = makeView();
    view->setMinScale(0.5f);
    view->setMaxScale(2);
    Watcher* watcher = Watcher::create();
    view->setDelegate(watcher);
    view->setContentOffset(Vec2(-50, -50));
    down(150, 150, 1);
    down(250, 250, 2);
    // Two fingers start a pinch rather than a drag.
    EXPECT_FALSE(view->isDragging());
    // The container point under the fingers' midpoint, checked below to stay put while zooming.
    Vec2 anchor = view->getContainer()->convertToNodeSpace(Vec2(200, 200));
    move(125, 125, 1);
    move(275, 275, 2);
    // The fingers' distance grows from 100√2 to 150√2, so the scale goes from 1 to 1.5.
    EXPECT_NEAR(view->getZoomScale(), 1.5f, 1e-3);
    Vec2 still = view->getContainer()->convertToWorldSpace(anchor);
    EXPECT_NEAR(still.x, 200, 1e-2);
    EXPECT_NEAR(still.y, 200, 1e-2);
    move(50, 50, 1);
    move(350, 350, 2);
    // Spread to 300√2, three times the start, the scale is clamped at the maximum of 2.
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    EXPECT_NE(std::find(watcher->notices.begin(), watcher->notices.end(), "zoom"), watcher->notices.end());
    // A third finger is held without effect; a fourth is refused.
    down(120, 280, 3);
    EXPECT_EQ(view->getTouches().size(), 3u);
    down(280, 120, 4);
    EXPECT_EQ(view->getTouches().size(), 3u);
    for (int id = 1; id <= 4; ++id) {
        // Lifting all four ids empties the list; the refused fourth finger is among them.
        up(200, 200, id);
    }
    EXPECT_TRUE(view->getTouches().empty());

    // A zero duration sets the scale at once.
    view->setZoomScaleInDuration(1, 0);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    view->setZoomScaleInDuration(0.5f, 0.2f);
    // Twenty frames are run for the 0.2 s zoom to finish.
    run(20);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 0.5f);
}

TEST_F(ExtScrollViewTest, DisablingTouchDuringADragForgetsIt) {
    ScrollView* view = makeView();
    view->setContentOffset(Vec2(-100, -100));
    down(200, 200);
    move(180, 200);
    move(170, 200);
    // Turning touch off mid-drag drops the touches and the drag, so the later move and release are
    // ignored.
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isDragging());
    EXPECT_TRUE(view->getTouches().empty());
    move(100, 200);
    up(100, 200);
    run(10);
    // The offset stays where the last accepted move left it: 180 crossed the threshold and 170
    // moved x by -10.
    EXPECT_TRUE(near(view->getContentOffset(), Vec2(-110, -100)));
    EXPECT_FALSE(view->isTouchEnabled());
}

TEST_F(ExtScrollViewTest, NestedViewsClipToTheOverlapAndRestoreTheOuterScissor) {
    // A black layer behind makes clipped areas read as black.
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)), -1);
    ScrollView* outer = makeView();
    outer->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 400, 400));
    ScrollView* inner = ScrollView::create(Size(200, 200));
    inner->setPosition(Vec2(150, 150));  // world (250, 250)
    inner->setContentSize(Size(400, 400));
    inner->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 400, 400));
    outer->addChild(inner, 1);
    auto* after = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    after->setPosition(Vec2(170, 10));  // world (270, 110): outer only
    outer->addChild(after, 2);
    frame();
    EXPECT_TRUE(pixelIs(275, 275, rgb(0, 255, 0)));   // both windows
    EXPECT_TRUE(pixelIs(350, 350, rgb(0, 0, 0)));     // inner only: cut
    EXPECT_TRUE(pixelIs(200, 200, rgb(255, 0, 0)));   // outer only
    EXPECT_TRUE(pixelIs(50, 50, rgb(0, 0, 0)));       // neither
    EXPECT_TRUE(pixelIs(280, 115, rgb(0, 0, 255)));   // drawn after the inner view
    // Clipping off: the inner content spills out of the outer window no more
    // than the outer one allows.
    inner->setClippingToBounds(false);
    frame();
    // The blue square is still drawn, so the outer scissor was put back after the inner view.
    EXPECT_TRUE(pixelIs(285, 115, rgb(0, 0, 255)));
    // (350, 350) lies outside the outer window, which still cuts the green content.
    EXPECT_TRUE(pixelIs(350, 350, rgb(0, 0, 0)));
    EXPECT_TRUE(pixelIs(260, 200, rgb(255, 0, 0)));
}

TEST_F(ExtScrollViewTest, AddChildGoesToTheContainer) {
    ScrollView* view = makeView();
    Node* child = Node::create();
    // addChild on the view hands the child to the container.
    view->addChild(child, 3, 7);
    EXPECT_EQ(child->getParent(), view->getContainer());
    Node* replacement = Node::create();
    // setContainer puts the new node in as the view's only child.
    view->setContainer(replacement);
    EXPECT_EQ(view->getContainer(), replacement);
    EXPECT_EQ(replacement->getParent(), view);
    EXPECT_EQ(view->getChildrenCount(), 1);
    // A null container is ignored and the current one stays.
    view->setContainer(nullptr);
    EXPECT_EQ(view->getContainer(), replacement);
}

} // namespace
} // namespace kiln::test
