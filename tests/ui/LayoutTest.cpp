/*
 * Checks how layouts place their widget children under linear, lane-split and relative
 * arrangements. It also checks how layout parameters are supplied, kept per kind, copied and
 * cloned. Most tests build a layout with fixed-size block children, call forceDoLayout to arrange
 * them at once, and compare positions with values worked out by hand. One test uses the scene
 * fixture to show that without that call the arrangement waits for the next frame. Relative tests
 * show that a child added before its target is resolved in a later pass and that names which never
 * resolve still let the layout finish.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "scene/Node.h"
#include "ui/Layout.h"
#include "ui/LayoutBoxes.h"
#include "ui/LayoutManager.h"
#include "ui/LayoutParameter.h"

namespace kiln::test {
namespace {

using ui::HBox;
using ui::Layout;
using ui::LayoutParameter;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeBox;
using ui::RelativeLayoutParameter;
using ui::VBox;
using ui::Widget;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// The size is honoured only when the widget does not ignore it, so that flag is cleared first.
Widget* block(float w, float h, Vec2 anchor = Vec2::ZERO) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(w, h));
    widget->setAnchorPoint(anchor);
    return widget;
}

LinearLayoutParameter* linear(Gravity gravity, Margin margin = Margin()) {
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

// One table row: expected holds each child's position after layout, in the order the children were
// added, and columns splits the layout into lanes across the stacking direction.
struct LinearCase {
    const char* name;
    Layout::Type type;
    Size layoutSize;
    int64_t columns;
    std::vector<Size> sizes;
    std::vector<Vec2> anchors;  // empty: all (0, 0)
    std::vector<Gravity> gravities;  // empty: all NONE
    std::vector<Margin> margins;  // empty: all zero
    std::vector<Vec2> expected;
};

// Horizontal layouts split the height into lanes in the same way. With no gravity, two 45-high
// lanes put the first child at 90 - 20 = 70 and the second at 45 - 20 = 25, and the third starts
// the next column at x 30. With CENTER_VERTICAL the expected lane centres are 30 and 60, a third
// and two thirds of 90, with the first child on the lower one.
TEST(LinearLayoutTest, ChildrenArePlacedAtTheArrangementsPositions) {
    // Margin takes left, top, right, bottom. In the vertical margin case the first child sits at x
    // 5 and y 100 - 4 - 10 = 86, and the second at 86 - 2 - 4 - 10 = 70. In the horizontal case
    // the second child starts at 5 + 30 + 3 + 5 = 43.
    const Margin m(5, 4, 3, 2);
    // Without margins a vertical stack starts at the top: 100 - 30 = 70, then 40. Gravity across
    // the stacking direction applies, while gravity along it, such as BOTTOM in a vertical layout,
    // falls back to the start edge. With two lanes, a vertical layout fills a row before dropping
    // down. Each lane is half the width: CENTER_HORIZONTAL centres in it (50 - 20 = 30), and RIGHT
    // fills lanes from the right (160, then 60). Zero or negative column counts behave as one.
    const std::vector<LinearCase> cases = {
        {"vertical stack", Layout::Type::VERTICAL, Size(100, 100), 1, {{50, 30}, {50, 30}}, {}, {}, {},
         {{0, 70}, {0, 40}}},
        {"vertical gravities", Layout::Type::VERTICAL, Size(100, 100), 1, {{20, 10}, {20, 10}, {20, 10}},
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, {Gravity::RIGHT, Gravity::CENTER_HORIZONTAL, Gravity::BOTTOM},
         {}, {{90, 95}, {50, 85}, {10, 75}}},
        {"vertical margins", Layout::Type::VERTICAL, Size(100, 100), 1, {{20, 10}, {20, 10}}, {}, {}, {m, m},
         {{5, 86}, {5, 70}}},
        {"vertical lanes", Layout::Type::VERTICAL, Size(200, 100), 2, {{40, 30}, {40, 30}, {40, 30}, {40, 30}}, {},
         {}, {}, {{0, 70}, {100, 70}, {0, 40}, {100, 40}}},
        {"vertical lanes centred", Layout::Type::VERTICAL, Size(200, 100), 2, {{40, 30}, {40, 30}}, {},
         {Gravity::CENTER_HORIZONTAL, Gravity::CENTER_HORIZONTAL}, {}, {{30, 70}, {130, 70}}},
        {"vertical lanes from the right", Layout::Type::VERTICAL, Size(200, 100), 2, {{40, 30}, {40, 30}}, {},
         {Gravity::RIGHT, Gravity::RIGHT}, {}, {{160, 70}, {60, 70}}},
        {"zero columns act as one", Layout::Type::VERTICAL, Size(100, 100), 0, {{50, 30}, {50, 30}}, {}, {}, {},
         {{0, 70}, {0, 40}}},
        {"negative columns act as one", Layout::Type::VERTICAL, Size(100, 100), -3, {{50, 30}, {50, 30}}, {}, {},
         {}, {{0, 70}, {0, 40}}},
        {"horizontal row", Layout::Type::HORIZONTAL, Size(100, 90), 1, {{30, 20}, {30, 20}}, {}, {}, {},
         {{0, 70}, {30, 70}}},
        {"horizontal gravities", Layout::Type::HORIZONTAL, Size(100, 90), 1, {{30, 20}, {30, 20}, {30, 20}}, {},
         {Gravity::BOTTOM, Gravity::CENTER_VERTICAL, Gravity::RIGHT}, {}, {{0, 0}, {30, 35}, {60, 70}}},
        {"horizontal margins", Layout::Type::HORIZONTAL, Size(100, 90), 1, {{30, 20}, {30, 20}}, {}, {}, {m, m},
         {{5, 66}, {43, 66}}},
        {"horizontal lanes centred at thirds", Layout::Type::HORIZONTAL, Size(100, 90), 2,
         {{30, 20}, {30, 20}, {30, 20}}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
         {Gravity::CENTER_VERTICAL, Gravity::CENTER_VERTICAL, Gravity::CENTER_VERTICAL}, {},
         {{15, 30}, {15, 60}, {45, 30}}},
        {"horizontal lanes from the top", Layout::Type::HORIZONTAL, Size(100, 90), 2,
         {{30, 20}, {30, 20}, {30, 20}}, {}, {}, {}, {{0, 70}, {0, 25}, {30, 70}}},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = Layout::create();
        layout->setContentSize(c.layoutSize);
        layout->setLayoutType(c.type);
        layout->setColumnCount(c.columns);
        std::vector<Widget*> children;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // Empty anchor, gravity and margin lists mean the default for every child.
            Widget* child = block(c.sizes[i].width, c.sizes[i].height, c.anchors.empty() ? Vec2::ZERO : c.anchors[i]);
            child->setLayoutParameter(linear(c.gravities.empty() ? Gravity::NONE : c.gravities[i],
                                             c.margins.empty() ? Margin() : c.margins[i]));
            layout->addChild(child);
            children.push_back(child);
        }
        // ForceDoLayout arranges the children now instead of waiting for the next visit.
        layout->forceDoLayout();
        for (size_t i = 0; i < children.size(); ++i) {
            // Positions are compared within 1e-3 because lane and centre positions come from float
            // division.
            EXPECT_NEAR(children[i]->getPosition().x, c.expected[i].x, 1e-3) << "child " << i;
            EXPECT_NEAR(children[i]->getPosition().y, c.expected[i].y, 1e-3) << "child " << i;
        }
    }
}

TEST(LinearLayoutTest, ChildrenWithoutALinearParameterOrNotWidgetsStay) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    Node* plain = Node::create();
    plain->setPosition(Vec2(7, 7));
    Widget* relativeOnly = block(10, 10);
    relativeOnly->setPosition(Vec2(9, 9));
    layout->addChild(plain);
    layout->addChild(relativeOnly);
    // The relative parameter is set after the child joins the layout, and setLayoutType then runs
    // over the existing children.
    relativeOnly->setLayoutParameter(RelativeLayoutParameter::create());
    layout->setLayoutType(Layout::Type::VERTICAL);  // gives a linear one, but the relative one was set last?
    // setLayoutType supplies a linear parameter, which becomes the current one.
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(relativeOnly->getLayoutParameter()), nullptr);
    layout->forceDoLayout();
    // A plain Node takes no layout parameter and stays at (7, 7). The widget, now linear, goes to
    // the top: 100 - 10 = 90.
    EXPECT_EQ(plain->getPosition(), Vec2(7, 7));
    EXPECT_EQ(relativeOnly->getPosition(), Vec2(0, 90));
}

struct RelativeCase {
    Align align;
    Vec2 expected;
};

// Margin (1, 2, 3, 4) gives left 1, top 2, right 3, bottom 4, and half the placed widget is 5 by
// 3. Parent alignments give left x = 1 + 5 = 6, right x = 200 - 3 - 5 = 192, top y = 100 - 2 - 3 =
// 95 and bottom y = 4 + 3 = 7, and NONE acts as top-left. Alignments relative to R give above y =
// 60 + 4 + 3 = 67, below y = 40 - 2 - 3 = 35, left-of x = 80 - 3 - 5 = 72 and right-of x = 120 + 1
// + 5 = 126. Edge-aligned variants give 86 and 112, or 55 and 47.
TEST(RelativeLayoutTest, EveryAlignmentPlacesAtItsPosition) {
    // Layout 200 x 100; the named widget R sits at (80, 40) with size 40 x 20
    // (boundaries left 80, right 120, bottom 40, top 60); the placed widget is
    // 10 x 6 with anchor (0.5, 0.5) and margin (1, 2, 3, 4).
    const std::vector<RelativeCase> cases = {
        {Align::NONE, {6, 95}},
        {Align::PARENT_TOP_LEFT, {6, 95}},
        {Align::PARENT_TOP_CENTER_HORIZONTAL, {100, 95}},
        {Align::PARENT_TOP_RIGHT, {192, 95}},
        {Align::PARENT_LEFT_CENTER_VERTICAL, {6, 50}},
        {Align::CENTER_IN_PARENT, {100, 50}},
        {Align::PARENT_RIGHT_CENTER_VERTICAL, {192, 50}},
        {Align::PARENT_LEFT_BOTTOM, {6, 7}},
        {Align::PARENT_BOTTOM_CENTER_HORIZONTAL, {100, 7}},
        {Align::PARENT_RIGHT_BOTTOM, {192, 7}},
        {Align::LOCATION_ABOVE_LEFTALIGN, {86, 67}},
        {Align::LOCATION_ABOVE_CENTER, {100, 67}},
        {Align::LOCATION_ABOVE_RIGHTALIGN, {112, 67}},
        {Align::LOCATION_LEFT_OF_TOPALIGN, {72, 55}},
        {Align::LOCATION_LEFT_OF_CENTER, {72, 50}},
        {Align::LOCATION_LEFT_OF_BOTTOMALIGN, {72, 47}},
        {Align::LOCATION_RIGHT_OF_TOPALIGN, {126, 55}},
        {Align::LOCATION_RIGHT_OF_CENTER, {126, 50}},
        {Align::LOCATION_RIGHT_OF_BOTTOMALIGN, {126, 47}},
        {Align::LOCATION_BELOW_LEFTALIGN, {86, 35}},
        {Align::LOCATION_BELOW_CENTER, {100, 35}},
        {Align::LOCATION_BELOW_RIGHTALIGN, {112, 35}},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        Layout* layout = RelativeBox::create(Size(200, 100));
        Widget* named = block(40, 20);
        auto* namedParameter = RelativeLayoutParameter::create();
        namedParameter->setRelativeName("R");
        namedParameter->setAlign(Align::PARENT_LEFT_BOTTOM);
        // R's margin puts it 80 from the left and 40 from the bottom, at (80, 40).
        namedParameter->setMargin(Margin(80, 0, 0, 40));
        named->setLayoutParameter(namedParameter);
        Widget* placed = block(10, 6, Vec2(0.5f, 0.5f));
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setAlign(c.align);
        parameter->setRelativeToWidgetName("R");
        parameter->setMargin(Margin(1, 2, 3, 4));
        placed->setLayoutParameter(parameter);
        layout->addChild(placed);  // before the named widget: it waits a pass
        layout->addChild(named);
        layout->forceDoLayout();
        EXPECT_EQ(named->getPosition(), Vec2(80, 40));
        EXPECT_NEAR(placed->getPosition().x, c.expected.x, 1e-3);
        EXPECT_NEAR(placed->getPosition().y, c.expected.y, 1e-3);
    }
}

TEST(RelativeLayoutTest, UnresolvableNamesEndAfterOnePassPerChild) {
    Layout* layout = RelativeBox::create(Size(200, 100));
    // Every parameter gets a top margin of 3.
    auto relative = [](const std::string& name, const std::string& to, Align align) {
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setRelativeName(name);
        parameter->setRelativeToWidgetName(to);
        parameter->setAlign(align);
        parameter->setMargin(Margin(0, 3, 0, 0));
        return parameter;
    };
    Widget* missing = block(10, 10);
    missing->setLayoutParameter(relative("m", "nobody", Align::LOCATION_BELOW_CENTER));
    Widget* a = block(10, 10);
    a->setPosition(Vec2(11, 12));
    a->setLayoutParameter(relative("a", "b", Align::LOCATION_BELOW_LEFTALIGN));
    Widget* b = block(10, 10);
    b->setPosition(Vec2(13, 14));
    b->setLayoutParameter(relative("b", "a", Align::LOCATION_ABOVE_LEFTALIGN));
    Widget* self = block(10, 10);
    self->setPosition(Vec2(15, 16));
    self->setLayoutParameter(relative("s", "s", Align::LOCATION_RIGHT_OF_CENTER));
    for (Widget* w : {missing, a, b, self}) {
        layout->addChild(w);
    }
    layout->forceDoLayout();
    // The widget whose target never appears is still placed, at (0, -3). The mutual pair a and b
    // and the self-referring s keep the positions set before layout, and the call returning at all
    // shows the passes stop.
    EXPECT_EQ(missing->getPosition(), Vec2(0, -3));
    EXPECT_EQ(a->getPosition(), Vec2(11, 12));
    EXPECT_EQ(b->getPosition(), Vec2(13, 14));
    EXPECT_EQ(self->getPosition(), Vec2(15, 16));
}

TEST(LayoutTest, ChildrenGetTheParameterTheirArrangementNeeds) {
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::Type::VERTICAL);
    Widget* child = block(10, 10);
    layout->addChild(child);
    auto* first = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getGravity(), Gravity::NONE);
    // Switching to RELATIVE adds a relative parameter and makes it current. The linear one is
    // still held and is returned when asked for by type.
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()), nullptr);
    EXPECT_EQ(child->getLayoutParameter(LayoutParameter::Type::LINEAR), first);
    // ABSOLUTE supplies nothing, so the relative parameter stays current.
    layout->setLayoutType(Layout::Type::ABSOLUTE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()), nullptr);
    child->setLayoutParameter(nullptr);  // ignored
    EXPECT_NE(child->getLayoutParameter(), nullptr);
}

using LayoutSceneTest = UiFixture;

TEST_F(LayoutSceneTest, ArrangementWaitsForTheNextVisit) {
    VBox* box = VBox::create(Size(100, 100));
    Widget* a = block(10, 30);
    box->addChild(a);
    scene->addChild(box);
    frame();
    EXPECT_EQ(a->getPosition(), Vec2(0, 70));
    Widget* b = block(10, 30);
    box->addChild(b);
    // Neither adding a child nor resizing rearranges at once, so a still reads the old 70.
    box->setContentSize(Size(100, 200));
    EXPECT_EQ(a->getPosition(), Vec2(0, 70));
    frame();
    // After the frame the 200-high box stacks from the top: 200 - 30 = 170, then 140.
    EXPECT_EQ(a->getPosition(), Vec2(0, 170));
    EXPECT_EQ(b->getPosition(), Vec2(0, 140));
}

TEST(LayoutCloneTest, ClonesCopyWidgetChildrenAndTheirParameters) {
    HBox* box = HBox::create(Size(300, 50));
    box->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    box->setBackGroundColor(Color3B(1, 2, 3));
    box->setClippingEnabled(true);
    box->setLoopFocus(true);
    box->setColumnCount(3);
    box->setTag(7);
    box->setName("box");
    Widget* child = block(20, 20);
    box->addChild(child);
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
    parameter->setGravity(Gravity::BOTTOM);
    parameter->setMargin(Margin(1, 2, 3, 4));
    // A relative parameter is added too, so the clone can be checked for both kinds.
    child->setLayoutParameter(RelativeLayoutParameter::create());
    child->setLayoutParameter(parameter);  // linear is current again
    // The clone leaves out this plain Node child: only widget children are copied, as the count of
    // 1 shows.
    box->addChild(Node::create());

    auto* copy = dynamic_cast<Layout*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "Layout");
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(copy->getContentSize(), Size(300, 50));
    EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(copy->getBackGroundColor(), Color3B(1, 2, 3));
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_EQ(copy->getColumnCount(), 1);  // not copied
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getName(), "box");
    ASSERT_EQ(copy->getChildrenCount(), 1);
    auto* childCopy = dynamic_cast<Widget*>(copy->getChildren().at(0));
    ASSERT_NE(childCopy, nullptr);
    EXPECT_NE(childCopy, child);
    auto* parameterCopy = dynamic_cast<LinearLayoutParameter*>(childCopy->getLayoutParameter());
    ASSERT_NE(parameterCopy, nullptr);
    EXPECT_NE(parameterCopy, parameter);
    EXPECT_EQ(parameterCopy->getGravity(), Gravity::BOTTOM);
    EXPECT_TRUE(parameterCopy->getMargin().equals(Margin(1, 2, 3, 4)));
    // The relative parameter is copied as well, even though it is not current.
    EXPECT_NE(childCopy->getLayoutParameter(LayoutParameter::Type::RELATIVE), nullptr);
}

TEST(LayoutParameterTest, CopiesAndClonesKeepTheirKindsRules) {
    auto* relative = RelativeLayoutParameter::create();
    relative->setMargin(Margin(1, 2, 3, 4));
    relative->setAlign(Align::CENTER_IN_PARENT);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("you");

    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(Gravity::TOP);
    linear->copyProperties(relative);  // another kind: margin only
    EXPECT_TRUE(linear->getMargin().equals(Margin(1, 2, 3, 4)));
    EXPECT_EQ(linear->getGravity(), Gravity::TOP);
    EXPECT_EQ(linear->getLayoutType(), LayoutParameter::Type::LINEAR);

    // A clone keeps its kind and copies the align and both names.
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), Align::CENTER_IN_PARENT);
    EXPECT_EQ(copy->getRelativeName(), "me");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "you");
    // A bare LayoutParameter has type NONE.
    EXPECT_EQ(LayoutParameter::create()->getLayoutType(), LayoutParameter::Type::NONE);
}

TEST(LayoutBoxTest, BoxesArePresetLayouts) {
    EXPECT_EQ(HBox::create()->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(VBox::create()->getLayoutType(), Layout::Type::VERTICAL);
    RelativeBox* box = RelativeBox::create(Size(30, 40));
    EXPECT_EQ(box->getLayoutType(), Layout::Type::RELATIVE);
    EXPECT_EQ(box->getContentSize(), Size(30, 40));
    EXPECT_EQ(box->getAnchorPoint(), Vec2::ZERO);
    // The clone is built as a plain Layout, not a RelativeBox, but it carries the RELATIVE type.
    Widget* copy = box->clone();
    EXPECT_EQ(dynamic_cast<RelativeBox*>(copy), nullptr);
    EXPECT_EQ(dynamic_cast<Layout*>(copy)->getLayoutType(), Layout::Type::RELATIVE);
}

} // namespace
} // namespace kiln::test
