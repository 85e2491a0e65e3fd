/*
 * Checks ListView through its public calls on a live scene: where items land vertically and in
 * column lanes, which indices and widgets it refuses, how taps and drags fire selection events,
 * and how default items, direction and clone behave. The fixture's makeList parents each list to
 * the scene at (100, 100) and appends each selection event to events as "start" or "end". Each
 * test then reads back the exact event sequence after a frame or touch. Items have a fixed size
 * and a zero anchor, so their positions compare directly.
 */
#include <functional>
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "ui/ListView.h"

namespace kiln::test {
namespace {

using ui::LinearLayoutParameter;
using ui::Layout;
using ui::ListView;
using ui::ScrollView;
using ui::Widget;

// Builds a widget whose position is its lower-left corner. ignoreContentAdaptWithSize(false) makes
// the given size stick, and touch stays off unless a test needs hits on the item.
Widget* item(float w, float h, bool touchable = false) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(w, h));
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setTouchEnabled(touchable);
    return widget;
}

class ListViewTest : public UiFixture {
public:
    ListView* makeList(Size size) {
        ListView* list = ListView::create();
        list->setContentSize(size);
        list->setPosition(Vec2(100, 100));
        // Any event type other than ON_SELECTED_ITEM_START is recorded as "end".
        list->addEventListener([this](Ref*, ListView::EventType type) {
            events.push_back(type == ListView::EventType::ON_SELECTED_ITEM_START ? "start" : "end");
        });
        scene->addChild(list);
        return list;
    }
    std::vector<std::string> events;
};

TEST_F(ListViewTest, ItemsStackFromTheTopWithTheirMargin) {
    struct Case {
        float viewHeight;
        float innerHeight;
        std::vector<float> ys;
    };
    // Three 40-high items with a 10 margin need 3*40 + 2*10 = 140. A 100-high view grows its inner
    // container to 140, so the items sit at 100, 50 and 0. A 200-high view keeps 200 and stacks
    // from the top at 200 - 40 = 160, then 110 and 60.
    const std::vector<Case> cases = {{100, 140, {100, 50, 0}}, {200, 200, {160, 110, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewHeight);
        ListView* list = makeList(Size(200, c.viewHeight));
        list->setItemsMargin(10);
        list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
        std::vector<Widget*> items;
        for (int i = 0; i < 3; ++i) {
            items.push_back(item(50, 40));
            list->pushBackCustomItem(items.back());
        }
        // Positions are only read after a frame, which runs the layout pass.
        frame();
        EXPECT_EQ(list->getInnerContainerSize(), Size(200, c.innerHeight));
        for (size_t i = 0; i < items.size(); ++i) {
            // Centred in a 200-wide view, a 50-wide item sits at (200 - 50) / 2 = 75, and its
            // local Z order follows its index.
            EXPECT_EQ(items[i]->getPosition(), Vec2(75, c.ys[i])) << "item " << i;
            EXPECT_EQ(items[i]->getLocalZOrder(), static_cast<int>(i));
        }
        // Detaching each list leaves the next case's list alone in the scene.
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, LanesFillRowsAndOnlyLaterRowsCarryTheMargin) {
    ListView* list = makeList(Size(200, 100));
    // Two columns split the 200 width into 100-wide lanes, so with left gravity items sit at x 0
    // or 100. Five items fill three rows, 3*40 + 2*10 = 140 high, at y 100, 50 and 0.
    list->setColumnCount(2);
    list->setItemsMargin(10);
    list->setGravity(ListView::Gravity::LEFT);
    std::vector<Widget*> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(item(40, 40));
        list->pushBackCustomItem(items.back());
    }
    frame();
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 140));
    const std::vector<Vec2> expected = {{0, 100}, {100, 100}, {0, 50}, {100, 50}, {0, 0}};
    for (size_t i = 0; i < items.size(); ++i) {
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(items[i]->getLayoutParameter());
        ASSERT_NE(parameter, nullptr);
        // The margin lives in each item's LinearLayoutParameter: the first row's two items get no
        // top margin, and later rows get 10.
        EXPECT_FLOAT_EQ(parameter->getMargin().top, i < 2 ? 0.0f : 10.0f) << "item " << i;
        EXPECT_EQ(items[i]->getPosition(), expected[i]) << "item " << i;
    }
}

TEST_F(ListViewTest, ATapSelectsAndADragStartsOnly) {
    ListView* list = makeList(Size(200, 100));
    std::vector<Widget*> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(item(200, 40, true));
        list->pushBackCustomItem(items.back());
    }
    frame();
    // Inner height 160, top aligned: item 1 shows at world y 100 + (80 - 60) .. 160.
    tap(150, 140);
    // A tap at world y 140 lands inside item 1, reports both start and end, and selects index 1.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);

    events.clear();
    // Pressing at y 180 hits item 0 (world 160..200). Moving 30 points turns the touch into a
    // drag, which reports start and selects 0 but never reports end.
    down(150, 180);
    move(150, 150);
    up(150, 150);
    EXPECT_EQ(events, (std::vector<std::string>{"start"}));
    EXPECT_EQ(list->getCurSelectedIndex(), 0);

    events.clear();
    // Selecting by index fires the same start-then-end pair as a tap.
    list->setCurSelectedIndex(3);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(list->getCurSelectedIndex(), 3);
}

TEST_F(ListViewTest, IndicesOutsideTheListAreRefused) {
    ListView* list = makeList(Size(200, 100));
    // Removals on an empty list and a negative index change nothing.
    list->removeLastItem();
    list->removeItem(-1);
    list->removeItem(0);
    list->pushBackCustomItem(item(10, 10));
    list->pushBackCustomItem(item(10, 10));
    LogCapture logs;
    Widget* stray = item(10, 10);
    // With two items, index 3 is past the end and -1 is negative. Both inserts are refused with a
    // log line, and stray stays unparented.
    list->insertCustomItem(stray, 3);
    list->insertCustomItem(stray, -1);
    EXPECT_TRUE(logs.contains("ListView: insert index"));
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(stray->getParent(), nullptr);
    // Index 2 equals the count, which is out of range for removal, so nothing changes.
    list->removeItem(2);
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getItem(5), nullptr);
    EXPECT_EQ(list->getIndex(stray), -1);
    EXPECT_EQ(list->getIndex(nullptr), -1);

    Widget* first = item(10, 10);
    // Inserting at 0 is in range and puts the widget first.
    list->insertCustomItem(first, 0);
    EXPECT_EQ(list->getItem(0), first);
    EXPECT_EQ(list->getItems().size(), 3);
    list->removeItem(0);
    EXPECT_EQ(list->getIndex(first), -1);
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
}

// A widget the inner container refuses (the list itself, a layout above it,
// one another node holds, an item already listed) is no item: it was listed
// unheld, and laid out, touched and freed through the list.
TEST_F(ListViewTest, AWidgetTheListRefusesIsNoItem) {
    struct Setter {
        const char* who;
        std::function<void(ListView*, Widget*)> add;
    };
    // pushBackCustomItem reports under "ListView::addChild", so both paths share the refusal
    // prefix. Inserting at 1 is the end of a one-item list and is still a valid index.
    const Setter setters[] = {
        {"ListView::addChild", [](ListView* list, Widget* w) { list->pushBackCustomItem(w); }},
        {"ListView::insertCustomItem", [](ListView* list, Widget* w) { list->insertCustomItem(w, 0); }},
        {"ListView::insertCustomItem", [](ListView* list, Widget* w) { list->insertCustomItem(w, 1); }},
        {"ListView::addChild", [](ListView* list, Widget* w) { list->addChild(w, 0, 5); }},
    };
    const char* cases[] = {"the list itself", "a layout above the list", "a widget another node holds",
                           "an item already listed"};
    for (const Setter& setter : setters) {
        for (const char* name : cases) {
            SCOPED_TRACE(std::string(setter.who) + ", " + name);
            Layout* outer = Layout::create();
            scene->addChild(outer);
            ListView* list = ListView::create();
            list->setContentSize(Size(200, 100));
            outer->addChild(list);
            Widget* listed = item(10, 10);
            list->pushBackCustomItem(listed);
            Node* other = Node::create();
            Widget* held = item(10, 10);
            other->addChild(held);
            // Picks this case's widget by comparing the name pointer with the cases array.
            Widget* given = name == cases[0] ? static_cast<Widget*>(list)
                            : name == cases[1] ? static_cast<Widget*>(outer)
                            : name == cases[2] ? held
                                               : listed;
            {
                LogCapture logs;
                setter.add(list, given);
                // Every refusal leaves a log line prefixed by the caller's name.
                EXPECT_TRUE(logs.contains(std::string(setter.who) + ":"));
            }
            ASSERT_EQ(list->getItems().size(), 1);
            EXPECT_EQ(list->getItem(0), listed);
            // Only an item already listed keeps an index, its existing 0.
            EXPECT_EQ(list->getIndex(given), given == listed ? 0 : -1);
            EXPECT_EQ(held->getParent(), other);
            EXPECT_EQ(outer->getParent(), scene);
            // Frames run after the refusal, followed by clearing and detaching, so a refused
            // widget that were laid out or freed through the list would show up here.
            frame();
            list->removeAllItems();
            outer->removeFromParent();
            frame();
        }
    }
}

TEST_F(ListViewTest, DefaultItemsAreClonesOfTheModel) {
    ListView* list = makeList(Size(200, 100));
    // Without an item model, both default-item calls add nothing.
    list->pushBackDefaultItem();  // no model: nothing
    list->insertDefaultItem(0);
    EXPECT_TRUE(list->getItems().empty());
    Widget* model = item(30, 20);
    model->setTag(42);
    list->setItemModel(model);
    list->pushBackDefaultItem();
    list->insertDefaultItem(0);
    ASSERT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getItem(0)->getTag(), 42);
    // The item is a copy carrying the model's tag and size, never the model itself.
    EXPECT_NE(list->getItem(0), model);
    EXPECT_EQ(list->getItem(1)->getContentSize(), Size(30, 20));

    // BOTH is not accepted, so the direction stays VERTICAL. HORIZONTAL also switches the layout
    // type.
    list->setDirection(ScrollView::Direction::BOTH);  // ignored
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    list->setDirection(ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::HORIZONTAL);

    // The clone is taken after the direction change and copies both items with their tags.
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "ListView");
    EXPECT_EQ(copy->getItems().size(), 2);
    EXPECT_EQ(copy->getItem(0)->getTag(), 42);
}

} // namespace
} // namespace kiln::test
