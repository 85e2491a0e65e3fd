/*
 * Exercises the UI helper functions and two neighbouring pieces through their public calls. One
 * test checks that UTF-8 substrings count characters and give empty text for malformed input.
 * Another builds a small node tree and checks that the widget searches go depth first, test the
 * start node itself and do not descend through plain nodes. A third drives a layout component
 * against a parent that is resized and toggles the global layout switch, and the last checks that
 * every registered widget class can be built by name.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/ObjectFactory.h"
#include "ui/Helper.h"
#include "ui/Layout.h"
#include "ui/LayoutComponent.h"
#include "ui/WidgetFactory.h"

namespace kiln::test {
namespace {

using ui::Helper;
using ui::Layout;
using ui::LayoutComponent;
using ui::Widget;

TEST(HelperTest, SubstringsCountCharactersNotBytes) {
    const std::string text = "a\xc3\xa9\xe4\xb8\xad" "b";  // a, é, 中, b: seven bytes
    struct Case {
        std::string text;
        size_t start;
        size_t length;
        std::string expected;
    };
    // Start and length are in characters. Start 1 with length 2 takes the second and third
    // characters, and start 4 is past all four characters, so it yields empty text. Length npos
    // runs to the end, so start 3 gives only the last character.
    const std::vector<Case> cases = {
        {text, 1, 2, "\xc3\xa9\xe4\xb8\xad"},
        {text, 0, 10, text},
        {text, 4, 1, ""},
        {text, 3, std::string::npos, "b"},
        {text, 0, 0, ""},
        {"\x80" "abc", 0, 2, ""},
        {"ab\xff", 0, 3, ""},
        {"ab\xe4\xb8", 0, 3, "ab\xe4\xb8"},  // a cut-off last character: the bytes there are
    };
    for (const Case& c : cases) {
        // The streamed start and length label a failing case.
        EXPECT_EQ(Helper::getSubStringOfUTF8String(c.text, c.start, c.length), c.expected)
            << c.start << "+" << c.length;
    }
}

TEST(HelperTest, SearchesVisitWidgetsDepthFirstAndSkipPlainNodes) {
    Layout* root = Layout::create();
    Layout* branch = Layout::create();
    Widget* leaf = Widget::create();
    leaf->setTag(3);
    leaf->setName("leaf");
    leaf->setActionTag(30);
    Widget* sibling = Widget::create();
    sibling->setTag(3);
    Node* plain = Node::create();
    Widget* hidden = Widget::create();
    hidden->setName("hidden");
    plain->addChild(hidden);
    branch->addChild(leaf);
    root->addChild(branch);
    root->addChild(sibling);
    root->addChild(plain);
    // Both leaf and sibling carry tag 3. Leaf wins because the search finishes the branch subtree
    // before it moves on to root's next child.
    EXPECT_EQ(Helper::seekWidgetByTag(root, 3), leaf);
    EXPECT_EQ(Helper::seekWidgetByName(root, "leaf"), leaf);
    // Names must match in full, so a prefix finds nothing.
    EXPECT_EQ(Helper::seekWidgetByName(root, "lea"), nullptr);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 30), leaf);
    // Hidden sits under a plain Node, and the search does not go through non-widget nodes, so it
    // is never reached.
    EXPECT_EQ(Helper::seekWidgetByName(root, "hidden"), nullptr);
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 3), nullptr);
    // The start node is checked before its children, so once root carries tag 3 it is returned
    // ahead of leaf.
    root->setTag(3);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 3), root);
}

TEST(HelperTest, TheLayoutComponentPlacesAgainstACorner) {
    Node* parent = Node::create();
    parent->setContentSize(Size(300, 200));
    Node* child = Node::create();
    parent->addChild(child);
    LayoutComponent* component = LayoutComponent::create();
    ASSERT_TRUE(child->addComponent(component));
    component->setReferencePoint(LayoutComponent::ReferencePoint::TOP_RIGHT);
    component->setRelativePosition(Vec2(10, 20));
    // TOP_RIGHT measures the offset from the parent's top-right corner: (300 - 10, 200 - 20) =
    // (290, 180). The percent position is that offset divided by the parent size.
    EXPECT_EQ(child->getPosition(), Vec2(290, 180));
    EXPECT_EQ(component->getPercentPosition(), Vec2(10.0f / 300, 20.0f / 200));

    component->setUsingPercentContentSize(true);
    component->setPercentContentSize(Vec2(0.5f, 0.25f));
    // Percent content size multiplies the parent size: 300 x 0.5 = 150 and 200 x 0.25 = 50.
    EXPECT_EQ(child->getContentSize(), Size(150, 50));

    parent->setContentSize(Size(600, 400));
    // With the layout system switched off, doLayout leaves the child where it was even though the
    // parent doubled. The switch is set through a static call, so it is turned back on before the
    // test ends.
    Helper::changeLayoutSystemActiveState(false);
    Helper::doLayout(parent);
    EXPECT_EQ(child->getPosition(), Vec2(290, 180));
    Helper::changeLayoutSystemActiveState(true);
    Helper::doLayout(parent);
    // Laid out again against 600 x 400: the position is (600 - 10, 400 - 20), and the size is half
    // by a quarter of the new parent.
    EXPECT_EQ(child->getPosition(), Vec2(590, 380));
    EXPECT_EQ(child->getContentSize(), Size(300, 100));

    component->setUsingPercentPosition(true);
    component->setPercentPosition(Vec2(0.5f, 0.5f));
    // Percent position now takes over from the corner offset: half of 600 x 400.
    EXPECT_EQ(child->getPosition(), Vec2(300, 200));
}

TEST(WidgetFactoryTest, EveryWidgetClassIsCreatedByName) {
    // Registering twice must be harmless.
    ui::registerWidgetClasses();
    ui::registerWidgetClasses();
    // Each pair holds a factory name and the description the created widget reports; Text reports
    // Label.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Layout", "Layout"},         {"ScrollView", "ScrollView"}, {"ListView", "ListView"},
        {"PageView", "PageView"},     {"Text", "Label"},            {"TextBMFont", "TextBMFont"},
        {"TextAtlas", "TextAtlas"},   {"ImageView", "ImageView"},   {"LoadingBar", "LoadingBar"},
        {"Button", "Button"},         {"CheckBox", "CheckBox"},     {"Slider", "Slider"},
        {"TextField", "TextField"},
    };
    for (const auto& entry : names) {
        auto* widget = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject(entry.first));
        ASSERT_NE(widget, nullptr) << entry.first;
        EXPECT_EQ(widget->getDescription(), entry.second);
    }
}

} // namespace
} // namespace kiln::test
