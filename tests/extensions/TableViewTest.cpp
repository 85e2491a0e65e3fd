/*
 * Exercises a table view through Feed, one object that is both its data source and its delegate
 * and that records each cell request and each notice in a log. The fixture's makeTable builds a
 * 100 x 100 table, applies a fill order and reloads, so every test starts from a laid-out table,
 * and shown lists the indices of the cells in use. The tests check offset and index lookups, where
 * index 0 sits for each fill order, the order in which cells are recycled and reused while
 * scrolling, renumbering on insert and remove, a source count that changes before a reload, touch
 * callbacks, and how long the source and delegate stay retained.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExtensionTestSupport.h"
#include "extensions/TableView.h"

namespace kiln::test {
namespace {

using extension::TableView;
using extension::TableViewCell;
using Order = TableView::VerticalFillOrder;

// A data source and delegate that logs what the table asks and tells.
class Feed : public Ref, public extension::TableViewDataSource, public extension::TableViewDelegate {
public:
    // count and heights are set together because tableCellSizeForIndex reads heights with at(): a
    // test that raises count must grow heights too, or the size query throws. The Feed is
    // autoreleased, so it lives until the pool drains unless something retains it.
    static Feed* create(ssize_t count, float height = 30) {
        auto* feed = new Feed();
        feed->count = count;
        feed->heights.assign(static_cast<size_t>(count), height);
        feed->autorelease();
        return feed;
    }
    Size tableCellSizeForIndex(TableView*, ssize_t idx) override {
        return Size(100, heights.at(static_cast<size_t>(idx)));
    }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* cell = table->dequeueCell();
        if (cell) {
            log.push_back("reuse " + std::to_string(cell->getTag()) + " for " + std::to_string(idx));
        } else {
            cell = TableViewCell::create();
            cell->setTag(++made);
            log.push_back("new " + std::to_string(cell->getTag()) + " for " + std::to_string(idx));
        }
        return cell;
    }
    // The table reads this count on reload; tests change count directly to model a source that
    // changes before the table reloads.
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }
    void scrollViewDidScroll(extension::ScrollView*) override { ++scrolls; }
    void tableCellTouched(TableView*, TableViewCell* c) override { log.push_back("touched " + idx(c)); }
    void tableCellHighlight(TableView*, TableViewCell* c) override { log.push_back("highlight " + idx(c)); }
    void tableCellUnhighlight(TableView*, TableViewCell* c) override { log.push_back("unhighlight " + idx(c)); }
    void tableCellWillRecycle(TableView*, TableViewCell* c) override { log.push_back("recycle " + idx(c)); }

    // The index the table has assigned at the moment of the callback, so a recycle line shows the
    // index the cell is leaving.
    static std::string idx(TableViewCell* c) { return std::to_string(c->getIdx()); }

    ssize_t count = 0;
    std::vector<float> heights;
    std::vector<std::string> log;
    int made = 0;
    int scrolls = 0;
};

// A 100 x 100 table at (100, 100).
class TableViewTest : public ExtensionFixture {
protected:
    // The fill order is set before reloadData so the first layout already uses it; changing it
    // later on a table with cells in use reloads again.
    TableView* makeTable(Feed* feed, Order order = Order::BOTTOM_UP) {
        TableView* table = TableView::create(feed, Size(100, 100));
        table->setDelegate(feed);
        table->setPosition(Vec2(100, 100));
        table->setVerticalFillOrder(order);
        scene->addChild(table);
        table->reloadData();
        return table;
    }
    // Sorted so that assertions do not depend on the order of the used-cell list.
    static std::vector<ssize_t> shown(TableView* table) {
        std::vector<ssize_t> out;
        for (TableViewCell* c : table->usedCells()) {
            out.push_back(c->getIdx());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// With zero cells nothing is laid out: no content size, no cells, no scroll notice and no cell
// requests.
TEST_F(TableViewTest, EmptySourceGivesNothing) {
    Feed* feed = Feed::create(0);
    TableView* table = makeTable(feed);
    EXPECT_EQ(table->getContentSize(), Size::ZERO);
    EXPECT_TRUE(table->usedCells().empty());
    EXPECT_EQ(feed->scrolls, 0);
    EXPECT_TRUE(feed->log.empty());
}

TEST_F(TableViewTest, IndexLookupOnCellBorders) {
    Feed* feed = Feed::create(4, 10);
    TableView* table = makeTable(feed);
    // Four cells of 10 put borders at 0, 10, 20, 30 and 40. Both borders of cell 1 (10 and 20)
    // resolve to 1, the content end 40 still gives the last cell, 41 lies past every cell and
    // gives -1, and a negative y gives 0.
    const struct {
        float y;
        ssize_t index;
    } cases[] = {{0, 0}, {5, 0}, {10, 1}, {20, 1}, {25, 2}, {40, 3}, {41, -1}, {-5, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(table->_indexFromOffset(Vec2(0, c.y)), c.index) << "y " << c.y;
    }
    // Unequal heights: cell 2 starts at 10 + 40 = 50 and ends at 55, so y 52 falls in it; the
    // content is 10 + 40 + 5 + 20 = 75.
    feed->heights = {10, 40, 5, 20};
    table->reloadData();
    EXPECT_EQ(table->getContentSize().height, 75);
    EXPECT_EQ(table->_offsetFromIndex(2), Vec2(0, 50));
    EXPECT_EQ(table->_indexFromOffset(Vec2(0, 52)), 2);
}

TEST_F(TableViewTest, FillOrderDecidesWhereIndexZeroSits) {
    // Ten cells of 30 in a 100-point window: content 300.
    Feed* feed = Feed::create(10);
    // Top down puts index 0 at content y 300 - 30 = 270; offset 100 - 300 = -200 shows content y
    // 200..300, holding cells 0 to 3 (cell 3 spans 180..210).
    TableView* down = makeTable(feed, Order::TOP_DOWN);
    EXPECT_EQ(down->getContentOffset(), Vec2(0, -200));  // the top end in view
    EXPECT_EQ(shown(down), (std::vector<ssize_t>{0, 1, 2, 3}));
    EXPECT_EQ(down->cellAtIndex(0)->getPosition(), Vec2(0, 270));

    Feed* feed2 = Feed::create(10);
    // Bottom up puts index 0 at the bottom and index 9 at 270, so the same window shows 6 to 9 and
    // index 3 has no cell, which makes cellAtIndex return nullptr.
    TableView* up = makeTable(feed2, Order::BOTTOM_UP);
    EXPECT_EQ(shown(up), (std::vector<ssize_t>{6, 7, 8, 9}));
    EXPECT_EQ(up->cellAtIndex(9)->getPosition(), Vec2(0, 270));
    EXPECT_EQ(up->cellAtIndex(3), nullptr);

    // With cells in use a new order reloads.
    feed2->log.clear();
    up->setVerticalFillOrder(Order::TOP_DOWN);
    EXPECT_EQ(feed2->log.front(), "recycle 6");
    EXPECT_EQ(shown(up), (std::vector<ssize_t>{0, 1, 2, 3}));
}

TEST_F(TableViewTest, ScrollingRecyclesCellsInOrderAndReusesThem) {
    Feed* feed = Feed::create(20);
    TableView* table = makeTable(feed, Order::TOP_DOWN);  // content 600, offset -500
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{0, 1, 2, 3}));
    feed->log.clear();
    // Down by five cells in one step: the window's top edge lies on the
    // border of cells 4 and 5, which belongs to 4. 0..3 leave lowest first,
    // 4..8 arrive in ascending order on the cells in the order they left.
    table->setContentOffset(Vec2(0, -500 + 150));
    // Tags 1 to 4 were made for indices 0 to 3, so "reuse 1 for 4" is index 0's object now showing
    // 4. The window's bottom edge at content y 350 lies in cell 8 (330..360), which needs a fifth
    // object.
    EXPECT_EQ(feed->log, (std::vector<std::string>{"recycle 0", "recycle 1", "recycle 2", "recycle 3",
                                                    "reuse 1 for 4", "reuse 2 for 5", "reuse 3 for 6",
                                                    "reuse 4 for 7", "new 5 for 8"}));
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{4, 5, 6, 7, 8}));
    feed->log.clear();
    // Back up: the high end leaves highest first.
    table->setContentOffset(Vec2(0, -500 + 60));
    // The window now covers content y 440..540. Cells 8, 7 and 6 held tags 5, 4 and 3, and those
    // objects are taken again in the order they left, for indices 1, 2 and 3.
    EXPECT_EQ(feed->log, (std::vector<std::string>{"recycle 8", "recycle 7", "recycle 6", "reuse 5 for 1",
                                                    "reuse 4 for 2", "reuse 3 for 3"}));
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{1, 2, 3, 4, 5}));
    // The way back needed no new object, and every freed cell was reused.
    EXPECT_EQ(feed->made, 5);
    EXPECT_TRUE(table->freedCells().empty());
}

TEST_F(TableViewTest, InsertAndRemoveRenumberTheShownCells) {
    Feed* feed = Feed::create(10);
    TableView* table = makeTable(feed, Order::TOP_DOWN);
    // second keeps the object shown at index 1 so the test can follow it through renumbering.
    TableViewCell* second = table->cellAtIndex(1);
    // The source grows first: after the insert the content is 11 x 30 = 330 and index 1 has a
    // cell, both read from the updated source.
    feed->count = 11;
    feed->heights.push_back(30);
    table->insertCellAtIndex(1);
    EXPECT_EQ(second->getIdx(), 2);
    EXPECT_EQ(table->cellAtIndex(2), second);
    EXPECT_NE(table->cellAtIndex(1), nullptr);
    EXPECT_EQ(table->getContentSize().height, 330);

    // Renumbering follows the used list, which a scroll notice sorts.
    table->setContentOffset(table->getContentOffset());
    feed->count = 10;
    feed->heights.pop_back();
    table->removeCellAtIndex(1);
    // Removing index 1 shifts the later shown cells down by one, so second is at 1 again.
    EXPECT_EQ(second->getIdx(), 1);
    EXPECT_EQ(table->cellAtIndex(1), second);
    // A cell that is not shown: nothing happens until a reload.
    feed->log.clear();
    feed->count = 9;
    // heights still has ten entries, enough for the nine the source now reports.
    table->removeCellAtIndex(8);
    EXPECT_TRUE(feed->log.empty());
    table->reloadData();
    // The reload applies the count of nine: 9 x 30 = 270.
    EXPECT_EQ(table->getContentSize().height, 270);
}

TEST_F(TableViewTest, ACountChangedBeforeTheReloadUsesOnlyTheLaidOutCells) {
    // The source's count changes after a reload; the table scrolls before the
    // next one. It must look only at the positions it computed.
    const struct {
        ssize_t before;
        ssize_t after;
        Order order;
        std::vector<ssize_t> shownBeforeReload;
    } cases[] = {
        {3, 5000, Order::BOTTOM_UP, {0, 1, 2}},
        {3, 5000, Order::TOP_DOWN, {0, 1, 2}},
        {0, 50, Order::BOTTOM_UP, {}},
    };
    // Each table is laid out for c.before cells, then the source jumps to c.after without a
    // reload. Scrolling keeps to the computed positions: three cells with 5000 in the source still
    // shows 0..2, and an empty layout shows nothing although the source reports 50.
    for (const auto& c : cases) {
        Feed* feed = Feed::create(c.before);
        TableView* table = makeTable(feed, c.order);
        feed->count = c.after;
        feed->heights.assign(static_cast<size_t>(c.after), 30);
        table->setContentOffset(Vec2(0, -20));
        EXPECT_EQ(shown(table), c.shownBeforeReload) << c.before << " -> " << c.after;
        table->reloadData();
        EXPECT_EQ(table->getContentSize().height, 30.0f * static_cast<float>(c.after));
        table->setContentOffset(Vec2(0, -20));
        for (ssize_t index : shown(table)) {
            EXPECT_LT(index, c.after);
        }
        // Removed so that each case leaves no table behind in the scene.
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, TouchesHighlightAndReportCells) {
    Feed* feed = Feed::create(10);
    makeTable(feed, Order::TOP_DOWN);
    // Cell 0 covers y 170..200 on screen, cell 1 140..170.
    feed->log.clear();
    // A tap inside cell 0 with no movement highlights it, unhighlights it and then reports the
    // touch.
    tap(150, 185);
    EXPECT_EQ(feed->log, (std::vector<std::string>{"highlight 0", "unhighlight 0", "touched 0"}));

    feed->log.clear();
    down(150, 155);
    // Moving 15 points unhighlights the cell, and the lift then reports no touch.
    move(150, 140);  // past the drag threshold
    up(150, 140);
    EXPECT_EQ(feed->log, (std::vector<std::string>{"highlight 1", "unhighlight 1"}));

    // Sliding across a vertical table does not pass the threshold; a lift
    // outside the table reports no touch.
    for (int i = 0; i < 30; ++i) frame();
    feed->log.clear();
    down(150, 185);
    move(250, 185);
    up(250, 185);
    EXPECT_EQ(feed->log, (std::vector<std::string>{"highlight 0", "unhighlight 0"}));

    feed->log.clear();
    // With a second finger down, lifting the first reports no touch.
    down(150, 185, 1);
    down(150, 155, 2);  // a second finger
    up(150, 185, 1);
    up(150, 155, 2);
    EXPECT_EQ(feed->log, (std::vector<std::string>{"highlight 0", "unhighlight 0"}));
    feed->log.clear();
    down(150, 185);
    // A cancel unhighlights without reporting a touch.
    cancel(150, 185);
    EXPECT_EQ(feed->log, (std::vector<std::string>{"highlight 0", "unhighlight 0"}));
}

TEST_F(TableViewTest, SourceAndDelegateAreHeldUntilCleanup) {
    Feed* feed = Feed::create(10);
    feed->retain();
    TableView* table = makeTable(feed);
    frame();  // drains the pool
    // Feed starts with one reference held by the autorelease pool; retain adds this test's and the
    // table adds one as data source and one as delegate. Draining the pool leaves 3.
    EXPECT_EQ(feed->getReferenceCount(), 3u);  // this test, data source, delegate
    // Retained so the table outlives its removal and can still be queried; removal with cleanup
    // drops both of the table's references to feed, leaving 1, and clears the data source.
    table->retain();
    table->removeFromParent();  // with cleanup
    EXPECT_EQ(feed->getReferenceCount(), 1u);
    EXPECT_EQ(table->getDataSource(), nullptr);
    table->release();
    feed->release();
}

} // namespace
} // namespace kiln::test
