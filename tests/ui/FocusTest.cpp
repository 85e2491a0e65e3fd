/*
 * Checks focus moves among widgets laid out in boxes: direction keys, acted on when released, walk
 * a vertical or nested layout, with optional wrapping and skipping of widgets that refuse focus.
 * Other tests check the order of focus-change calls and listener events on a request, how
 * navigation ends when focused widgets or layouts are destroyed, and the size estimate layouts
 * give the focus search. The fixture sends key events through the director's dispatcher and reads
 * the static current focused widget.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerFocus.h"
#include "scene/EventDispatcher.h"
#include "ui/LayoutBoxes.h"

namespace kiln::test {
namespace {

using ui::HBox;
using ui::Layout;
using ui::VBox;
using ui::Widget;
using Key = EventKeyboard::KeyCode;

// Every button is 60 x 30 and named, so focus checks can compare names.
Widget* button(const std::string& name) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(60, 30));
    widget->setName(name);
    return widget;
}

// Exposes the layout's size estimate used by the focus searches.
class ProbeLayout : public Layout {
public:
    // Follows the usual create pattern: init, set the layout type, then hand the object to the
    // autorelease pool.
    static ProbeLayout* create(Type type) {
        auto* layout = new ProbeLayout();
        layout->init();
        layout->setLayoutType(type);
        layout->autorelease();
        return layout;
    }
    using Layout::getLayoutAccumulatedSize;
};

class FocusTest : public UiFixture {
public:
    // Navigation is global, so it is turned off after each test so its listener does not outlive
    // the test.
    ~FocusTest() override { Widget::enableDpadNavigation(false); }

    // The second argument is the key's pressed flag; release sends a press and then a release,
    // because navigation moves only on the release.
    void key(Key code, bool pressed = false) {
        EventKeyboard event(code, pressed);
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    void release(Key code) {
        key(code, true);
        key(code, false);
    }
    // "none" stands for no focused widget, so a missing focus can be compared as a string.
    std::string focused() const {
        Widget* widget = Widget::getCurrentFocusedWidget();
        return widget ? widget->getName() : "none";
    }

    VBox* column(std::vector<Widget*> children) {
        VBox* box = VBox::create(Size(200, 300));
        for (Widget* child : children) {
            box->addChild(child);
        }
        scene->addChild(box);
        // A frame lays out the children before any search reads their positions.
        frame();
        return box;
    }
};

TEST_F(FocusTest, DirectionKeysWalkAVerticalLayout) {
    VBox* box = column({button("a"), button("b"), button("c")});
    static_cast<Widget*>(box->getChildByName("a"))->setFocused(true);
    Widget::enableDpadNavigation(true);
    // Enabling twice keeps one listener; two listeners would move two steps per key.
    Widget::enableDpadNavigation(true);  // a second call keeps one listener

    struct Step {
        Key key;
        const char* expected;
    };
    // At either end focus stays put without loop focus, and left or right do nothing in a vertical
    // layout.
    const std::vector<Step> steps = {
        {Key::KEY_DPAD_DOWN, "b"}, {Key::KEY_DPAD_DOWN, "c"},  {Key::KEY_DPAD_DOWN, "c"},
        {Key::KEY_DPAD_UP, "b"},   {Key::KEY_DPAD_LEFT, "b"},  {Key::KEY_DPAD_RIGHT, "b"},
        {Key::KEY_DPAD_UP, "a"},   {Key::KEY_DPAD_UP, "a"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.key));
        release(step.key);
        EXPECT_EQ(focused(), step.expected);
    }
    // While the key is only held, focus stays on a; the release moves it to b.
    key(Key::KEY_DPAD_DOWN, true);  // held: nothing until it is released
    EXPECT_EQ(focused(), "a");
    key(Key::KEY_DPAD_DOWN, false);
    EXPECT_EQ(focused(), "b");
    EXPECT_TRUE(box->getChildByName("b") == Widget::getCurrentFocusedWidget());
}

TEST_F(FocusTest, LoopFocusWrapsAndDisabledChildrenAreSkipped) {
    VBox* box = column({button("a"), button("b"), button("c")});
    box->setLoopFocus(true);
    // With b refusing focus and loop focus on, down from a skips to c and then wraps back to a; up
    // does the same in reverse.
    static_cast<Widget*>(box->getChildByName("b"))->setFocusEnabled(false);
    static_cast<Widget*>(box->getChildByName("a"))->setFocused(true);
    Widget::enableDpadNavigation(true);
    const std::vector<std::pair<Key, const char*>> steps = {
        {Key::KEY_DPAD_DOWN, "c"}, {Key::KEY_DPAD_DOWN, "a"}, {Key::KEY_DPAD_UP, "c"}, {Key::KEY_DPAD_UP, "a"}};
    for (const auto& step : steps) {
        release(step.first);
        EXPECT_EQ(focused(), step.second);
    }
}

TEST_F(FocusTest, FocusPassesIntoANestedLayoutToTheNearestChild) {
    HBox* row = HBox::create(Size(200, 30));
    Widget* left = button("left");
    Widget* right = button("right");
    row->addChild(left);
    row->addChild(right);
    VBox* box = column({button("top"), row});
    static_cast<Widget*>(box->getChildByName("top"))->setFocused(true);
    Widget::enableDpadNavigation(true);
    // Down from top enters the row and picks its nearest child, left; up from right leaves the row
    // for top.
    release(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(focused(), "left");
    release(Key::KEY_DPAD_RIGHT);
    EXPECT_EQ(focused(), "right");
    release(Key::KEY_DPAD_UP);
    EXPECT_EQ(focused(), "top");
}

TEST_F(FocusTest, RequestFocusTellsTheGainingWidgetFirstThenDispatchesOnce) {
    Widget* a = button("a");
    Widget* b = button("b");
    column({a, b});
    std::vector<std::string> calls;
    for (Widget* w : {a, b}) {
        // Each hook logs which widget was told, then calls the widget's own handler so focus still
        // changes.
        w->onFocusChanged = [w, &calls](Widget* losing, Widget* gaining) {
            calls.push_back(w->getName() + ":" + (losing ? losing->getName() : "none") + ">" +
                            (gaining ? gaining->getName() : "none"));
            w->onFocusChange(losing, gaining);
        };
    }
    std::vector<std::string> heard;
    EventListenerFocus* listener = EventListenerFocus::create();
    listener->onFocusChanged = [&heard](Widget* losing, Widget* gaining) {
        heard.push_back((losing ? losing->getName() : "none") + ">" + (gaining ? gaining->getName() : "none"));
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    a->requestFocus();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:none>a"}));
    // A second request on the focused widget calls no hook and sends no event.
    a->requestFocus();  // already focused: nothing
    b->requestFocus();
    // The gaining widget is told first, then the losing one, while the listener hears each change
    // once.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:none>a", "b:a>b", "a:a>b"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"none>a", "a>b"}));
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(FocusTest, DestroyingTheFocusedWidgetEndsNavigation) {
    VBox* box = column({button("a"), button("b")});
    static_cast<Widget*>(box->getChildByName("a"))->setFocused(true);
    Widget::enableDpadNavigation(true);
    box->removeFromParent();
    // Once the pool lets the box and its buttons go, both the focused widget and the navigation
    // controller are cleared, so the key below and disabling again do nothing.
    frame();  // the pool lets the box and its buttons go
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    EXPECT_EQ(Widget::getFocusNavigationController(), nullptr);
    release(Key::KEY_DPAD_DOWN);
    Widget::enableDpadNavigation(false);  // none left: nothing to do
}

TEST_F(FocusTest, ASearchStartingFromADestroyedLayoutIsForgotten) {
    // A top layout that keeps focus from its children answers itself: the
    // controller then searches from it while the focus stays where it was.
    Widget* a = button("a");
    // The retain keeps the button alive after its box is freed.
    a->retain();
    Layout* empty = Layout::create();
    VBox* box = column({a, empty});
    // The box keeps focus from its children, so down from a returns the box itself: the controller
    // remembers it as where to search from, while focus stays on a.
    box->setPassFocusToChild(false);
    a->setFocused(true);
    Widget::enableDpadNavigation(true);
    release(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getFocusNavigationController()->getFirstFocusedWidget(), box);
    EXPECT_EQ(focused(), "a");
    box->removeFromParent();
    frame();  // the box goes; the focused button lives on
    // Freeing the box clears the remembered search start, so the next key does not search from a
    // freed layout.
    EXPECT_EQ(Widget::getFocusNavigationController()->getFirstFocusedWidget(), nullptr);
    release(Key::KEY_DPAD_UP);
    EXPECT_EQ(focused(), "a");
    a->release();
}

// Runs without the UI fixture: the layouts are sized without any scene.
TEST(FocusSizeTest, AccumulatedSizesStayFiniteWithoutPlainWidgets) {
    ProbeLayout* empty = ProbeLayout::create(Layout::Type::HORIZONTAL);
    // A layout with no children estimates zero, not an undefined size.
    EXPECT_EQ(empty->getLayoutAccumulatedSize(), Size::ZERO);
    ProbeLayout* onlyLayouts = ProbeLayout::create(Layout::Type::VERTICAL);
    ProbeLayout* inner = ProbeLayout::create(Layout::Type::HORIZONTAL);
    Widget* a = button("a");
    Widget* b = button("b");
    inner->addChild(a);
    inner->addChild(b);
    onlyLayouts->addChild(inner);
    onlyLayouts->addChild(ProbeLayout::create(Layout::Type::VERTICAL));
    // Two 60 x 30 side by side overlap in height: 120 x 30.
    EXPECT_EQ(inner->getLayoutAccumulatedSize(), Size(120, 30));
    // The outer layout holds only layouts; the empty one adds nothing, so its estimate equals the
    // inner row's 120 x 30.
    EXPECT_EQ(onlyLayouts->getLayoutAccumulatedSize(), Size(120, 30));
}

} // namespace
} // namespace kiln::test
