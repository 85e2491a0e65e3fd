/*
 * Checks three text widgets. Text chooses between a font file and a system font by the name it
 * gets, and is also tested for press scaling and area sizing. TextBMFont reads a bitmap font
 * description written here, and TextAtlas lays out fixed cells from a character map. Each test
 * writes any images or font files it needs into the fixture's temp folder and builds the widget.
 * It then compares the widget and its virtual renderer, a Label for Text, with the expected sizes,
 * types and effects, including what clone carries over.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "text/Label.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"

namespace kiln::test {
namespace {

using ui::Text;
using ui::TextAtlas;
using ui::TextBMFont;

class TextTest : public UiFixture {
public:
    TempFolder folder;
};

TEST_F(TextTest, TheFontNameChoosesBetweenAFileAndASystemFont) {
    const std::string fontFile = systemFontFile();
    // The test needs a font file on the machine and stops here without one.
    ASSERT_FALSE(fontFile.empty());
    Text* text = Text::create("Hello", fontFile, 20);
    ASSERT_NE(text, nullptr);
    // Text describes itself as "Label".
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    auto* label = dynamic_cast<Label*>(text->getVirtualRenderer());
    EXPECT_EQ(label->getTTFConfig().fontFilePath, fontFile);
    EXPECT_EQ(label->getTTFConfig().fontSize, 20);
    // The widget's content size follows the label's measured size.
    EXPECT_EQ(text->getContentSize(), label->getContentSize());
    EXPECT_GT(text->getContentSize().width, 0);

    text->setFontName("DejaVu Sans");
    // A bare font name switches the widget to a system font.
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(label->getSystemFontName(), "DejaVu Sans");
    text->enableGlow(Color4B::RED);  // a system font takes no glow
    EXPECT_NE(label->getLabelEffectType(), LabelEffect::GLOW);
    text->setFontName(fontFile);
    text->enableGlow(Color4B::RED);
    // Back on the file font, the same glow request is applied.
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
}

TEST_F(TextTest, ATouchScaledTextGrowsWhilePressed) {
    Text* text = Text::create("Press", "DejaVu Sans", 20);
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    text->setPosition(Vec2(200, 200));
    scene->addChild(text);
    frame();
    Node* label = text->getVirtualRenderer();
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    down(200, 200);
    // The press scales the label renderer by 1.5 on both axes, and the release brings it back to
    // 1.
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.5f);
    up(200, 200);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
}

TEST_F(TextTest, AnAreaSizedTextFitsItsLabel) {
    Text* text = Text::create("Area", "DejaVu Sans", 20);
    text->ignoreContentAdaptWithSize(false);
    text->setTextAreaSize(Size(120, 40));
    text->setTextHorizontalAlignment(TextHAlignment::CENTER);
    text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    scene->addChild(text);
    frame();
    auto* label = dynamic_cast<Label*>(text->getVirtualRenderer());
    EXPECT_EQ(text->getContentSize(), Size(120, 40));
    EXPECT_EQ(label->getDimensions(), Size(120, 40));
    // The label sits at the centre of the 120 x 40 area, (60, 20), with both alignments passed
    // through to it.
    EXPECT_EQ(label->getPosition(), Vec2(60, 20));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    auto* copy = dynamic_cast<Text*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Area");
    EXPECT_EQ(copy->getTextAreaSize(), Size(120, 40));
    EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
}

TEST_F(TextTest, ABitmapFontTextShowsItsStoredStringOnceItHasAFont) {
    // Two 16 x 32 cells, "A" and "B", each advancing 16.
    const std::string page = folder.file("cells.png");
    ASSERT_TRUE(writePng(page, 64, 32, [](int col, int) {
        // Columns 0 to 15 are red and the rest green, so the first cell is red and the second
        // green.
        return col < 16 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
    }));
    const std::string fnt = folder.file("cells.fnt");
    writeText(fnt,
              "info face=\"Cells\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
              "padding=0,0,0,0 spacing=0,0\n"
              "common lineHeight=32 base=26 scaleW=64 scaleH=32 pages=1 packed=0\n"
              "page id=0 file=\"cells.png\"\n"
              "chars count=2\n"
              "char id=65 x=0 y=0 width=16 height=32 xoffset=0 yoffset=0 xadvance=16 page=0 chnl=15\n"
              "char id=66 x=16 y=0 width=16 height=32 xoffset=0 yoffset=0 xadvance=16 page=0 chnl=15\n");
    TextBMFont* text = TextBMFont::create();
    text->setString("AB");
    EXPECT_EQ(text->getString(), "AB");
    // The string is kept, but without a font nothing is laid out and the size stays zero.
    EXPECT_EQ(text->getContentSize(), Size::ZERO);  // nothing shown yet
    text->setFntFile(fnt);
    const Size labelSize = text->getVirtualRendererSize();
    EXPECT_GT(labelSize.width, 0);
    // Once the font is set, the stored "AB" is laid out and the content size takes the label's
    // size.
    EXPECT_EQ(text->getContentSize(), labelSize);

    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(labelSize.width * 2, labelSize.height * 2));
    text->setPosition(Vec2(300, 300));
    scene->addChild(text);
    frame();
    // With content adaptation off, a content size twice the label's is met by scaling the renderer
    // by 2 on both axes.
    EXPECT_FLOAT_EQ(text->getVirtualRenderer()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text->getVirtualRenderer()->getScaleY(), 2.0f);
    EXPECT_EQ(text->getDescription(), "TextBMFont");
}

TEST_F(TextTest, ACharacterMapTextUsesItsCells) {
    const std::string map = folder.file("digits.png");
    ASSERT_TRUE(writePng(map, 100, 20, [](int col, int) {
        // col * 2 stays within a byte across the 100 columns, reaching at most 198.
        return Color4B(static_cast<uint8_t>(col * 2), 100, 200, 255);
    }));
    // Cells are 10 x 20 with "0" as the first character, so the 100-wide map holds ten of them.
    TextAtlas* text = TextAtlas::create("123", map, 10, 20, "0");
    ASSERT_NE(text, nullptr);
    // Three characters 10 wide make 30; the five below make 50.
    EXPECT_EQ(text->getContentSize(), Size(30, 20));
    EXPECT_EQ(text->getStringLength(), 3);
    text->setString("12345");
    EXPECT_EQ(text->getContentSize(), Size(50, 20));
    auto* copy = dynamic_cast<TextAtlas*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "12345");
    EXPECT_EQ(copy->getDescription(), "TextAtlas");
}

} // namespace
} // namespace kiln::test
