/*
 * Tests FontCharMap, which cuts an image into fixed-size cells with consecutive character codes
 * from a start code. Also tests FontAtlasCache, which builds keys for atlases and shares each
 * atlas among its users. Before each test the fixture writes a 160 x 64 white PNG. With 16 x 32
 * cells that gives 10 columns, 2 rows and 20 letters. TearDown puts the content scale back to 1
 * because some tests change it, purges FontFNT cached data and drains the autorelease pool. Char
 * map atlases made directly are released by the test. Cache atlases go back through
 * releaseFontAtlas, which drops the entry when the last user lets go.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "core/AutoreleasePool.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "director/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/EventDispatcher.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontCharMap.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"
#include "text/Label.h"

namespace kiln {
namespace {

struct CharMapFixture : ::testing::Test {
    void SetUp() override {
        // The callback gives the colour of each pixel. Every pixel is white, so only the image
        // size matters.
        test::writePng(folder.file("digits.png"), 160, 64, [](int, int) { return Color4B::WHITE; });
    }
    void TearDown() override {
        Director::getInstance()->setContentScaleFactor(1);
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    test::DirectorTestEnv env;
    test::TempFolder folder;
};

using FontCharMapTest = CharMapFixture;

TEST_F(FontCharMapTest, CellsFollowTheCharacterCodes) {
    // The start code is '0' (48), so the first cell's character is '0'.
    FontCharMap* font = FontCharMap::create(folder.file("digits.png"), 16, 32, '0');
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // The common line height is the cell height.
    EXPECT_EQ(atlas->getCommonLineHeight(), 32);
    EXPECT_EQ(atlas->getLetterCount(), 20u) << "10 columns, 2 rows";
    struct Case {
        char16_t c;
        float u, v;
    };
    // Code start + k lies in column k % 10 and row k / 10. For '0' + 19 that is column 9, u 9 × 16
    // = 144, and row 1, v 32.
    for (const Case& c : {Case{'0', 0, 0}, Case{'9', 144, 0}, Case{'0' + 10, 0, 32}, Case{'0' + 19, 144, 32}}) {
        FontLetterDefinition d;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c.c, d)) << static_cast<int>(c.c);
        EXPECT_EQ(d.u, c.u);
        EXPECT_EQ(d.v, c.v);
        EXPECT_EQ(d.width, 16);
        EXPECT_EQ(d.advanceX, 16);
        EXPECT_TRUE(d.isValid);
    }
    FontLetterDefinition none;
    // '0' + 20 would be a 21st cell, which the 20-cell image does not have.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('0' + 20, none));
    int letters = 0;
    // The caller owns the kerning array and frees it as int[]. A char map has no kerning, so each
    // entry is 0.
    std::unique_ptr<int[]> kernings(font->getHorizontalKerningForTextUTF16(u"0123", letters));
    ASSERT_TRUE(kernings);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kernings[i], 0);
    }
    // This atlas came from createFontAtlas rather than the cache, so the test releases it itself.
    atlas->release();
}

// Start codes anywhere in the int range, from a call or a property list:
// codes are 16 bits and wrap there (counting on in int overflowed).
TEST_F(FontCharMapTest, StartCodesWrapAtSixteenBits) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // The codes the atlas gives its cells, worked out by the compiler: it
    // refuses an int overflow, so counting on in int from the end of the
    // range (which wrapped the same way in practice) does not build.
    constexpr unsigned short kCodes[] = {FontCharMap::cellCode(kMax, 0), FontCharMap::cellCode(kMax, 1),
                                         FontCharMap::cellCode(kMax, 19), FontCharMap::cellCode(kMin, 0),
                                         FontCharMap::cellCode(-1, 1), FontCharMap::cellCode(48, 9)};
    // The codes keep only the low 16 bits. The int maximum ends in 0xFFFF, and one more wraps to
    // 0, so the cell at index 19 gets 18. The int minimum ends in 0, -1 + 1 is 0, and 48 + 9 is
    // '9'.
    EXPECT_EQ(kCodes[0], 0xFFFF);
    EXPECT_EQ(kCodes[1], 0);
    EXPECT_EQ(kCodes[2], 18);
    EXPECT_EQ(kCodes[3], 0);
    EXPECT_EQ(kCodes[4], 0);
    EXPECT_EQ(kCodes[5], '9');
    struct Case {
        int start;
        char16_t first, second;
    } cases[] = {{kMax, 0xFFFF, 0}, {kMin, 0, 1}, {0xFFFF, 0xFFFF, 0}, {-1, 0xFFFF, 0}};
    for (const Case& c : cases) {
        FontCharMap* font = FontCharMap::create(folder.file("digits.png"), 16, 32, c.start);
        ASSERT_NE(font, nullptr) << c.start;
        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_NE(atlas, nullptr);
        FontLetterDefinition d;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c.first, d)) << c.start;
        EXPECT_EQ(d.u, 0) << c.start;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c.second, d)) << c.start;
        EXPECT_EQ(d.u, 16) << c.start;
        atlas->release();
    }
    // The same start code can arrive from a property list.
    test::writeText(folder.file("far.plist"), test::charMapPlist("digits.png", 16, 32, kMax));
    std::string huge = test::charMapPlist("digits.png", 16, 32, 7);
    // The 20 characters "<integer>7</integer>" are swapped for a real far outside the int range.
    // The list must still load with all 20 cells.
    huge.replace(huge.find("<integer>7</integer>"), 20, "<real>1e38</real>");
    test::writeText(folder.file("huge.plist"), huge);
    for (const char* name : {"far.plist", "huge.plist"}) {
        FontCharMap* font = FontCharMap::create(folder.file(name));
        ASSERT_NE(font, nullptr) << name;
        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_NE(atlas, nullptr) << name;
        EXPECT_EQ(atlas->getLetterCount(), 20u) << name;
        atlas->release();
    }
    // The Label factory takes both forms too, here with 8 x 8 cells.
    EXPECT_NE(Label::createWithCharMap(folder.file("digits.png"), 8, 8, kMax), nullptr);
    EXPECT_NE(Label::createWithCharMap(folder.file("far.plist")), nullptr);
}

TEST_F(FontCharMapTest, PropertyListsScaleTheirCells) {
    // The list names 32 x 64 pixel cells.
    test::writeText(folder.file("digits.plist"), test::charMapPlist("digits.png", 32, 64, 48));
    // At content scale 2 a 32-pixel cell is 16 points wide. Cell 1 therefore starts at u 16, while
    // the advance stays 32.
    Director::getInstance()->setContentScaleFactor(2);
    FontCharMap* font = FontCharMap::create(folder.file("digits.plist"));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition d;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar('1', d));
    EXPECT_EQ(d.width, 16) << "points";
    EXPECT_EQ(d.advanceX, 32) << "pixels";
    EXPECT_EQ(d.u, 16);
    atlas->release();
}

TEST_F(FontCharMapTest, BadCharacterMapsGiveNoFont) {
    // Each list is bad in one way: zero cell width, an image path that leaves the folder, an
    // absolute image path, or an image that does not exist.
    test::writeText(folder.file("zero.plist"), test::charMapPlist("digits.png", 0, 32, 48));
    test::writeText(folder.file("escape.plist"), test::charMapPlist("../digits.png", 16, 32, 48));
    test::writeText(folder.file("absolute.plist"), test::charMapPlist(folder.file("digits.png"), 16, 32, 48));
    test::writeText(folder.file("noimage.plist"), test::charMapPlist("absent.png", 16, 32, 48));
    // The XML ends mid-element. missing.plist below is never written.
    test::writeText(folder.file("broken.plist"), "<plist><dict><key>itemWidth</key>");
    // A PNG signature followed by bytes that are not image data.
    test::writeText(folder.file("corrupt.png"), std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
    // Each bad list gives no font and logs at least one line.
    for (const char* name : {"zero.plist", "escape.plist", "absolute.plist", "noimage.plist", "broken.plist",
                             "missing.plist"}) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        EXPECT_EQ(FontCharMap::create(folder.file(name)), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }
    struct Case {
        const char* file;
        int width, height;
    };
    // The direct factory refuses zero or negative cell sizes and images that are corrupt or
    // missing, logging each time.
    for (const Case& c : {Case{"digits.png", 0, 32}, Case{"digits.png", 16, 0}, Case{"digits.png", -4, 32},
                          Case{"corrupt.png", 16, 32}, Case{"absent.png", 16, 32}}) {
        SCOPED_TRACE(c.file);
        test::LogCapture log;
        EXPECT_EQ(FontCharMap::create(folder.file(c.file), c.width, c.height, 48), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }
    // The overload taking a texture refuses null without logging anything the test checks.
    EXPECT_EQ(FontCharMap::create(static_cast<Texture2D*>(nullptr), 16, 32, 48), nullptr);
}

using FontAtlasCacheTest = CharMapFixture;

TEST_F(FontAtlasCacheTest, KeysAsTheyAreSpelled) {
    // Names are spelled file, collection, then size, with "df" before the size when distance
    // fields are on.
    EXPECT_EQ(FontAtlasCache::generateFontName("a.ttf", 24, GlyphCollection::DYNAMIC, false), "a.ttf_DYNAMIC_24");
    EXPECT_EQ(FontAtlasCache::generateFontName("a.ttf", 24, GlyphCollection::NEHE, true), "a.ttf_NEHE_df24");
    EXPECT_EQ(FontAtlasCache::generateFontName("a.ttf", 0, GlyphCollection::ASCII, false), "a.ttf_ASCII_0");
    EXPECT_EQ(FontAtlasCache::generateFontName("b.fnt", 0, GlyphCollection::CUSTOM, false), "b.fnt_CUSTOM_0");

    struct Case {
        TTFConfig config;
        float scale;
        const char* key;
    };
    // Expected TrueType keys: an ASCII request keys as DYNAMIC. With distance fields and no
    // outline the size becomes df50 at scale 1 and df25 at scale 2 instead of 24. With outline 2
    // the plain size 24 comes back.
    const Case cases[] = {
        {TTFConfig("a.ttf", 24), 1, "a.ttf_DYNAMIC_24_outline_0"},
        {TTFConfig("a.ttf", 24, GlyphCollection::ASCII, nullptr, false, 0), 1, "a.ttf_DYNAMIC_24_outline_0"},
        {TTFConfig("a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, true, 0), 1, "a.ttf_DYNAMIC_df50_outline_0"},
        {TTFConfig("a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, true, 0), 2, "a.ttf_DYNAMIC_df25_outline_0"},
        {TTFConfig("a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, true, 2), 1, "a.ttf_DYNAMIC_24_outline_2"},
    };
    for (const Case& c : cases) {
        // The scale is set per case. TearDown restores 1 afterwards.
        Director::getInstance()->setContentScaleFactor(c.scale);
        EXPECT_EQ(FontAtlasCache::generateTTFKey(c.config), c.key);
    }
}

TEST_F(FontAtlasCacheTest, SharedAtlasesCountTheirUsers) {
    const std::string font = test::systemFontFile();
    const size_t before = FontAtlasCache::getCachedAtlasCount();
    // These two requests differ only in glyph collection, so they share one atlas with two
    // references and add one cache entry.
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(TTFConfig(font.c_str(), 18));
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(TTFConfig(font.c_str(), 18, GlyphCollection::NEHE));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "the glyph collection is not in the key";
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before + 1);
    // releaseFontAtlas returns true for an atlas the cache holds. The entry stays until the last
    // user releases.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before + 1);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before) << "the last user took the key along";
    // Null is refused with false.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));

    // An atlas the cache does not hold is left alone.
    FontFreeType* loose = FontFreeType::create(font, 9, GlyphCollection::DYNAMIC, nullptr);
    FontAtlas* own = loose->createFontAtlas();
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(own));
    EXPECT_EQ(own->getReferenceCount(), 1u);
    own->release();

    // Bitmap fonts keep the first request's image offset; char maps share by their key.
    test::writePng(folder.file("page.png"), 64, 64, [](int, int) { return Color4B::WHITE; });
    test::FntFont fnt = test::cellFont(u"AB");
    fnt.page = "page.png";
    test::writeText(folder.file("f.fnt"), test::fntText(fnt));
    // The offset is not part of the key (path plus "_CUSTOM_0"), so the second request gets the
    // first atlas.
    FontAtlas* offset = FontAtlasCache::getFontAtlasFNT(folder.file("f.fnt"), Vec2(5, 5));
    FontAtlas* plain = FontAtlasCache::getFontAtlasFNT(folder.file("f.fnt"));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset, plain);
    EXPECT_NE(FontAtlasCache::findAtlas(folder.file("f.fnt") + "_CUSTOM_0"), nullptr);
    // Char map keys are "name:" + path + width_height_start + "_CUSTOM_0". A start of 49 instead
    // of 48 gives a separate atlas.
    FontAtlas* map1 = FontAtlasCache::getFontAtlasCharMap(folder.file("digits.png"), 16, 32, 48);
    FontAtlas* map2 = FontAtlasCache::getFontAtlasCharMap(folder.file("digits.png"), 16, 32, 48);
    FontAtlas* map3 = FontAtlasCache::getFontAtlasCharMap(folder.file("digits.png"), 16, 32, 49);
    EXPECT_EQ(map1, map2);
    EXPECT_NE(map1, map3);
    EXPECT_NE(FontAtlasCache::findAtlas("name:" + folder.file("digits.png") + "_16_32_48_CUSTOM_0"), nullptr);
    // offset and plain are one atlas with two users, as are map1 and map2. All five releases
    // succeed and the count returns to its start.
    for (FontAtlas* atlas : {offset, plain, map1, map2, map3}) {
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    }
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before);

    // Failures store nothing.
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("missing.ttf", 12)), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("missing.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(nullptr, 16, 16, 0), nullptr);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before);
}

TEST_F(FontAtlasCacheTest, PurgeShrinksTrueTypeAtlases) {
    int events = 0;
    auto* listener =
        EventListenerCustom::create(FontAtlas::EVENT_PURGE_TEXTURES, [&](EventCustom*) { ++events; });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // At 150 points the sixteen capitals below need at least two pages.
    FontAtlas* big = FontAtlasCache::getFontAtlasTTF(TTFConfig(test::systemFontFile().c_str(), 150));
    ASSERT_NE(big, nullptr);
    big->prepareLetterDefinitions(u"ABCDEFGHIJKLMNOP");
    ASSERT_GE(big->getTextures().size(), 2u);
    FontAtlas* map = FontAtlasCache::getFontAtlasCharMap(folder.file("digits.png"), 16, 32, 48);
    // The cache purge shrinks the TrueType atlas to one page and sends one event. The char map
    // atlas keeps its 20 letters.
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(big->getTextures().size(), 1u);
    EXPECT_EQ(map->getLetterCount(), 20u) << "char maps stay as they are";
    FontAtlasCache::releaseFontAtlas(big);
    FontAtlasCache::releaseFontAtlas(map);
    // The lambda captures events by reference, so the listener goes before the test returns.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
} // namespace kiln
