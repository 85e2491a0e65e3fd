/*
 * Checks how RichText lays text, image and custom-node elements into rows, how it estimates how
 * many characters fit, and how it refuses bad elements and indices. It also checks where the drawn
 * result sits against the widget's box. Elements are pushed, and formatText builds renderers into
 * the renderer container. The tests then read back content size, renderer positions, label
 * strings, or screen pixels for the image tests that need a scene. fixedWidth turns off size
 * adapting so rows wrap at the given width, and the layout replaces its placeholder height of 10.
 */
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "text/Label.h"
#include "ui/RichText.h"

namespace kiln::test {
namespace {

using ui::RichElement;
using ui::RichElementCustomNode;
using ui::RichElementImage;
using ui::RichElementText;
using ui::RichText;

// A plain node of a given size, used as a custom element's content so its position can be checked
// exactly.
Node* block(float w, float h) {
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

RichText* fixedWidth(float width) {
    RichText* text = RichText::create();
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(width, 10));
    return text;
}

std::vector<std::string> labelStrings(RichText* text) {
    std::vector<std::string> strings;
    // Only Label renderers are collected, in child order, so image and custom-node renderers are
    // skipped.
    for (Node* node : text->getRenderersContainer()->getChildren()) {
        if (auto* label = dynamic_cast<Label*>(node)) {
            strings.push_back(label->getString());
        }
    }
    return strings;
}

TEST(RichTextCountTest, CharactersThatFitAreEstimatedFromTheFontSize) {
    struct Case {
        std::string text;
        float width;
        float fontSize;
        int expected;
    };
    // The cases show a one-byte character estimated at half the font size and each other counted
    // unit at a full font size. So 100 / 10 gives 10 of the 12 characters, 50 / 20 gives 2, and 10
    // + 20 exactly fills 30. Empty text and zero width give 0.
    const std::vector<Case> cases = {
        {"abcdefghijkl", 100, 20, 10},
        {"\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad", 50, 20, 2},
        {"", 100, 20, 0},
        {"a\xc3\xa9", 30, 20, 2},
        {"\x80\x80\x80", 50, 20, 2},  // stray bytes count, one each
        {"abc", 0, 20, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RichText::getContainStringCount(c.text, c.width, c.fontSize), c.expected) << c.text;
    }
}

TEST(RichTextLayoutTest, RowsStackWithTheirVerticalSpaceAndGravity) {
    struct Case {
        int gravity;
        float smallOffset;
    };
    // With the 30-high tall node in the row, the 10-high small node sits at 0 for gravity 1. It
    // sits at (30 - 10) / 2 = 10 for gravity 2 and at 30 - 10 = 20 for gravity 0.
    for (const Case& c : std::vector<Case>{{1, 0}, {2, 10}, {0, 20}}) {
        SCOPED_TRACE(c.gravity);
        RichText* text = fixedWidth(100);
        text->setVerticalSpace(5);
        text->setGravity(c.gravity);
        Node* tall = block(60, 30);
        Node* small = block(30, 10);
        Node* second = block(80, 20);
        text->pushBackElement(RichElementCustomNode::create(1, Color3B::WHITE, 255, tall));
        text->pushBackElement(RichElementCustomNode::create(2, Color3B::WHITE, 255, small));
        // tall and small take 90 of the 100 points, so second wraps to a new row.
        text->pushBackElement(RichElementCustomNode::create(3, Color3B::WHITE, 255, second));
        text->formatText();
        // Each row adds its height plus the vertical space: 30 + 5 + 20 + 5 = 60. The bottom row
        // sits at 0 and the first row at 20 + 5 = 25.
        EXPECT_FLOAT_EQ(text->getContentSize().height, 60);
        EXPECT_EQ(tall->getPosition(), Vec2(0, 25));
        EXPECT_EQ(small->getPosition(), Vec2(60, 25 + c.smallOffset));
        EXPECT_EQ(second->getPosition(), Vec2(0, 0));
    }
}

// Elements a script makes with "new" and never initialises: a bare element
// has no kind of its own and a custom one no node. Neither is laid out, and
// the bare one is never read as a text element.
TEST(RichTextLayoutTest, ElementsWithoutContentAreLeftOut) {
    RichText* text = fixedWidth(100);
    auto* bare = new RichElement();
    auto* empty = new RichElementCustomNode();
    text->pushBackElement(bare);
    text->pushBackElement(empty);
    // The test drops its own references right after pushing.
    bare->release();
    empty->release();
    Node* node = block(20, 10);
    text->pushBackElement(RichElementCustomNode::create(1, Color3B::WHITE, 255, node));
    text->formatText();
    // Only the custom element that has a node produces a renderer.
    EXPECT_EQ(text->getRenderersContainer()->getChildrenCount(), 1);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
}

TEST(RichTextLayoutTest, ACustomElementInitialisedAgainLetsItsFirstNodeGo) {
    Node* first = block(1, 1);
    Node* second = block(2, 2);
    // Retaining both nodes keeps them alive apart from the element, so their counts can be read.
    first->retain();
    second->retain();
    auto* element = RichElementCustomNode::create(1, Color3B::WHITE, 255, first);
    ASSERT_NE(element, nullptr);
    const unsigned int held = first->getReferenceCount();
    ASSERT_TRUE(element->init(2, Color3B::WHITE, 255, second));
    // Re-initialising with another node lets go of one reference to the first node.
    EXPECT_EQ(first->getReferenceCount(), held - 1);
    const unsigned int secondHeld = second->getReferenceCount();
    ASSERT_TRUE(element->init(3, Color3B::WHITE, 255, second));  // the same node again
    // Passing the node the element already holds leaves the count unchanged.
    EXPECT_EQ(second->getReferenceCount(), secondHeld);
    first->release();
    second->release();
}

TEST(RichTextLayoutTest, TextRunsSplitAtBreaksAndWrapByCharacters) {
    RichText* text = fixedWidth(400);
    text->pushBackElement(
        RichElementText::create(1, Color3B::WHITE, 255, "ab\r\n\r\ncd", "DejaVu Sans", 20));
    text->formatText();
    // With a system font, the run splits at each break, and the empty line between the breaks
    // yields no label.
    EXPECT_EQ(labelStrings(text), (std::vector<std::string>{"ab", "cd"}));

    RichText* ttf = fixedWidth(400);
    ttf->pushBackElement(RichElementText::create(1, Color3B::WHITE, 255, "ab\r\n\r\ncd", systemFontFile(), 20));
    ttf->formatText();
    // The same text in a TTF font stays one label.
    EXPECT_EQ(labelStrings(ttf).size(), 1u);

    // 100 points at size 20: ten one-byte characters fit a row.
    RichText* wrapped = fixedWidth(100);
    wrapped->pushBackElement(RichElementText::create(1, Color3B::WHITE, 255, "abcdefghijklmn", "DejaVu Sans", 20));
    wrapped->formatText();
    // The four characters left over form the second row.
    EXPECT_EQ(labelStrings(wrapped), (std::vector<std::string>{"abcdefghij", "klmn"}));
}

using RichTextImageTest = UiFixture;

TEST_F(RichTextImageTest, AWideImageStartsANewRowEvenFromAnEmptyOne) {
    TempFolder folder;
    const std::string image = folder.file("wide.png");
    ASSERT_TRUE(writeSolidPng(image, 150, 12, Color4B(255, 0, 0, 255)));
    RichText* text = fixedWidth(100);
    // The 150-wide image is wider than the 100-point row.
    text->pushBackElement(RichElementImage::create(1, Color3B::WHITE, 255, image));
    text->formatText();
    // An empty first row of no height, then the image's row.
    EXPECT_FLOAT_EQ(text->getContentSize().height, 12);
    // The image is the only renderer.
    ASSERT_EQ(text->getRenderersContainer()->getChildrenCount(), 1);

    LogCapture logs;
    // A missing file logs a line and adds no renderer.
    text->pushBackElement(RichElementImage::create(2, Color3B::WHITE, 255, folder.file("missing.png")));
    text->formatText();
    EXPECT_TRUE(logs.contains("RichText: the image"));
    EXPECT_EQ(text->getRenderersContainer()->getChildrenCount(), 1);
}

// A run that starts with too little room for even one character's estimate
// (less than half a font size) wraps whole to the next row.
TEST(RichTextLayoutTest, ARunWithNoRoomLeftStartsTheNextRow) {
    // Runs once with a system font and once with a TTF file, creating the probe label the matching
    // way.
    for (const std::string& font : {std::string("DejaVu Sans"), systemFontFile()}) {
        SCOPED_TRACE(font);
        const bool ttf = font != "DejaVu Sans";
        Label* probe = ttf ? Label::createWithTTF("Hello", font, 20) : Label::createWithSystemFont("Hello", font, 20);
        const float hello = probe->getContentSize().width;
        // After "Hello" only 5 points remain, under the 10-point estimate for one character at
        // size 20. So "World" and then "Again" each start a new row.
        RichText* text = fixedWidth(hello + 5);
        text->pushBackElement(RichElementText::create(1, Color3B::WHITE, 255, "Hello", font, 20));
        text->pushBackElement(RichElementText::create(2, Color3B::WHITE, 255, "World", font, 20));
        text->pushBackElement(RichElementText::create(3, Color3B::WHITE, 255, "Again", font, 20));
        text->formatText();
        ASSERT_EQ(labelStrings(text), (std::vector<std::string>{"Hello", "World", "Again"}));
        const auto& labels = text->getRenderersContainer()->getChildren();
        const float row = labels.at(0)->getContentSize().height;
        EXPECT_FLOAT_EQ(text->getContentSize().height, 3 * row) << "three rows";
        for (ssize_t i = 0; i < 3; ++i) {
            // Rows stack from the top: label i sits at y = (2 - i) * row.
            EXPECT_EQ(labels.at(i)->getPosition(), Vec2(0, static_cast<float>(2 - i) * row)) << i;
        }
    }
}

using RichTextDrawTest = UiFixture;

// The text lies inside the box the widget reports, whatever its anchor, so
// that what a player sees is what touches hit.
TEST_F(RichTextDrawTest, TheTextLiesInsideTheWidgetsBoxForEveryAnchor) {
    TempFolder folder;
    const std::string image = folder.file("run.png");
    ASSERT_TRUE(writeSolidPng(image, 150, 20, Color4B(255, 0, 0, 255)));
    struct Case {
        Vec2 anchor;
        bool afterLayout;  // the anchor set once the rows are laid out
    };
    // The anchors cover the centre, the corners and an off-centre point, some set before the first
    // layout and some after.
    const Case cases[] = {{Vec2(0.5f, 0.5f), false}, {Vec2(0, 0), false}, {Vec2(1, 1), false},
                          {Vec2(0, 1), false},       {Vec2(0, 0), true},  {Vec2(0.25f, 0.75f), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.anchor.x << ", " << c.anchor.y << (c.afterLayout ? " after" : ""));
        RichText* text = fixedWidth(200);
        text->pushBackElement(RichElementImage::create(1, Color3B::WHITE, 255, image));
        if (!c.afterLayout) {
            text->setAnchorPoint(c.anchor);
        }
        text->setPosition(300, 150);
        scene->addChild(text);
        frame();
        // An anchor changed after layout needs another frame before the pixels are read.
        if (c.afterLayout) {
            text->setAnchorPoint(c.anchor);
            frame();
        }
        const Rect box = text->getBoundingBox();
        ASSERT_EQ(box.size, Size(200, 20));
        // The box origin is the position minus size times anchor. For (0.5, 0.5) that is 300 - 100
        // = 200 and 150 - 10 = 140.
        EXPECT_EQ(box.origin, Vec2(300 - 200 * c.anchor.x, 150 - 20 * c.anchor.y));
        const int x = static_cast<int>(box.origin.x);
        const int y = static_cast<int>(box.origin.y);
        // Samples just inside the image's corners, just past its 150-point right edge, above the
        // box and left of it. Outside the image the scene reads black.
        EXPECT_TRUE(pixelIs(x + 2, y + 2, rgb(255, 0, 0))) << "the run starts at the box's corner";
        EXPECT_TRUE(pixelIs(x + 147, y + 17, rgb(255, 0, 0)));
        EXPECT_TRUE(pixelIs(x + 153, y + 10, rgb(0, 0, 0))) << "and ends 150 points in";
        EXPECT_TRUE(pixelIs(x + 10, y + 23, rgb(0, 0, 0))) << "nothing above the box";
        EXPECT_TRUE(pixelIs(x - 3, y + 10, rgb(0, 0, 0))) << "nothing left of it";
        text->removeFromParent();
        frame();
    }
}

TEST(RichTextLayoutTest, OnlyElementChangesRebuild) {
    RichText* text = fixedWidth(100);
    Node* node = block(20, 20);
    text->pushBackElement(RichElementCustomNode::create(1, Color3B::WHITE, 255, node));
    text->formatText();
    EXPECT_FLOAT_EQ(text->getContentSize().height, 20);
    // Changing only the vertical space does not rebuild, so the height stays 20.
    text->setVerticalSpace(10);
    text->formatText();
    EXPECT_FLOAT_EQ(text->getContentSize().height, 20);
    text->pushBackElement(RichElementCustomNode::create(2, Color3B::WHITE, 255, block(10, 10)));
    text->formatText();
    // Pushing an element rebuilds with the new space. The 10-point block fits the 20-high row, so
    // the height is 20 + 10 = 30.
    EXPECT_FLOAT_EQ(text->getContentSize().height, 30);
}

TEST(RichTextLayoutTest, DegenerateInputEndsWithALogLineOrOneCharacterPerRow) {
    LogCapture logs;
    RichText* text = fixedWidth(100);
    text->pushBackElement(RichElementText::create(1, Color3B::WHITE, 255, "abc", "DejaVu Sans", 0));
    text->formatText();
    // Text with a zero font size is left out with a log line and produces no label.
    EXPECT_TRUE(logs.contains("RichText: a text of font size 0 is left out"));
    EXPECT_TRUE(labelStrings(text).empty());

    RichText* narrow = fixedWidth(0);
    narrow->pushBackElement(RichElementText::create(1, Color3B::WHITE, 255, "abc", "DejaVu Sans", 20));
    narrow->formatText();
    // At zero width, each character still takes its own row.
    EXPECT_EQ(labelStrings(narrow), (std::vector<std::string>{"a", "b", "c"}));

    // Index 5 is past the single element and is refused with a log line. Removing index 3 or -1 is
    // ignored.
    narrow->insertElement(RichElementText::create(2, Color3B::WHITE, 255, "x", "DejaVu Sans", 20), 5);
    narrow->removeElement(3);
    narrow->removeElement(-1);
    EXPECT_TRUE(logs.contains("RichText: insert index 5"));
    EXPECT_EQ(narrow->getElementCount(), 1);
    narrow->insertElement(RichElementText::create(2, Color3B::WHITE, 255, "x", "DejaVu Sans", 20), 0);
    EXPECT_EQ(narrow->getElementCount(), 2);
    narrow->removeElement(0);
    EXPECT_EQ(narrow->getElementCount(), 1);
    // A custom element cannot be created without a node.
    EXPECT_EQ(RichElementCustomNode::create(1, Color3B::WHITE, 255, nullptr), nullptr);
}

TEST(RichTextLayoutTest, IgnoringTheSizeLaysOneRow) {
    // Without fixedWidth the size follows the content, so all elements go in one row.
    RichText* text = RichText::create();
    Node* a = block(30, 10);
    Node* b = block(20, 25);
    text->pushBackElement(RichElementCustomNode::create(1, Color3B(10, 20, 30), 128, a));
    text->pushBackElement(RichElementCustomNode::create(2, Color3B::WHITE, 255, b));
    text->formatText();
    // The width is 30 + 20 = 50 and the height is the taller 25. b follows a at x 30.
    EXPECT_EQ(text->getContentSize(), Size(50, 25));
    EXPECT_EQ(b->getPosition(), Vec2(30, 0));
    // The element's colour and opacity are applied to its node.
    EXPECT_EQ(a->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(a->getOpacity(), 128);
    EXPECT_EQ(text->getDescription(), "RichText");
}

} // namespace
} // namespace kiln::test
