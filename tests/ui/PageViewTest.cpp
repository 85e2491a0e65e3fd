/*
 * Checks PageView on a live scene: how pages are placed in a ring around the current one, when a
 * drag release turns a page, how indices wrap, which pages and widgets are refused, and when a
 * dragged child loses its highlight. The fixture's makePages adds pages of the view's width, tags
 * each with its index, and keeps them in pages. It also counts every page-turn event in turns.
 * settle runs five 0.05-second frames so an automatic scroll finishes before its result is read,
 * and pageLines keeps only the dash-prefixed log lines for exact comparison.
 */
#include <functional>
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "ui/PageView.h"

namespace kiln::test {
namespace {

using ui::Layout;
using ui::PageView;
using ui::Widget;

// The page view's own log lines, without their newlines.
std::vector<std::string> pageLines(const LogCapture& logs) {
    std::vector<std::string> lines;
    for (std::string line : logs.lines()) {
        // rfind with start position 0 can only match at the beginning, so this is a prefix test.
        if (line.rfind("-----------", 0) == 0) {
            while (!line.empty() && line.back() == '\n') {
                line.pop_back();
            }
            lines.push_back(line);
        }
    }
    return lines;
}

class PageViewTest : public UiFixture {
public:
    PageView* makePages(int count, float width) {
        PageView* view = PageView::create();
        view->setContentSize(Size(width, 100));
        view->setPosition(Vec2(100, 100));
        for (int i = 0; i < count; ++i) {
            Layout* page = Layout::create();
            page->setTag(i);
            view->addPage(page);
            pages.push_back(page);
        }
        view->addEventListener([this](Ref*, PageView::EventType) { ++turns; });
        scene->addChild(view);
        return view;
    }
    // Reads a page's x in the view's coordinates; 0 marks the shown page.
    float x(int page) const { return pages[static_cast<size_t>(page)]->getPosition().x; }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            frame(0.05f);
        }
    }
    std::vector<Layout*> pages;
    int turns = 0;
};

TEST_F(PageViewTest, PagesRingAroundTheCurrentOneWithTheirLogLines) {
    struct Case {
        int count;
        std::vector<float> xs;
        std::vector<std::string> lines;
    };
    // With five 100-wide pages, the current page sits at 0, the next two to its right and the last
    // two to its left. With four pages, page 2 goes left to -200. The log lines must match
    // exactly: page 0 is logged again as -0.000000, and with four pages, page 2 is logged first at
    // 200 and then at -200.
    const std::vector<Case> cases = {
        {5,
         {0, 100, 200, -200, -100},
         {"-----------t:0----x:0.000000", "-----------t:1----x:100.000000", "-----------t:2----x:200.000000",
          "-----------t:0----x:-0.000000", "-----------t:4----x:-100.000000", "-----------t:3----x:-200.000000",
          "-----------page:0"}},
        {4,
         {0, 100, -200, -100},
         {"-----------t:0----x:0.000000", "-----------t:1----x:100.000000", "-----------t:2----x:200.000000",
          "-----------t:0----x:-0.000000", "-----------t:3----x:-100.000000", "-----------t:2----x:-200.000000",
          "-----------page:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // pages is cleared so each case's indices start at 0.
        pages.clear();
        LogCapture logs;
        PageView* view = makePages(c.count, 100);
        frame();
        for (int i = 0; i < c.count; ++i) {
            EXPECT_FLOAT_EQ(x(i), c.xs[static_cast<size_t>(i)]) << "page " << i;
            // Every page is resized to the view's 100 by 100.
            EXPECT_EQ(pages[static_cast<size_t>(i)]->getContentSize(), Size(100, 100));
        }
        EXPECT_EQ(pageLines(logs), c.lines);
        view->removeFromParent();
    }
}

TEST_F(PageViewTest, AReleaseSnapsByTheThresholdAndAlwaysTurns) {
    PageView* view = makePages(3, 120);
    frame();
    struct Case {
        float drag;
        int expectedPage;
    };
    // Threshold: a third of 120 (touch points carry rounding: keep clear of 40).
    const std::vector<Case> cases = {{-38, 0}, {-41, 1}, {-41, 2}, {-41, 0}, {41, 2}, {38, 2}};
    // Cases run in order from page 0. A drag of -38 stays short of 40 and snaps back, and each -41
    // turns forward, the third wrapping from 2 to 0. A drag of +41 turns backward from 0 to 2, and
    // +38 stays on 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        const int turnsBefore = turns;
        // x 160 lies inside the 120-wide view placed at x 100.
        down(160, 150);
        move(160 + c.drag, 150);
        up(160 + c.drag, 150);
        // A release always starts an automatic scroll, even one back to the same page.
        EXPECT_TRUE(view->isAutoScrolling());
        settle();
        EXPECT_FALSE(view->isAutoScrolling());
        EXPECT_EQ(view->getCurPageIndex(), c.expectedPage);
        EXPECT_FLOAT_EQ(x(c.expectedPage), 0);
        // Exactly one turn event fires per release, whether or not the page changed.
        EXPECT_EQ(turns, turnsBefore + 1);
    }
    // The default threshold is 120 / 3 = 40.
    EXPECT_FLOAT_EQ(view->getCustomScrollThreshold(), 40);
}

TEST_F(PageViewTest, CustomThresholdsAndWrappingIndices) {
    PageView* view = makePages(4, 120);
    frame();
    // Lowering the threshold to 10 lets the 10-point drag below turn to page 1.
    view->setCustomScrollThreshold(10);
    down(160, 150);
    move(150, 150);
    up(150, 150);
    settle();
    EXPECT_EQ(view->getCurPageIndex(), 1);
    // Indices wrap: -1 goes to the last page, 3, and 4 goes back to 0.
    view->scrollToPage(-1);
    settle();
    EXPECT_EQ(view->getCurPageIndex(), 3);
    view->scrollToPage(4);
    settle();
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_FLOAT_EQ(x(0), 0);
}

TEST_F(PageViewTest, PagesAreAddedOnceAndRemovedSafely) {
    PageView* view = makePages(2, 100);
    // Re-adding a listed page, adding null and inserting a listed page all leave two pages.
    view->addPage(pages[0]);
    view->addPage(nullptr);
    view->insertPage(pages[1], 0);
    EXPECT_EQ(view->getPages().size(), 2);
    Widget* extra = Widget::create();
    // Index 5 has no page. Without the create flag the widget is not added; with it a new page is
    // made, so the count becomes 3.
    view->addWidgetToPage(extra, 5, false);
    EXPECT_EQ(extra->getParent(), nullptr);
    view->addWidgetToPage(extra, 5, true);
    EXPECT_EQ(view->getPages().size(), 3);
    view->addWidgetToPage(Widget::create(), 0, false);
    EXPECT_EQ(pages[0]->getChildrenCount(), 1);
    frame();

    // The out-of-range index is ignored, and removing page 1 leaves two pages.
    view->removePageAtIndex(7);
    view->removePage(pages[1]);
    EXPECT_EQ(view->getPages().size(), 2);
    // Moving before the next layout pass is refused, not a read of a freed page.
    down(150, 150);
    move(120, 150);
    up(120, 150);
    settle();
    view->removeAllPages();
    EXPECT_TRUE(view->getPages().empty());
    LogCapture logs;
    view->scrollToPage(0);  // no pages: nothing to turn to
    EXPECT_FALSE(view->isAutoScrolling());
    // The request is still logged although no scroll starts.
    EXPECT_TRUE(logs.contains("-----------scrolltopage:0"));
    frame();
}

// A layout the tree refuses (the page view itself, a layout above it, one
// another node holds) is no page: it was listed unheld and laid out.
TEST_F(PageViewTest, ALayoutTheViewRefusesIsNoPage) {
    struct Setter {
        const char* who;
        std::function<void(PageView*, Layout*)> add;
    };
    const Setter setters[] = {
        {"PageView::addPage", [](PageView* view, Layout* page) { view->addPage(page); }},
        {"PageView::insertPage", [](PageView* view, Layout* page) { view->insertPage(page, 0); }},
    };
    const char* cases[] = {"the page view itself", "a layout above the view", "a layout another node holds"};
    for (const Setter& setter : setters) {
        for (const char* name : cases) {
            SCOPED_TRACE(std::string(setter.who) + ", " + name);
            pages.clear();
            PageView* view = makePages(1, 100);
            Layout* outer = Layout::create();
            // The retain keeps a reference to the view while it is detached from the scene and
            // moved under outer. The release drops that reference once outer holds the view.
            view->retain();
            view->removeFromParent();
            outer->addChild(view);
            view->release();
            scene->addChild(outer);
            Node* other = Node::create();
            Layout* held = Layout::create();
            other->addChild(held);
            // Picks this case's layout by comparing the name pointer with the cases array.
            Layout* given = name == cases[0] ? static_cast<Layout*>(view) : name == cases[1] ? outer : held;
            {
                LogCapture logs;
                setter.add(view, given);
                EXPECT_TRUE(logs.contains(std::string(setter.who) + ":"));
            }
            // The view still lists only its own first page.
            ASSERT_EQ(view->getPages().size(), 1);
            EXPECT_EQ(view->getPages().at(0), pages[0]);
            EXPECT_EQ(held->getParent(), other);
            EXPECT_EQ(outer->getParent(), scene);
            // Detaching held, settling and then removing outer runs frames and teardown with the
            // refused layout outside the view.
            held->removeFromParent();
            settle();
            outer->removeFromParent();
            frame();
        }
    }
}

TEST_F(PageViewTest, AChildKeepsItsHighlightForFivePointsSideways) {
    // There are two 200-wide pages. The 100 by 100 button at page 0's corner covers world x
    // 100..200 and y 100..200.
    PageView* view = makePages(2, 200);
    Widget* button = Widget::create();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 100));
    button->setAnchorPoint(Vec2::ZERO);
    button->setTouchEnabled(true);
    pages[0]->addChild(button);
    frame();
    down(150, 150);
    // A 4-point sideways move keeps the highlight, even with 30 points of vertical movement.
    move(154, 180);
    EXPECT_TRUE(button->isHighlighted());
    // Moving 6 points sideways, past the 5-point allowance, takes the highlight away and starts a
    // page drag.
    move(156, 150);
    EXPECT_FALSE(button->isHighlighted());
    // The page has moved 2 points, the step from the previous touch x of 154 to 156.
    EXPECT_NEAR(x(0), 2, 1e-3);
    up(156, 150);
    settle();
    // The small drag does not turn the page, so the release snaps back to page 0.
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_FLOAT_EQ(x(0), 0);
}

} // namespace
} // namespace kiln::test
