/*
 * Tests a scroll view's touch handling: drags, the glide after release, edge bounce, pinch zoom,
 * handing a touch over from a child, programmatic jumps and scrolls, and cloning. The fixture
 * builds a 200 x 200 view at (100, 100) with a 200 x 600 container, records every scroll event as
 * an int, then runs one frame and clears the list, so each test sees only its own events. Time
 * moves only through frame(dt), which lets glide and bounce positions be traced frame by frame.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/ScrollView.h"

namespace kiln::test {
namespace {

using ui::Layout;
using ui::ScrollView;
using ui::Widget;
using Event = ScrollView::EventType;

// Compared against static_cast<int> of the event type, so each value must equal the enum's
// underlying value.
constexpr int TOP = 0, BOTTOM = 1, LEFT = 2, RIGHT = 3, SCROLLING = 4, BOUNCE_TOP = 5;

// A 200 x 200 view at (100, 100) whose content is 200 x 600, top aligned.
class ScrollViewTest : public UiFixture {
public:
    ScrollViewTest() {
        view = ScrollView::create();
        view->setContentSize(Size(200, 200));
        view->setPosition(Vec2(100, 100));
        view->setInnerContainerSize(Size(200, 600));
        view->addEventListener([this](Ref*, Event type) { events.push_back(static_cast<int>(type)); });
        scene->addChild(view);
        frame();
        events.clear();
    }
    // The container's bottom relative to the view: 200 - 600 = -400 shows the content's top.
    float innerY() const { return view->getInnerContainer()->getPosition().y; }
    float innerX() const { return view->getInnerContainer()->getPosition().x; }

    ScrollView* view = nullptr;
    std::vector<int> events;
};

// A container exactly the view's size still reports scroll and edge events but never moves.
TEST_F(ScrollViewTest, AContainerOfTheViewsSizeNeverMoves) {
    view->setInnerContainerSize(Size(200, 200));
    events.clear();
    const float start = innerY();
    down(200, 200);
    move(200, 210);
    // Dragging up reports the bottom edge and dragging down the top, as the container already sits
    // at both.
    EXPECT_EQ(events, (std::vector<int>{SCROLLING, BOTTOM}));
    events.clear();
    move(200, 190);
    EXPECT_EQ(events, (std::vector<int>{SCROLLING, TOP}));
    events.clear();
    view->jumpToPercentBothDirection(Vec2::ZERO);  // a zero step reaches both edges
    EXPECT_EQ(events, (std::vector<int>{SCROLLING, BOTTOM, TOP}));
    up(200, 190);
    EXPECT_FLOAT_EQ(innerY(), start);
}

// 50 points over 0.1 s is 500 per second; slowing by 1000 per second moves 45, 35, 25, 15 and 5
// points in successive 0.1 s frames, from -350 to -225, then stops.
TEST_F(ScrollViewTest, ADragGlidesOnWithDeceleratingInertia) {
    EXPECT_FLOAT_EQ(innerY(), -400);
    down(200, 150);
    frame(0.05f);
    move(200, 200);
    EXPECT_FLOAT_EQ(innerY(), -350);
    frame(0.05f);
    up(200, 200);
    events.clear();
    // 50 points in 0.1 s: 500 points per second, slowing by 1000 per second.
    const float expected[] = {-305, -270, -245, -230, -225};
    for (float y : expected) {
        frame(0.1f);
        EXPECT_NEAR(innerY(), y, 0.05f);
    }
    EXPECT_FALSE(view->isAutoScrolling());
    frame(0.1f);
    EXPECT_NEAR(innerY(), -225, 0.05f);
    EXPECT_EQ(events, std::vector<int>(5, SCROLLING));
}

// A cap of 1000 points per second, slowing by 1000 per second, stops after 1 s having moved 1000
// squared / 2000 = 500 points, taking -1620 to -1120.
TEST_F(ScrollViewTest, AFastFlickIsCappedAndGlidesFiveHundredPointsInASecond) {
    view->setInnerContainerSize(Size(200, 2000));
    EXPECT_FLOAT_EQ(innerY(), -1800);
    down(200, 110);
    frame(0.05f);
    move(200, 260);
    frame(0.05f);
    move(200, 290);  // 180 points in 0.1 s
    up(200, 290);
    // The drag itself moved the container by the finger's 180 points, -1800 + 180.
    EXPECT_FLOAT_EQ(innerY(), -1620);
    events.clear();
    for (int i = 0; i < 20; ++i) {
        frame(0.05f);
    }
    EXPECT_NEAR(innerY(), -1120, 0.1f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(events, std::vector<int>(20, SCROLLING));
}

TEST_F(ScrollViewTest, ADragPastTheEdgeSpringsBackWithOneBounceEvent) {
    view->setBounceEnabled(true);
    down(200, 250);
    move(200, 200);  // the content goes down by 50: its top leaves the view's top
    EXPECT_FLOAT_EQ(innerY(), -450);
    move(200, 100);  // a further 100 would pass the overshoot limit of a third
    EXPECT_NEAR(view->getInnerContainer()->getTopBoundary(), 200 - 200.0f / 3, 0.01f);
    events.clear();
    up(200, 100);
    // Release reports the top edge once, before the spring-back starts.
    EXPECT_EQ(events, (std::vector<int>{TOP}));
    EXPECT_TRUE(view->isBouncing());
    events.clear();
    int frames = 0;
    while (view->isBouncing() && frames < 20) {
        frame(0.05f);
        ++frames;
    }
    // 0.2 s, give or take a rounding remainder in one more frame.
    EXPECT_GE(frames, 4);
    EXPECT_LE(frames, 5);
    // The spring-back ends exactly at the top-aligned rest position, and only one bounce event
    // fires.
    EXPECT_NEAR(innerY(), -400, 0.01f);
    EXPECT_EQ(events, (std::vector<int>{BOUNCE_TOP}));
}

// The first drag's glide is allowed to settle over 1 s before the tap.
TEST_F(ScrollViewTest, ATapAfterADragDoesNotMoveTheContent) {
    down(200, 150);
    frame(0.05f);
    move(200, 180);
    frame(0.05f);
    up(200, 180);
    for (int i = 0; i < 10; ++i) {
        frame(0.1f);
    }
    const float rest = innerY();
    events.clear();
    down(200, 150);
    frame(0.05f);
    up(200, 150);
    for (int i = 0; i < 3; ++i) {
        frame(0.05f);
    }
    EXPECT_FLOAT_EQ(innerY(), rest);
    EXPECT_TRUE(events.empty());
}

// Fingers 100 apart that move to 200 apart double the scale about their midpoint (200, 200); a
// later spread of 300 would give 3 but is clamped to the maximum of 2.
TEST_F(ScrollViewTest, APinchZoomsAboutItsMidpointAndEndsWithTheFingers) {
    view->setMinScale(0.5f);
    view->setMaxScale(2.0f);
    view->setDirection(ScrollView::Direction::BOTH);
    down(150, 200, 1);
    down(250, 200, 2);
    move(150, 200, 1);
    move(250, 200, 2);  // two fingers seen moving: the pinch starts
    EXPECT_TRUE(view->isZooming());
    Layout* inner = view->getInnerContainer();
    const Vec2 pivotInContent = inner->convertToNodeSpace(Vec2(200, 200));
    move(350, 200, 2);  // twice the distance
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.0f);
    const Vec2 pivotNow = inner->convertToWorldSpace(pivotInContent);
    EXPECT_NEAR(pivotNow.x, 200, 0.01f);
    EXPECT_NEAR(pivotNow.y, 200, 0.01f);
    move(50, 200, 1);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.0f);  // clamped
    up(50, 200, 1);
    // Zoom lasts while any finger stays down.
    EXPECT_TRUE(view->isZooming());
    up(350, 200, 2);
    EXPECT_FALSE(view->isZooming());

    // A later drag is released normally and glides.
    down(200, 150);
    frame(0.05f);
    move(200, 170);
    frame(0.05f);
    up(200, 170);
    // Ending the pinch leaves the view able to glide after a plain drag.
    EXPECT_TRUE(view->isAutoScrolling());
}

// A touch-enabled child inside the view, and the view's own touch events.
TEST_F(ScrollViewTest, AChildKeepsTheTouchUntilTheFingerTravelsFivePoints) {
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(100, 100));
    child->setAnchorPoint(Vec2::ZERO);
    // The container sits at y -400, so content (50, 450) lands at world (100 + 50, 100 - 400 +
    // 450) = (150, 150).
    child->setPosition(Vec2(50, 450));  // shows at world (150..250, 150..250)
    child->setTouchEnabled(true);
    view->addChild(child);
    std::vector<std::string> childEvents;
    std::vector<std::string> viewEvents;
    static const char* names[] = {"began", "moved", "ended", "canceled"};
    child->addTouchEventListener(
        [&](Ref*, Widget::TouchEventType t) { childEvents.push_back(names[static_cast<int>(t)]); });
    child->addClickEventListener([&](Ref*) { childEvents.push_back("click"); });
    view->addTouchEventListener(
        [&](Ref*, Widget::TouchEventType t) { viewEvents.push_back(names[static_cast<int>(t)]); });
    view->addClickEventListener([&](Ref*) { viewEvents.push_back("click"); });

    tap(200, 200);
    // A tap reaches both child and view.
    EXPECT_EQ(childEvents, (std::vector<std::string>{"began", "ended", "click"}));
    EXPECT_EQ(viewEvents, (std::vector<std::string>{"began", "ended", "click"}));

    childEvents.clear();
    viewEvents.clear();
    const float start = innerY();
    down(200, 200);
    // 3 points is under the 5-point threshold, so the child keeps the touch and the content stays
    // put.
    move(200, 203);
    EXPECT_TRUE(child->isHighlighted());
    EXPECT_FLOAT_EQ(innerY(), start);
    move(200, 220);
    EXPECT_FALSE(child->isHighlighted());
    // Only the travel after the handover counts: 220 - 203 = 17 points.
    EXPECT_FLOAT_EQ(innerY(), start + 17);
    up(200, 220);
    // The child ends with canceled, while the view, which took the touch over, sees ended and a
    // click.
    EXPECT_EQ(childEvents, (std::vector<std::string>{"began", "moved", "moved", "canceled"}));
    EXPECT_EQ(viewEvents, (std::vector<std::string>{"began", "moved", "moved", "ended", "click"}));
}

TEST_F(ScrollViewTest, JumpsAndProgrammaticScrollsReachTheirTargets) {
    // Bottom is y 0 and top is y -400; percent 0 and 1 map to those two.
    view->jumpToBottom();
    EXPECT_FLOAT_EQ(innerY(), 0);
    view->jumpToTop();
    EXPECT_FLOAT_EQ(innerY(), -400);
    view->jumpToPercentVertical(0);
    EXPECT_FLOAT_EQ(innerY(), 0);
    view->jumpToPercentVertical(1);
    EXPECT_FLOAT_EQ(innerY(), -400);
    view->jumpToPercentVertical(2);  // stopped by the edge
    EXPECT_FLOAT_EQ(innerY(), -400);

    view->scrollToTopLeft(1, false);  // a vertical view does not move so
    frame(0.1f);
    EXPECT_FLOAT_EQ(innerY(), -400);

    events.clear();
    // A 1 s scroll gets 12 frames of 0.1 s, leaving a margin for rounding.
    view->scrollToBottom(1.0f, false);
    for (int i = 0; i < 12; ++i) {
        frame(0.1f);
    }
    EXPECT_FLOAT_EQ(innerY(), 0);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(events.front(), SCROLLING);

    // 50 percent lands halfway between 0 and -400.
    view->scrollToPercentVertical(50, 0.5f, true);
    for (int i = 0; i < 8; ++i) {
        frame(0.1f);
    }
    EXPECT_NEAR(innerY(), -200, 0.01f);

    // With both directions and 600 x 600 content, each axis runs from 0 to 200 - 600 = -400.
    view->setInnerContainerSize(Size(600, 600));
    view->setDirection(ScrollView::Direction::BOTH);
    view->jumpToBottomLeft();
    EXPECT_EQ(view->getInnerContainer()->getPosition(), Vec2::ZERO);
    view->jumpToTopRight();
    EXPECT_EQ(view->getInnerContainer()->getPosition(), Vec2(-400, -400));
    EXPECT_FLOAT_EQ(innerX(), -400);
}

TEST_F(ScrollViewTest, ContentLivesInTheInnerContainerAndClonesCarryIt) {
    view->setInnerContainerSize(Size(50, 50));
    // A container smaller than the view is raised to the view's own size.
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 200));
    view->setInnerContainerSize(Size(200, 500));
    Widget* child = Widget::create();
    child->setTag(9);
    view->addChild(child);
    // addChild on the view places the child in the container, yet the view's count and tag lookup
    // still find it.
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildrenCount(), 1);
    EXPECT_EQ(view->getChildByTag(9), child);
    view->setBounceEnabled(true);

    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "ScrollView");
    EXPECT_EQ(copy->getInnerContainerSize(), Size(200, 500));
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_TRUE(copy->isClippingEnabled());
    ASSERT_EQ(copy->getChildrenCount(), 1);
    // The copy holds its own child, carrying the same tag.
    EXPECT_NE(copy->getChildren().at(0), child);
    EXPECT_EQ(copy->getChildren().at(0)->getTag(), 9);
}

} // namespace
} // namespace kiln::test
