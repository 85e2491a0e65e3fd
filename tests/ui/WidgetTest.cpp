/*
 * Tests how a Widget answers touches sent through the fixture's simulated touch calls (tap, down,
 * move, up, cancel), as well as percent sizing and positioning, flipping, the press-state hooks
 * and the ancestor search. Journal turns each touch phase and click of a watched widget into a
 * line such as "w began", so a case compares a list of strings. touchWidget builds a widget with
 * an explicit size, anchored at its bottom-left corner, that accepts touches. InterceptingLayout
 * keeps the phases and senders its children pass up before letting Layout handle them.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "scene/Node.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace kiln::test {
namespace {

using ui::Layout;
using ui::Widget;

// Records every touch event and click of a widget as text.
struct Journal {
    std::vector<std::string> lines;
    void watch(Widget* widget, const std::string& name) {
        widget->addTouchEventListener([this, name](Ref*, Widget::TouchEventType type) {
            // The table is indexed by the event type's integer value, so it relies on the type
            // listing began, moved, ended and canceled in that order.
            static const char* names[] = {"began", "moved", "ended", "canceled"};
            lines.push_back(name + " " + names[static_cast<int>(type)]);
        });
        // Clicks come through their own listener, so a click shows up as a separate line after
        // "ended".
        widget->addClickEventListener([this, name](Ref*) { lines.push_back(name + " click"); });
    }
};

// A plain widget of a given size that takes touches.
Widget* touchWidget(Size size, Vec2 position) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(size);
    // With the anchor at zero the position is the bottom-left corner: size 100 at (100, 100)
    // covers 100 to 200 on each axis, which is what the tap coordinates aim at.
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setPosition(position);
    widget->setTouchEnabled(true);
    return widget;
}

// A layout that records the touch phases its children pass up.
class InterceptingLayout : public Layout {
public:
    static InterceptingLayout* create() {
        auto* layout = new InterceptingLayout();
        layout->init();
        layout->autorelease();
        return layout;
    }
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override {
        // Stored as integers, so 0, 1 and 2 in the checks mean began, moved and ended, the same
        // order as Journal's table.
        seen.push_back(static_cast<int>(event));
        senders.push_back(sender);
        // The base layout still gets the event after it is recorded.
        Layout::interceptTouchEvent(event, sender, touch);
    }
    std::vector<int> seen;
    std::vector<Widget*> senders;
};

using WidgetTouchTest = UiFixture;

TEST_F(WidgetTouchTest, TouchSequencesThroughTheGLViewGiveThePhasesAndTheClick) {
    struct Case {
        const char* name;
        std::function<void(UiFixture&)> gesture;
        std::vector<std::string> expected;
    };
    // (150, 150) and (160, 160) lie inside the 100 to 200 square, while (300, 300) and (400, 400)
    // lie outside. Leaving and coming back is reported as two moves and still ends in a click,
    // lifting outside turns into canceled with no click, and a touch that begins outside produces
    // nothing.
    const std::vector<Case> cases = {
        {"tap inside", [](UiFixture& f) { f.tap(150, 150); }, {"w began", "w ended", "w click"}},
        {"out and back in",
         [](UiFixture& f) {
             f.down(150, 150);
             f.move(400, 400);
             f.move(160, 160);
             f.up(160, 160);
         },
         {"w began", "w moved", "w moved", "w ended", "w click"}},
        {"lift outside",
         [](UiFixture& f) {
             f.down(150, 150);
             f.move(400, 400);
             f.up(400, 400);
         },
         {"w began", "w moved", "w canceled"}},
        {"cancelled", [](UiFixture& f) {
             f.down(150, 150);
             f.cancel(150, 150);
         },
         {"w began", "w canceled"}},
        {"begins outside", [](UiFixture& f) { f.tap(300, 300); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* widget = touchWidget(Size(100, 100), Vec2(100, 100));
        Journal journal;
        journal.watch(widget, "w");
        scene->addChild(widget);
        c.gesture(*this);
        EXPECT_EQ(journal.lines, c.expected);
        // Whatever the gesture, the highlight is off once it is over.
        EXPECT_FALSE(widget->isHighlighted());
        widget->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, HighlightFollowsTheFingerInAndOut) {
    Widget* widget = touchWidget(Size(100, 100), Vec2(100, 100));
    scene->addChild(widget);
    down(150, 150);
    EXPECT_TRUE(widget->isHighlighted());
    move(300, 300);
    EXPECT_FALSE(widget->isHighlighted());
    move(120, 120);
    EXPECT_TRUE(widget->isHighlighted());
    up(120, 120);
    // The began and end positions are the down and up points, in the same coordinates as the taps.
    EXPECT_NEAR(widget->getTouchBeganPosition().x, 150, 1e-3);
    EXPECT_NEAR(widget->getTouchBeganPosition().y, 150, 1e-3);
    EXPECT_NEAR(widget->getTouchEndPosition().y, 120, 1e-3);
}

TEST_F(WidgetTouchTest, DisabledOrInvisibleAncestorsBlockTheTouch) {
    struct Case {
        const char* name;
        std::function<void(Widget* outer, Node* plain)> block;
    };
    // In each case the blocking ancestor sits above the touch widget, with a plain Node between
    // outer and inner.
    const std::vector<Case> cases = {
        {"disabled widget above a plain node", [](Widget* outer, Node*) { outer->setEnabled(false); }},
        {"invisible plain node", [](Widget*, Node* plain) { plain->setVisible(false); }},
        {"invisible widget ancestor", [](Widget* outer, Node*) { outer->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* outer = Widget::create();
        Node* plain = Node::create();
        Widget* inner = touchWidget(Size(100, 100), Vec2(100, 100));
        Journal journal;
        journal.watch(inner, "inner");
        outer->addChild(plain);
        plain->addChild(inner);
        scene->addChild(outer);
        c.block(outer, plain);
        tap(150, 150);
        EXPECT_TRUE(journal.lines.empty());
        outer->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, ClippingAncestorsLimitTheHitTest) {
    // Outer clip: 100..300 square; inner clip: 200..400; the widget covers 0..500.
    Layout* outer = Layout::create();
    outer->setContentSize(Size(200, 200));
    outer->setPosition(Vec2(100, 100));
    outer->setClippingEnabled(true);
    Layout* inner = Layout::create();
    inner->setContentSize(Size(200, 200));
    inner->setPosition(Vec2(100, 100));
    inner->setClippingEnabled(true);
    Widget* widget = touchWidget(Size(500, 500), Vec2(-200, -200));
    Journal journal;
    journal.watch(widget, "w");
    inner->addChild(widget);
    outer->addChild(inner);
    scene->addChild(outer);

    tap(50, 50);  // in the widget, outside both clips
    tap(150, 150);  // in the outer clip only
    tap(350, 350);  // in the inner clip only
    EXPECT_TRUE(journal.lines.empty());
    // (250, 250) is the only tap inside both clips, so the hit test takes every clipping ancestor
    // into account, not just the nearest.
    tap(250, 250);  // in both
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"w began", "w ended", "w click"}));
}

TEST_F(WidgetTouchTest, ACallbackMayRemoveTheWidgetBeforeItsClick) {
    Widget* widget = touchWidget(Size(100, 100), Vec2(100, 100));
    scene->addChild(widget);
    bool clicked = false;
    widget->addTouchEventListener([widget](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) {
            widget->removeFromParent();  // the last owner lets go here
        }
    });
    widget->addClickEventListener([&clicked](Ref*) { clicked = true; });
    tap(150, 150);
    // The click is still delivered after the ENDED callback removed the widget from the scene.
    EXPECT_TRUE(clicked);
}

TEST_F(WidgetTouchTest, TheListenerSwallowsWhateverWasSetBeforeIt) {
    Widget* below = touchWidget(Size(100, 100), Vec2(100, 100));
    Widget* above = Widget::create();
    above->ignoreContentAdaptWithSize(false);
    above->setContentSize(Size(100, 100));
    above->setAnchorPoint(Vec2::ZERO);
    above->setPosition(Vec2(100, 100));
    above->setSwallowTouches(false);  // no listener yet: no effect
    EXPECT_FALSE(above->isSwallowTouches());
    above->setTouchEnabled(true);
    // Turning touch on creates the listener, and it swallows by default whatever was asked for
    // earlier.
    EXPECT_TRUE(above->isSwallowTouches());
    Journal journal;
    journal.watch(below, "below");
    journal.watch(above, "above");
    scene->addChild(below);
    // above is added last, so it receives the touch first and, swallowing, keeps it from below.
    scene->addChild(above);
    tap(150, 150);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"above began", "above ended", "above click"}));

    journal.lines.clear();
    above->setSwallowTouches(false);
    tap(150, 150);
    // Six lines: began, ended and click for each widget, now that above lets the touch through.
    EXPECT_EQ(journal.lines.size(), 6u);
}

TEST_F(WidgetTouchTest, PhasesReachTheNearestAncestorWidgetAcrossPlainNodes) {
    InterceptingLayout* layout = InterceptingLayout::create();
    layout->setContentSize(Size(400, 400));
    Node* plain = Node::create();
    Widget* button = touchWidget(Size(100, 100), Vec2(100, 100));
    plain->addChild(button);
    layout->addChild(plain);
    scene->addChild(layout);

    down(150, 150);
    move(155, 150);
    up(155, 150);
    // The layout sees began, moved and ended even though a plain Node sits between it and the
    // button.
    EXPECT_EQ(layout->seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(layout->senders.front(), button);

    layout->seen.clear();
    button->setPropagateTouchEvents(false);
    tap(150, 150);
    // With propagation off, the layout sees none of the tap's phases.
    EXPECT_TRUE(layout->seen.empty());

    // A cancellation is not passed on.
    button->setPropagateTouchEvents(true);
    down(150, 150);
    cancel(150, 150);
    // Only began was passed up; the cancel was not.
    EXPECT_EQ(layout->seen, (std::vector<int>{0}));
}

using WidgetSizeTest = UiFixture;

TEST_F(WidgetSizeTest, PercentSizeAndPositionFollowTheParent) {
    Layout* parent = Layout::create();
    parent->setContentSize(Size(400, 200));
    Layout* child = Layout::create();
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.25f, 0.5f));
    parent->addChild(child);
    scene->addChild(parent);
    // Size is 0.5 of 400 by 0.25 of 200, giving 200 by 50, and position is 0.25 of 400 by 0.5 of
    // 200, giving 100 by 100.
    EXPECT_EQ(child->getContentSize(), Size(200, 50));
    EXPECT_EQ(child->getPosition(), Vec2(100, 100));

    parent->setContentSize(Size(800, 200));
    // Doubling the parent width doubles the child's width and x, to 400 and 200, while height and
    // y stay the same.
    EXPECT_EQ(child->getContentSize(), Size(400, 50));
    EXPECT_EQ(child->getPosition(), Vec2(200, 100));

    // Moving the child by position updates its percentage.
    child->setPosition(Vec2(400, 50));
    // 400 of 800 wide and 50 of 200 high give 0.5 and 0.25.
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.5f, 0.25f));
}

TEST_F(WidgetSizeTest, UnderAPlainParentThePercentAppliesOnEnter) {
    Node* parent = Node::create();
    parent->setContentSize(Size(400, 200));
    Layout* child = Layout::create();
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.5f));
    parent->addChild(child);
    // While the parent is not in the scene the percent has not been applied, so the size is still
    // zero.
    EXPECT_EQ(child->getContentSize(), Size::ZERO);
    scene->addChild(parent);
    EXPECT_EQ(child->getContentSize(), Size(200, 100));
    parent->setContentSize(Size(800, 400));
    // The percent is applied on entering, from 0.5 of 400 by 0.5 of 200; a later resize of a plain
    // parent is not followed.
    EXPECT_EQ(child->getContentSize(), Size(200, 100));
}

TEST_F(WidgetSizeTest, AZeroWideParentGivesAZeroPositionPercent) {
    Layout* parent = Layout::create();
    parent->setContentSize(Size(0, 100));
    Layout* child = Layout::create();
    child->setPosition(Vec2(30, 40));
    parent->addChild(child);
    scene->addChild(parent);
    // A zero width gives zero for both components, although y alone would have been 40 of 100.
    EXPECT_EQ(child->getPositionPercent(), Vec2::ZERO);
    EXPECT_EQ(child->getSizePercent(), Vec2::ZERO);
}

TEST(WidgetScaleTest, FlippingKeepsTheScaleAndTurnsTheNodeSign) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(10, 20));
    widget->setPosition(Vec2(100, 100));
    widget->setScale(2.0f);
    widget->setFlippedX(true);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -2.0f);
    // The boundaries use the unflipped scale with the anchor in the middle: width 10 times 2 is 20
    // around x 100, giving 90 to 110, and height 20 times 2 is 40 around y 100, giving a bottom of
    // 80.
    EXPECT_FLOAT_EQ(widget->getLeftBoundary(), 90.0f);
    EXPECT_FLOAT_EQ(widget->getRightBoundary(), 110.0f);
    EXPECT_FLOAT_EQ(widget->getBottomBoundary(), 80.0f);
    widget->setScaleX(3.0f);
    // setScaleX keeps the flip, so the node's scale turns negative again.
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -3.0f);
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), 3.0f);
}

TEST(WidgetStateTest, BrightAndHighlightDriveThePressHooks) {
    class Hooks : public Widget {
    public:
        std::string log;
        void onPressStateChangedToNormal() override { log += "N"; }
        void onPressStateChangedToPressed() override { log += "P"; }
        void onPressStateChangedToDisabled() override { log += "D"; }
    };
    auto* widget = new Hooks();
    widget->init();
    // init alone already calls the normal hook once.
    EXPECT_EQ(widget->log, "N");
    widget->setBright(true);  // again, even when already normal
    widget->setHighlighted(true);
    widget->setHighlighted(true);
    widget->setHighlighted(false);
    widget->setBright(false);
    widget->setHighlighted(true);
    widget->setBrightStyle(Widget::BrightStyle::NORMAL);  // unchanged style: nothing
    // init gives N, setBright(true) N, the first highlight P, the second highlight nothing,
    // unhighlighting N, setBright(false) D, and highlighting while not bright D.
    EXPECT_EQ(widget->log, "NNPNDD");
    // Made with new rather than a create function, so the test releases it itself.
    widget->release();
}

TEST(WidgetTreeTest, AncestorSearchCrossesPlainNodes) {
    Layout* top = Layout::create();
    Node* plain = Node::create();
    Widget* leaf = Widget::create();
    top->addChild(plain);
    plain->addChild(leaf);
    // The search skips the plain Node and finds top, while getWidgetParent looks only at the
    // direct parent, which is not a widget.
    EXPECT_EQ(Widget::getAncensterWidget(leaf), top);
    EXPECT_EQ(leaf->getWidgetParent(), nullptr);
    EXPECT_EQ(Widget::getAncensterWidget(top), nullptr);
    // A widget with no widget above it and a null pointer both give null.
    EXPECT_EQ(Widget::getAncensterWidget(nullptr), nullptr);
}

} // namespace
} // namespace kiln::test
