#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "scene/SpecialNodeFixture.h"
#include "scene/Sprite.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "text/Label.h"

namespace kiln {
namespace {

using test::Pixel;

// The fixture's pixel check, under a name of its own: the shared sprite
// fixtures declare another pixelIs (for Color4B) that would be ambiguous.
::testing::AssertionResult labelPixelIs(int x, int y, Pixel expected, int tolerance = 2) {
    return test::pixelIs(x, y, expected, tolerance);
}

const Pixel kBlack{0, 0, 0, 255};

// Pixel checks of labels drawn headless. Labels sit at (300, 300), anchored
// in the middle; one point is one pixel.
struct LabelDrawTest : test::SpecialNodeFixture {
    void TearDown() override {
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    Label* show(Label* label) {
        EXPECT_NE(label, nullptr);
        label->setPosition(300, 300);
        scene->addChild(label);
        frame();
        return label;
    }
    // Screen position of a point of the label's own space.
    static Vec2 screen(Label* label, Vec2 local) {
        const Size size = label->getContentSize();
        return Vec2(300 - size.width / 2 + local.x, 300 - size.height / 2 + local.y);
    }
    // The middle of the image of a letter, on screen.
    static Vec2 letterMiddle(Label* label, int index) {
        const Label::LetterInfo& info = label->getLettersInfo().at(static_cast<size_t>(index));
        return screen(label, Vec2(info.position.x + info.contentSize.width / 2,
                                  info.position.y - info.contentSize.height / 2));
    }
    static Pixel at(Vec2 p) { return test::readPixel(static_cast<int>(p.x), static_cast<int>(p.y)); }
    Label* block(const TTFConfig& config) {
        return show(Label::createWithTTF(config, "\u2588"));
    }
    TTFConfig config(int size, bool distanceField = false, int outline = 0) {
        return TTFConfig(font.c_str(), size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    }

    std::string font = test::systemFontFile();
    test::TempFolder folder;
};

TEST_F(LabelDrawTest, TrueTypeTextColourAndNodeColour) {
    Label* label = block(config(40));
    const Vec2 middle = letterMiddle(label, 0);
    EXPECT_TRUE(labelPixelIs(static_cast<int>(middle.x), static_cast<int>(middle.y), {255, 255, 255, 255}));
    label->setTextColor(Color4B(255, 0, 0, 255));
    frame();
    EXPECT_TRUE(labelPixelIs(static_cast<int>(middle.x), static_cast<int>(middle.y), {255, 0, 0, 255}));
    label->setTextColor(Color4B::WHITE);
    label->setColor(Color3B(0, 0, 255));
    frame();
    EXPECT_TRUE(labelPixelIs(static_cast<int>(middle.x), static_cast<int>(middle.y), {0, 0, 255, 255}));
    label->setOpacity(128);
    frame();
    const Pixel half = at(middle);  // the frame's own alpha is not looked at
    EXPECT_TRUE(test::pixelNear({half.r, half.g, half.b, 255}, {0, 0, 128, 255}, 3));
    // Outside the letter: the background.
    const Vec2 outside = screen(label, Vec2(label->getContentSize().width + 20, 0));
    EXPECT_TRUE(labelPixelIs(static_cast<int>(outside.x), static_cast<int>(outside.y), kBlack));
    label->setString("");
    frame();
    EXPECT_TRUE(labelPixelIs(static_cast<int>(middle.x), static_cast<int>(middle.y), kBlack)) << "empty text draws nothing";
}

TEST_F(LabelDrawTest, OutlineSurroundsTheText) {
    Label* label = block(config(40, false, 3));
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->enableOutline(Color4B(0, 0, 255, 255), 3);
    frame();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    const Label::LetterInfo& info = label->getLettersInfo().at(0);
    const Vec2 middle = letterMiddle(label, 0);
    EXPECT_TRUE(labelPixelIs(static_cast<int>(middle.x), static_cast<int>(middle.y), {255, 0, 0, 255}));
    // The outline band: just inside the letter image's left and top edges.
    auto isOutline = [](Pixel p) { return p.b > 150 && p.r < 60 && p.g < 60; };
    const Vec2 left = screen(label, Vec2(info.position.x + 2, info.position.y - info.contentSize.height / 2));
    EXPECT_TRUE(isOutline(at(left)));
    const Vec2 top = screen(label, Vec2(info.position.x + info.contentSize.width / 2, info.position.y - 2));
    EXPECT_TRUE(isOutline(at(top)));

    // Without the effect: the plain program, no outline left.
    label->disableEffect();
    frame();
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    const Vec2 newMiddle = letterMiddle(label, 0);
    EXPECT_TRUE(labelPixelIs(static_cast<int>(newMiddle.x), static_cast<int>(newMiddle.y), {255, 0, 0, 255}));
    const Label::LetterInfo& plain = label->getLettersInfo().at(0);
    const Vec2 beside = screen(label, Vec2(plain.position.x - 2, plain.position.y - plain.contentSize.height / 2));
    EXPECT_TRUE(labelPixelIs(static_cast<int>(beside.x), static_cast<int>(beside.y), kBlack, 8));
}

TEST_F(LabelDrawTest, ShadowIsDrawnBehindAtItsOffset) {
    Label* label = block(config(40));
    label->enableShadow(Color4B(0, 255, 0, 255), Size(20, -20));
    frame();
    const Label::LetterInfo& info = label->getLettersInfo().at(0);
    const Vec2 middle = letterMiddle(label, 0);
    EXPECT_TRUE(labelPixelIs(static_cast<int>(middle.x), static_cast<int>(middle.y), {255, 255, 255, 255}))
        << "the text covers its shadow";
    // Right of the letter and below its middle: only the shadow.
    const Vec2 shadow = screen(label, Vec2(info.position.x + info.contentSize.width + 8,
                                           info.position.y - info.contentSize.height / 2 - 10));
    EXPECT_TRUE(labelPixelIs(static_cast<int>(shadow.x), static_cast<int>(shadow.y), {0, 255, 0, 255}));
    label->disableEffect();
    frame();
    EXPECT_TRUE(labelPixelIs(static_cast<int>(shadow.x), static_cast<int>(shadow.y), kBlack));
}

TEST_F(LabelDrawTest, DistanceFieldsAndGlow) {
    Label* label = block(config(60, true));
    EXPECT_FLOAT_EQ(label->getFontScale(), 60.0f / 50);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1);
    label->setTextColor(Color4B(255, 255, 0, 255));
    frame();
    const Label::LetterInfo& info = label->getLettersInfo().at(0);
    // The label is scaled by the font scale around its middle.
    const float s = label->getFontScale();
    const Size size = label->getContentSize();
    auto scaled = [&](Vec2 local) {
        return Vec2(300 + (local.x - size.width / 2) * s, 300 + (local.y - size.height / 2) * s);
    };
    const Vec2 middle = scaled(Vec2(info.position.x + info.contentSize.width / 2,
                                    info.position.y - info.contentSize.height / 2));
    EXPECT_TRUE(labelPixelIs(static_cast<int>(middle.x), static_cast<int>(middle.y), {255, 255, 0, 255}));
    // The spread around the glyph is transparent for plain distance-field text.
    const Vec2 margin = scaled(Vec2(info.position.x + 1, info.position.y - info.contentSize.height / 2));
    EXPECT_TRUE(labelPixelIs(static_cast<int>(margin.x), static_cast<int>(margin.y), kBlack, 4));

    label->enableGlow(Color4B(0, 255, 255, 255));
    frame();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_TRUE(labelPixelIs(static_cast<int>(middle.x), static_cast<int>(middle.y), {255, 255, 0, 255}, 4));
    // Just outside the edge the glow colour shows through.
    const Pixel glow = at(margin);
    EXPECT_GT(glow.g, 8);
    EXPECT_GT(glow.b, 8);
    EXPECT_EQ(glow.r, 0);

    // Glow on a bitmap-font label does nothing.
    test::FntFont fnt = test::cellFont(u"a");
    fnt.page = "p.png";
    test::writePng(folder.file("p.png"), 64, 64, [](int, int) { return Color4B::WHITE; });
    test::writeText(folder.file("f.fnt"), test::fntText(fnt));
    Label* bitmap = Label::createWithBMFont(folder.file("f.fnt"), "a");
    ASSERT_NE(bitmap, nullptr);
    bitmap->enableGlow(Color4B::RED);
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(LabelDrawTest, BitmapFontAndCharMapLabelsDrawTheirCells) {
    // Each 16-pixel column band of the page has its own colour.
    auto bands = [](int x, int) {
        static const Color4B colours[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255),
                                          Color4B(0, 0, 255, 255), Color4B(255, 255, 0, 255)};
        return colours[(x / 16) % 4];
    };
    test::writePng(folder.file("bands.png"), 64, 32, bands);
    test::FntFont fnt = test::cellFont(u"abc");  // ' ' in band 0, a in 1, b in 2, c in 3
    fnt.page = "bands.png";
    test::writeText(folder.file("bands.fnt"), test::fntText(fnt));

    Label* bitmap = show(Label::createWithBMFont(folder.file("bands.fnt"), "cab"));
    struct Case {
        int index;
        Pixel colour;
    };
    for (const Case& c : {Case{0, {255, 255, 0, 255}}, Case{1, {0, 255, 0, 255}}, Case{2, {0, 0, 255, 255}}}) {
        const Vec2 p = letterMiddle(bitmap, c.index);
        EXPECT_TRUE(labelPixelIs(static_cast<int>(p.x), static_cast<int>(p.y), c.colour)) << c.index;
    }
    bitmap->removeFromParent();

    Label* map = show(Label::createWithCharMap(folder.file("bands.png"), 16, 32, '0'));
    ASSERT_NE(map, nullptr);
    map->setString("3102");
    frame();
    for (const Case& c : {Case{0, {255, 255, 0, 255}}, Case{1, {0, 255, 0, 255}}, Case{2, {255, 0, 0, 255}},
                          Case{3, {0, 0, 255, 255}}}) {
        const Vec2 p = letterMiddle(map, c.index);
        EXPECT_TRUE(labelPixelIs(static_cast<int>(p.x), static_cast<int>(p.y), c.colour)) << c.index;
    }
    EXPECT_EQ(map->getContentSize(), Size(64, 32));
    map->removeFromParent();

    // The same map described by a property list.
    test::writeText(folder.file("bands.plist"), test::charMapPlist("bands.png", 16, 32, '0'));
    Label* listed = show(Label::createWithCharMap(folder.file("bands.plist")));
    ASSERT_NE(listed, nullptr);
    listed->setString("21");
    frame();
    const Vec2 first = letterMiddle(listed, 0);
    const Vec2 second = letterMiddle(listed, 1);
    EXPECT_TRUE(labelPixelIs(static_cast<int>(first.x), static_cast<int>(first.y), {0, 0, 255, 255}));
    EXPECT_TRUE(labelPixelIs(static_cast<int>(second.x), static_cast<int>(second.y), {0, 255, 0, 255}));
}

// A bitmap font's kerning pair moves its second letter: the first stays
// where the pen put it and never runs into the space before it.
TEST_F(LabelDrawTest, BitmapFontKerningMovesTheSecondLetterOfAPair) {
    // Band 0 (the space) is empty; a is red, b green, c blue.
    auto bands = [](int x, int) {
        static const Color4B colours[] = {Color4B(0, 0, 0, 0), Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255),
                                          Color4B(0, 0, 255, 255)};
        return colours[(x / 16) % 4];
    };
    test::writePng(folder.file("kern.png"), 64, 32, bands);
    test::FntFont fnt = test::cellFont(u"abc");
    fnt.page = "kern.png";
    fnt.kernings = {{'b', 'c', -6}};
    test::writeText(folder.file("kern.fnt"), test::fntText(fnt));

    // "a bc": a at 0, the space at 16, b at 32, c pulled 6 back to 42.
    Label* label = show(Label::createWithBMFont(folder.file("kern.fnt"), "a bc"));
    ASSERT_EQ(label->getContentSize(), Size(58, 32));
    struct Case {
        float x;
        Pixel colour;
    };
    for (const Case& c : {Case{8, {255, 0, 0, 255}}, Case{18, kBlack}, Case{29, kBlack}, Case{35, {0, 255, 0, 255}},
                          Case{40, {0, 255, 0, 255}}, Case{44, {0, 0, 255, 255}}, Case{56, {0, 0, 255, 255}}}) {
        const Vec2 p = screen(label, Vec2(c.x, 16));
        EXPECT_TRUE(labelPixelIs(static_cast<int>(p.x), static_cast<int>(p.y), c.colour)) << "x " << c.x;
    }
}

// Labels off stage miss the purge event. When they come back they must not
// draw from letter places that other labels have filled since.
TEST_F(LabelDrawTest, LabelsOffStageDuringAPurgeRebuildTheirLetters) {
    struct Case {
        const char* name;
        bool askForLetters;  // a letter sprite asked for before drawing again
    };
    for (const Case& c : {Case{"drawn again", false}, Case{"letters asked for", true}}) {
        SCOPED_TRACE(c.name);
        Label* first = Label::createWithTTF("ABCDEF GHIJKL MNOPQR", font, 110, Size(900, 0));
        ASSERT_NE(first, nullptr);
        first->setPosition(480, 320);
        scene->addChild(first);
        frame();
        const Size size = first->getContentSize();
        const int left = static_cast<int>(480 - size.width / 2);
        const int bottom = std::max(0, static_cast<int>(320 - size.height / 2));
        const int width = static_cast<int>(size.width);
        const int height = std::min(640 - bottom, static_cast<int>(size.height));
        std::vector<Pixel> before;
        for (int y = bottom; y < bottom + height; y += 2) {
            for (int x = left; x < left + width; x += 2) {
                before.push_back(test::readPixel(x, y));
            }
        }

        Scene* second = Scene::create();
        Label* other = Label::createWithTTF("xyz 0123 stuv", font, 110);
        other->setPosition(480, 320);
        second->addChild(other);
        director->pushScene(second);
        frame();
        frame();
        FontAtlas* atlas = first->getFontAtlas();
        ASSERT_EQ(other->getFontAtlas(), atlas);
        ASSERT_GE(atlas->getTextures().size(), 2u) << "the letters fill more than one page";
        FontAtlasCache::purgeCachedData();
        frame();
        director->popScene();
        if (c.askForLetters) {
            EXPECT_NE(first->getLetter(0), nullptr);
        }
        frame();
        frame();

        int differing = 0;
        size_t i = 0;
        for (int y = bottom; y < bottom + height; y += 2) {
            for (int x = left; x < left + width; x += 2) {
                differing += !test::pixelNear(test::readPixel(x, y), before[i++], 8);
            }
        }
        EXPECT_LT(differing, 20) << "of " << before.size() << " pixels";
        first->removeFromParent();
        frame();
    }
}

TEST_F(LabelDrawTest, SystemFontLabelsDrawThroughFontconfig) {
    Label* label = show(Label::createWithSystemFont("HHHH", "Arial", 40));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::SYSTEM_FONT);
    ASSERT_NE(label->getTextSprite(), nullptr);
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 80);
    EXPECT_GT(size.height, 30);
    // Ink inside the box, none outside.
    auto inkIn = [&](float x0, float y0, float x1, float y1) {
        int ink = 0;
        for (float y = y0; y < y1; y += 1) {
            for (float x = x0; x < x1; x += 1) {
                const Pixel p = test::readPixel(static_cast<int>(x), static_cast<int>(y));
                ink += p.r > 200 && p.g > 200 && p.b > 200;
            }
        }
        return ink;
    };
    const float left = 300 - size.width / 2;
    const float bottom = 300 - size.height / 2;
    EXPECT_GT(inkIn(left, bottom, left + size.width, bottom + size.height), 200);
    EXPECT_EQ(inkIn(left + size.width + 2, bottom, left + size.width + 40, bottom + size.height), 0);

    // A shadow is a second sprite of the text's texture at the offset.
    auto count = [&](auto test) {
        int n = 0;
        for (float y = bottom - 8; y < bottom + size.height; y += 1) {
            for (float x = left; x < left + size.width + 8; x += 1) {
                n += test(test::readPixel(static_cast<int>(x), static_cast<int>(y)));
            }
        }
        return n;
    };
    label->enableShadow(Color4B(0, 255, 0, 255), Size(6, -6));
    frame();
    ASSERT_NE(label->getShadowSprite(), nullptr);
    EXPECT_EQ(label->getShadowSprite()->getPosition(), Vec2(6, -6));
    EXPECT_GT(count([](Pixel p) { return p.g > 200 && p.r < 60; }), 50);
    // The text colour is the fill.
    label->disableEffect();
    label->setTextColor(Color4B(255, 0, 0, 255));
    frame();
    EXPECT_EQ(label->getShadowSprite(), nullptr);
    EXPECT_GT(count([](Pixel p) { return p.r > 200 && p.g < 60; }), 200);

    // Font names that no font has fall back to an installed one.
    Label* unknown = show(Label::createWithSystemFont("H", "No Such Font Family", 30));
    EXPECT_NE(unknown->getTextSprite(), nullptr);
}

} // namespace
} // namespace kiln
