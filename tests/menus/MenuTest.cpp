/*
 * Tests Menu: its default size and placement in the 960 x 640 window and how touch sequences
 * select, unselect and activate items. It also covers which items or menus take no touches, what
 * happens when the selected item or the menu leaves mid-touch, the script event on activation, and
 * the linear and grid layouts. makeMenu builds three RecordingItems that write each call into the
 * shared journal, so each case compares the journal with an expected list. TearDown removes any
 * script engine a test installed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "MenuTestSupport.h"
#include "core/Value.h"
#include "menus/Menu.h"
#include "menus/MenuItem.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

using test::RecordingItem;

class MenuTest : public test::MenuFixture {
protected:
    // Three items; a and c overlap around the menu's centre (480, 320).
    void makeMenu() {
        // Each item is 100 x 40 and centred on its position. In the window, a covers x 430 to 530,
        // c covers 460 to 560 (both at y 300 to 340), and b sits 100 higher at y 400 to 440.
        a = RecordingItem::create(&journal, "a", Size(100, 40));
        b = RecordingItem::create(&journal, "b", Size(100, 40));
        c = RecordingItem::create(&journal, "c", Size(100, 40));
        a->setPosition(0, 0);
        b->setPosition(0, 100);
        c->setPosition(30, 0);
        // The order given sets local z-orders 0, 1, 2. Where a and c overlap, the later child
        // takes the touch.
        menu = Menu::create(a, b, c, nullptr);
        scene->addChild(menu);
        frame();
    }

    // Unregisters any engine a test set, so later tests make items without it.
    void TearDown() override { ScriptEngineManager::getInstance()->setScriptEngine(nullptr); }

    RecordingItem* a = nullptr;
    RecordingItem* b = nullptr;
    RecordingItem* c = nullptr;
    Menu* menu = nullptr;
};

TEST_F(MenuTest, FillsTheWindowAndOrdersItemsAsGiven) {
    makeMenu();
    // The menu fills the window, sits at its centre and ignores its anchor point.
    EXPECT_EQ(menu->getContentSize(), Size(960, 640));
    EXPECT_EQ(menu->getPosition(), Vec2(480, 320));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(c->getLocalZOrder(), 2);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = -1>");
    a->setTag(4);
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = 4>");
    // rect() is the item's box in the menu's space: centre (0, 0) minus half of 100 x 40.
    EXPECT_EQ(a->rect(), Rect(-50, -20, 100, 40));

    // Creating with just the nullptr terminator gives a menu with no children.
    EXPECT_EQ(Menu::create(nullptr)->getChildrenCount(), 0);
}

TEST_F(MenuTest, TouchSequencesSelectAndActivate) {
    makeMenu();
    struct Case {
        const char* name;
        std::function<void(MenuTest&)> gesture;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"tap on the overlap hits the later child",
         [](MenuTest& t) { t.tap(500, 320); },
         {"c+", "c-", "c!", "c callback"}},
        {"slide from a to b",
         [](MenuTest& t) {
             // x 440 is on a but left of c. The touch then moves to b at y 420 and ends there, so
             // a is unselected when it is left and b is activated.
             t.touch(&GLView::handleTouchesBegin, 1, 440, 320);
             t.touch(&GLView::handleTouchesMove, 1, 480, 420);
             t.touch(&GLView::handleTouchesEnd, 1, 480, 420);
         },
         {"a+", "a-", "b+", "b-", "b!", "b callback"}},
        {"slide off every item",
         [](MenuTest& t) {
             // Ending away from every item activates nothing, and the callback does not run.
             t.touch(&GLView::handleTouchesBegin, 1, 440, 320);
             t.touch(&GLView::handleTouchesMove, 1, 100, 100);
             t.touch(&GLView::handleTouchesEnd, 1, 100, 100);
         },
         {"a+", "a-"}},
        {"cancelled",
         [](MenuTest& t) {
             // A cancel unselects b without activating it.
             t.touch(&GLView::handleTouchesBegin, 1, 480, 420);
             t.touch(&GLView::handleTouchesCancel, 1, 480, 420);
         },
         {"b+", "b-"}},
        {"nothing under the touch", [](MenuTest& t) { t.tap(10, 10); }, {}},
        {"second touch while tracking",
         [](MenuTest& t) {
             // While touch 1 is tracked, touch 2 is ignored: its begin and end add nothing, and
             // touch 1's end activates a.
             t.touch(&GLView::handleTouchesBegin, 1, 440, 320);
             t.touch(&GLView::handleTouchesBegin, 2, 480, 420);
             t.touch(&GLView::handleTouchesEnd, 2, 480, 420);
             t.touch(&GLView::handleTouchesEnd, 1, 440, 320);
         },
         {"a+", "a-", "a!", "a callback"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        journal.clear();
        cs.gesture(*this);
        EXPECT_EQ(journal, cs.expected);
        // Whatever the sequence, the menu goes back to waiting.
        EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    }
}

TEST_F(MenuTest, UnavailableItemsAndMenusClaimNothing) {
    makeMenu();
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"disabled item", [&] { b->setEnabled(false); }, [&] { b->setEnabled(true); }},
        {"hidden item", [&] { b->setVisible(false); }, [&] { b->setVisible(true); }},
        {"disabled menu", [&] { menu->setEnabled(false); }, [&] { menu->setEnabled(true); }},
        {"hidden menu", [&] { menu->setVisible(false); }, [&] { menu->setVisible(true); }},
        {"hidden ancestor", [&] { scene->setVisible(false); }, [&] { scene->setVisible(true); }},
    };
    // Each case makes b, the menu or the scene unavailable and taps on b, which must select
    // nothing. undo restores it so the next case starts clean.
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        cs.make();
        journal.clear();
        tap(480, 420);
        EXPECT_TRUE(journal.empty());
        cs.undo();
    }
    journal.clear();
    tap(480, 420);
    // Select, unselect, activate and callback make four entries.
    EXPECT_EQ(journal.size(), 4u) << "the same tap works again";
}

TEST_F(MenuTest, RemovingOrLeavingDuringATouchDropsTheSelection) {
    makeMenu();
    touch(&GLView::handleTouchesBegin, 1, 480, 420);
    ASSERT_EQ(menu->getSelectedItem(), b);
    // Removing the selected item mid-touch clears the selection, so the release activates nothing.
    menu->removeChild(b, true);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    journal.clear();
    touch(&GLView::handleTouchesEnd, 1, 480, 420);
    EXPECT_TRUE(journal.empty()) << "nothing is activated";

    touch(&GLView::handleTouchesBegin, 2, 440, 320);
    ASSERT_EQ(menu->getState(), Menu::State::TRACKING_TOUCH);
    journal.clear();
    // The extra reference keeps the menu alive after removal. Leaving the scene mid-touch
    // unselects a and puts the menu back to waiting.
    menu->retain();
    menu->removeFromParent();
    EXPECT_EQ(journal, std::vector<std::string>{"a-"});
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    menu->release();
    // Ends touch 2, which the removed menu no longer tracks.
    touch(&GLView::handleTouchesEnd, 2, 440, 320);
}

TEST_F(MenuTest, ActivationSendsTheScriptEventForScriptItems) {
    auto* engine = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    makeMenu();  // items made now carry the Lua script type
    // Counts the menu-click events the recording engine has received.
    auto clicks = [engine] { return std::count(engine->eventKinds.begin(), engine->eventKinds.end(), kMenuClickedEvent); };
    EXPECT_EQ(clicks(), 0);
    tap(480, 420);
    EXPECT_EQ(clicks(), 1);
    b->setEnabled(false);
    // activate called directly on a disabled item sends no event.
    b->activate();
    EXPECT_EQ(clicks(), 1) << "a disabled item sends nothing";
}

TEST_F(MenuTest, LinearLayouts) {
    makeMenu();
    menu->removeChild(c, true);
    a->setContentSize(Size(10, 20));
    b->setContentSize(Size(30, 40));

    // With the default padding of 5, the heights 20 and 40 total 65, so the top is 32.5. a sits at
    // 32.5 - 10 = 22.5, and b at 32.5 - 20 - 5 - 20 = -12.5.
    menu->alignItemsVertically();
    EXPECT_EQ(a->getPosition(), Vec2(0, 22.5f));
    EXPECT_EQ(b->getPosition(), Vec2(0, -12.5f));

    // With no padding, the widths 10 and 30 total 40, so x starts at -20. a sits at -20 + 5 = -15,
    // and b at -20 + 10 + 15 = 5.
    menu->alignItemsHorizontallyWithPadding(0);
    EXPECT_EQ(a->getPosition(), Vec2(-15, 0));
    EXPECT_EQ(b->getPosition(), Vec2(5, 0));

    b->setScale(2);  // scaled sizes count
    // b is scaled to 2 and now counts as 60 wide. The total is 10 + 5 + 60 = 75, so x starts at
    // -37.5: a at -32.5, b at -37.5 + 15 + 30 = 7.5.
    menu->alignItemsHorizontally();
    EXPECT_EQ(a->getPosition(), Vec2(-32.5f, 0));
    EXPECT_EQ(b->getPosition(), Vec2(7.5f, 0));
}

TEST_F(MenuTest, GridLayoutsFollowTheirCounts) {
    makeMenu();
    a->setContentSize(Size(10, 20));
    b->setContentSize(Size(30, 40));
    c->setContentSize(Size(50, 30));

    // Rows of 2 and 1: heights 40 and 30, total 40 + 5 + 30 = 75, y from 37.
    menu->alignItemsInColumnsWithArray(ValueVector{Value(2), Value(1)});
    // Each item sits half its own height below the row top. a is at 37 - 10 = 27 and b at 37 - 20
    // = 17. The row of two splits 960 into thirds, giving 320 - 480 = -160 and 640 - 480 = 160.
    EXPECT_EQ(a->getPosition(), Vec2(-160, 27));
    EXPECT_EQ(b->getPosition(), Vec2(160, 17));
    // The second row starts at 37 - 40 - 5 = -8, so c, 30 high, sits at -8 - 15 = -23, centred in
    // x.
    EXPECT_EQ(c->getPosition(), Vec2(0, -23));

    // Columns of 1 and 2: widths 10 and 50, measured with 10 between them
    // (total 70, x from -35) but placed 5 apart; heights 20 and 75 measured
    // with 5 between items, placed 10 apart.
    menu->alignItemsInRowsWithArray(ValueVector{Value(1), Value(2)});
    EXPECT_EQ(a->getPosition(), Vec2(-35 + 5, 20 - 320));
    EXPECT_EQ(b->getPosition(), Vec2(-20 + 25, 75 - 320));
    EXPECT_EQ(c->getPosition(), Vec2(-20 + 25, 75 - 50 - 320));
}

TEST_F(MenuTest, GridLayoutsStayWithinMismatchedCounts) {
    makeMenu();
    for (Node* item : {static_cast<Node*>(a), static_cast<Node*>(b), static_cast<Node*>(c)}) {
        item->setContentSize(Size(20, 20));
        item->setPosition(7, 7);
    }
    // Fewer counted than there are children: the extra child stays put.
    menu->alignItemsInColumnsWithArray(ValueVector{Value(1), Value(1)});
    EXPECT_EQ(a->getPosition().x, 0.0f);
    EXPECT_EQ(b->getPosition().x, 0.0f);
    EXPECT_EQ(c->getPosition(), Vec2(7, 7));

    // More counted than there are children, and empty or negative counts.
    menu->alignItemsInColumnsWithArray(ValueVector{Value(0), Value(2), Value(-3), Value(4)});
    EXPECT_EQ(a->getPosition().x, -160.0f);
    EXPECT_EQ(b->getPosition().x, 160.0f);
    // Counts 0 and -3 make no row. a and b fill the row of 2, and c is first of four columns, at
    // 960 / 5 - 480.
    EXPECT_FLOAT_EQ(c->getPosition().x, 960.0f / 5 - 480);

    c->setPosition(7, 7);
    // Rows of 2 place a and b only, so c keeps (7, 7). Empty arrays move nothing.
    menu->alignItemsInRowsWithArray(ValueVector{Value(2)});
    EXPECT_EQ(c->getPosition(), Vec2(7, 7));
    menu->alignItemsInRowsWithArray(ValueVector{});
    menu->alignItemsInColumnsWithArray(ValueVector{});
    EXPECT_EQ(c->getPosition(), Vec2(7, 7));
}

}  // namespace
}  // namespace kiln
