#include <gtest/gtest.h>

#include <string>

#include "core/AutoreleasePool.h"
#include "core/StringUtils.h"
#include "director/Director.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/FontFNT.h"
#include "text/Label.h"

namespace kiln {
namespace {

// Labels over a bitmap font of 16 x 32 cells advancing 16 pixels, with a
// line height of 32: every position is easy to work out.
struct LabelLayoutTest : ::testing::Test {
    void SetUp() override {
        test::FntFont font = test::cellFont(u"abcdefghijklmnopqrstuvwxyz\u4e00\u4e8c\u4e09\u56db\u4e94\u516d");
        font.page = "cells.png";
        font.chars.push_back({'W', 0, 64, 24, 32, 0, 0, 16});  // wider than its advance
        font.kernings = {{'k', 'e', -3}};
        test::writePng(folder.file("cells.png"), 256, 128, [](int, int) { return Color4B::WHITE; });
        fnt = folder.file("cells.fnt");
        test::writeText(fnt, test::fntText(font));
    }
    void TearDown() override {
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    Label* make(const std::u16string& text, TextHAlignment h = TextHAlignment::LEFT, int maxWidth = 0) {
        std::string utf8;
        StringUtils::UTF16ToUTF8(text, utf8);
        Label* label = Label::createWithBMFont(fnt, utf8, h, maxWidth);
        EXPECT_NE(label, nullptr);
        return label;
    }
    static Vec2 at(Label* label, int index) {
        label->getContentSize();
        return label->getLettersInfo().at(static_cast<size_t>(index)).position;
    }

    test::DirectorTestEnv env;
    test::TempFolder folder;
    std::string fnt;
};

TEST_F(LabelLayoutTest, LettersLinesAndContentSize) {
    Label* label = make(u"ab");
    EXPECT_EQ(label->getContentSize(), Size(32, 32));
    EXPECT_EQ(at(label, 0), Vec2(0, 32)) << "top-left corners, y up";
    EXPECT_EQ(at(label, 1), Vec2(16, 32));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);

    struct Case {
        const char* text;
        int lines;
        Size size;
    };
    const Case cases[] = {
        {"a\nbc", 2, Size(32, 64)},
        {"a\n", 1, Size(16, 32)},  // a final line break starts no line
        {"\n\na", 3, Size(16, 96)},
        {"", 0, Size(16, 96)},  // an empty text leaves the size as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        label->setString(c.text);
        EXPECT_EQ(label->getStringNumLines(), c.lines);
        EXPECT_EQ(label->getContentSize(), c.size);
    }
    label->setString("a\nb");
    EXPECT_EQ(at(label, 2), Vec2(0, 32)) << "the second line";
    EXPECT_EQ(at(label, 0), Vec2(0, 64));
    EXPECT_EQ(label->getStringLength(), 3);

    label->setLineHeight(40);
    EXPECT_EQ(label->getContentSize(), Size(16, 80));
    label->setString("abc");
    label->setAdditionalKerning(4);
    EXPECT_EQ(label->getContentSize().width, 56);
    EXPECT_EQ(at(label, 2).x, 40);
}

TEST_F(LabelLayoutTest, KerningMissingLettersAndWideLastGlyphs) {
    // A pair's kerning moves its second letter and the pen after it; the
    // first letter stays where the pen put it.
    struct Kerned {
        const char16_t* text;
        int index;
        float x;
    };
    for (const Kerned& c : {Kerned{u"ke", 0, 0}, Kerned{u"ke", 1, 13}, Kerned{u"a ke", 2, 32},
                            Kerned{u"a ke", 3, 45}, Kerned{u"kek", 2, 29}, Kerned{u"eke", 2, 29}}) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(at(make(c.text), c.index).x, c.x);
    }

    test::LogCapture log;
    Label* missing = make(u"a?b");
    EXPECT_EQ(at(missing, 2).x, 16) << "a missing letter takes no space";
    EXPECT_TRUE(log.contains("WARNING: can't find letter definition in font file for letter: ?"));
    EXPECT_EQ(missing->getLetter(1), nullptr);

    Label* wide = make(u"aW");
    EXPECT_EQ(wide->getContentSize().width, 16 + 24) << "the last glyph is not cut";
}

TEST_F(LabelLayoutTest, WordWrapping) {
    struct Case {
        std::u16string text;
        unsigned maxWidth;
        bool withoutSpace;
        int lines;
        // Index of a letter and where its line starts.
        int index;
        Vec2 position;
    };
    const Case cases[] = {
        // The second word overflows: "abc\ndef" (the space before the break goes).
        {u"abc def", 64, false, 2, 4, Vec2(0, 32)},
        // A single word wider than the line stays on it.
        {u"abcdef", 48, false, 1, 5, Vec2(80, 32)},
        // Breaking without spaces cuts before the first letter that overflows.
        {u"abcdef", 48, true, 2, 4, Vec2(0, 32)},
        // CJK text wraps at any letter.
        {u"\u4e00\u4e8c\u4e09\u56db\u4e94\u516d", 48, false, 2, 4, Vec2(0, 32)},
        // A Latin word after CJK letters is a word of its own.
        {u"\u4e00\u4e8cabcd", 64, false, 2, 3, Vec2(0, 32)},
        // Text that fits is left alone.
        {u"ab cd", 200, false, 1, 3, Vec2(48, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Label* label = make(c.text, TextHAlignment::LEFT, static_cast<int>(c.maxWidth));
        label->setLineBreakWithoutSpace(c.withoutSpace);
        EXPECT_EQ(label->getStringNumLines(), c.lines);
        EXPECT_EQ(at(label, c.index), c.lines == 1 ? c.position : Vec2(c.position.x, 32));
        EXPECT_EQ(label->getString().size() > 0, true) << "the text as set stays";
    }

    // A letter wider than the line keeps a line of its own on a CJK line.
    Label* narrow = make(u"\u4e00\u4e8c", TextHAlignment::LEFT, 10);
    EXPECT_EQ(narrow->getStringNumLines(), 2);

    // setMaxLineWidth is ignored while a width is set.
    Label* boxed = make(u"abc def");
    boxed->setDimensions(200, 0);
    boxed->setMaxLineWidth(32);
    EXPECT_EQ(boxed->getMaxLineWidth(), 200u);
    EXPECT_EQ(boxed->getStringNumLines(), 1);
}

TEST_F(LabelLayoutTest, HorizontalAndVerticalAlignment) {
    struct Case {
        TextHAlignment h;
        float x;  // of "ab" in a 100-point box
    };
    for (const Case& c : {Case{TextHAlignment::LEFT, 0}, Case{TextHAlignment::CENTER, 34}, Case{TextHAlignment::RIGHT, 68}}) {
        Label* label = make(u"ab", c.h);
        label->setDimensions(100, 0);
        EXPECT_EQ(at(label, 0).x, c.x);
        EXPECT_EQ(label->getContentSize().width, 100);
    }
    // Lines align one by one; without a width the longest line sets the box.
    Label* lines = make(u"abcd\nab", TextHAlignment::RIGHT);
    EXPECT_EQ(at(lines, 5).x, 32);
    EXPECT_EQ(at(lines, 0).x, 0);
    Label* left = make(u"abcd\nab", TextHAlignment::LEFT);
    EXPECT_EQ(at(left, 5).x, 0);

    struct VCase {
        TextVAlignment v;
        float y;
    };
    for (const VCase& c : {VCase{TextVAlignment::TOP, 100}, VCase{TextVAlignment::CENTER, 66},
                           VCase{TextVAlignment::BOTTOM, 32}}) {
        Label* label = make(u"ab");
        label->setDimensions(0, 100);
        label->setVerticalAlignment(c.v);
        EXPECT_EQ(at(label, 0).y, c.y);
        EXPECT_EQ(label->getContentSize().height, 100);
    }

    // Two lines in one and a half line heights: only the first is placed.
    Label* clipped = make(u"ab\ncd");
    clipped->setDimensions(0, 48);
    EXPECT_EQ(clipped->getContentSize().height, 48);
    EXPECT_EQ(clipped->getLetterCount(), 3) << "two letters and the line break";
    EXPECT_EQ(clipped->getLetter(3), nullptr);
}

TEST_F(LabelLayoutTest, LetterSpritesFollowTheText) {
    Label* label = make(u"abc");
    Scene* scene = Scene::create();
    scene->addChild(label);
    env.director()->replaceScene(scene);
    env.step();

    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(label->getLetter(1), b) << "made once";
    EXPECT_EQ(b->getTag(), 1);
    EXPECT_EQ(b->getParent(), label);
    EXPECT_EQ(b->getPosition(), Vec2(16 + 8, 32 - 16)) << "centred on its letter";
    EXPECT_EQ(label->getLetter(3), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);

    b->retain();
    label->setString("a");
    env.step();
    EXPECT_EQ(b->getParent(), nullptr) << "past the text: removed";
    b->release();

    label->setString("xyz");
    Sprite* z = label->getLetter(2);
    ASSERT_NE(z, nullptr);
    label->setString("zzz");
    env.step();
    EXPECT_EQ(z->getParent(), label) << "still a letter of the text";

    Label* system = Label::createWithSystemFont("abc", "Arial", 20);
    EXPECT_EQ(system->getLetter(0), nullptr);
}

} // namespace
} // namespace kiln
