/*
 * Tests the Font glyph text tables and FontFreeType: glyph collections, font loading with one
 * shared copy of each file's bytes, glyph bitmaps with and without outlines, kerning, distance
 * maps, and shutting down and restarting FreeType. Fonts are held in FontPtr, a unique_ptr whose
 * deleter calls release, so reset() drops the test's reference at a chosen point. Only the last
 * test creates a DirectorTestEnv.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/AutoreleasePool.h"
#include "core/StringUtils.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/FontAtlas.h"
#include "text/FontFreeType.h"

namespace kiln {
namespace {

struct FontRelease {
    // Calls release instead of delete, leaving the object's end to its reference count.
    void operator()(Font* font) const { font->release(); }
};
using FontPtr = std::unique_ptr<FontFreeType, FontRelease>;

// Every font uses the installed system font file. Only size, distance field, outline and glyph
// collection vary.
FontPtr makeFont(int size, bool distanceField = false, int outline = 0,
                 GlyphCollection glyphs = GlyphCollection::DYNAMIC, const char* custom = nullptr) {
    return FontPtr(FontFreeType::create(test::systemFontFile(), size, glyphs, custom, distanceField, outline));
}

TEST(FontGlyphCollectionTest, BuiltInTextsHaveTheirOrder) {
    std::u16string ascii;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::_glyphASCII, ascii));
    // Worked count: '"', '!', 92 characters from 0x23 to 0x7E and a space are one byte each in
    // UTF-8. The 94 characters from 0xA1 to 0xFE take two bytes each. That gives 2 + 92 + 188 + 1
    // = 283 bytes and 189 UTF-16 units.
    EXPECT_EQ(std::strlen(Font::_glyphASCII), 283u);
    ASSERT_EQ(ascii.size(), 189u);
    std::u16string expected = u"\"!";
    for (char16_t c = 0x23; c <= 0x7E; ++c) {
        expected.push_back(c);
    }
    for (char16_t c = 0xA1; c <= 0xFE; ++c) {
        expected.push_back(c);
    }
    expected.push_back(u' ');
    EXPECT_EQ(ascii, expected);

    std::string nehe;
    // NEHE is every printable ASCII character from '!' to '~' in order, then a space.
    for (char c = 0x21; c <= 0x7E; ++c) {
        nehe.push_back(c);
    }
    EXPECT_EQ(std::string(Font::_glyphNEHE), nehe + " ");
}

TEST(FontGlyphCollectionTest, TheCurrentCollectionFollowsTheKindAndTheCustomText) {
    FontPtr font = makeFont(12);
    ASSERT_TRUE(font);
    struct Case {
        GlyphCollection kind;
        const char* custom;
        const char* expected;
    };
    // NEHE and ASCII ignore the custom text. CUSTOM without text gives null, and DYNAMIC with text
    // returns that text.
    const Case cases[] = {
        {GlyphCollection::DYNAMIC, nullptr, nullptr},
        {GlyphCollection::NEHE, "ignored", Font::_glyphNEHE},
        {GlyphCollection::ASCII, "ignored", Font::_glyphASCII},
        {GlyphCollection::CUSTOM, nullptr, nullptr},
        {GlyphCollection::CUSTOM, "xyz", "xyz"},
        {GlyphCollection::DYNAMIC, "abc", "abc"},
    };
    for (const Case& c : cases) {
        std::string custom = c.custom ? c.custom : "";
        font->setCurrentGlyphCollection(c.kind, c.custom ? custom.c_str() : nullptr);
        // The font keeps its own copy.
        custom.assign(custom.size(), '#');
        const char* current = font->getCurrentGlyphCollection();
        if (!c.expected) {
            EXPECT_EQ(current, nullptr);
        } else {
            ASSERT_NE(current, nullptr);
            EXPECT_STREQ(current, c.expected);
        }
    }
}

TEST(FontFreeTypeTest, LoadsFontsAndSharesTheirBytes) {
    // Counts files whose bytes are cached, not fonts.
    const size_t before = FontFreeType::getCachedFontDataCount();
    FontPtr small = makeFont(12);
    ASSERT_TRUE(small);
    EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before + 1);
    // A second size of the same file reuses the bytes already loaded.
    FontPtr large = makeFont(40);
    ASSERT_TRUE(large);
    EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before + 1) << "one load per file";
    EXPECT_GT(large->getFontMaxHeight(), small->getFontMaxHeight());
    EXPECT_GT(large->getFontAscender(), 0);
    // Releasing one font keeps the bytes while the other still uses them. They go only when the
    // last font is released.
    small.reset();
    EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before + 1);
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    EXPECT_NE(large->getGlyphBitmap('A', w, h, rect, advance), nullptr) << "the other font keeps its data";
    large.reset();
    EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before);
}

TEST(FontFreeTypeTest, BadFontFilesGiveNoFont) {
    test::TempFolder folder;
    test::writeText(folder.file("empty.ttf"), "");
    // 4000 identical bytes that form no font.
    test::writeText(folder.file("junk.ttf"), std::string(4000, '\x5a'));
    std::string truncated;
    {
        // Copies the opening 600 bytes of the real font file to make a cut-off font.
        FILE* in = std::fopen(test::systemFontFile().c_str(), "rb");
        ASSERT_NE(in, nullptr);
        truncated.resize(600);
        ASSERT_EQ(std::fread(&truncated[0], 1, truncated.size(), in), truncated.size());
        std::fclose(in);
    }
    test::writeText(folder.file("cut.ttf"), truncated);
    for (const char* name : {"missing.ttf", "empty.ttf", "junk.ttf", "cut.ttf"}) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        const size_t before = FontFreeType::getCachedFontDataCount();
        // Each bad file gives no font, logs, and leaves no cached bytes behind.
        EXPECT_EQ(FontFreeType::create(folder.file(name), 20, GlyphCollection::DYNAMIC, nullptr), nullptr);
        EXPECT_FALSE(log.lines().empty());
        EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before) << "a failed font lets its bytes go";
    }
}

TEST(FontFreeTypeTest, GlyphBitmapsAndAdvances) {
    FontPtr font = makeFont(32);
    ASSERT_TRUE(font);
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;

    // A space has an advance but no image.
    EXPECT_EQ(font->getGlyphBitmap(' ', w, h, rect, advance), nullptr);
    EXPECT_GT(advance, 0);
    EXPECT_EQ(rect.size, Size::ZERO);

    unsigned char* bitmap = font->getGlyphBitmap('H', w, h, rect, advance);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 15);
    EXPECT_LT(rect.origin.y, 0) << "minus the bearing: the top lies above the baseline";
    int ink = 0;
    // Bytes above 128 count as ink, so a rendered H must have more than 20 such pixels.
    for (long i = 0; i < w * h; ++i) {
        ink += bitmap[i] > 128;
    }
    EXPECT_GT(ink, 20);

    // A character the font lacks: no image, no advance.
    EXPECT_EQ(font->getGlyphBitmap(0xE000, w, h, rect, advance), nullptr);
    EXPECT_EQ(advance, 0);

    // With an outline, two bytes per pixel (outline, glyph) over the stroked size.
    FontPtr outlined = makeFont(32, false, 3);
    ASSERT_TRUE(outlined);
    long ow = 0, oh = 0;
    int outlinedAdvance = 0;
    int plainAdvance = 0;
    font->getGlyphBitmap('H', w, h, rect, plainAdvance);
    unsigned char* blend = outlined->getGlyphBitmap('H', ow, oh, rect, outlinedAdvance);
    ASSERT_NE(blend, nullptr);
    EXPECT_GE(ow, w + 4);
    EXPECT_GE(oh, h + 4);
    EXPECT_EQ(outlinedAdvance, plainAdvance + 6);
    EXPECT_EQ(rect.size, Size(static_cast<float>(ow), static_cast<float>(oh)));
    // The outline covers the glyph's corner pixel; the glyph does not reach the blend's corner.
    int outlineOnly = 0;
    for (long i = 0; i < ow * oh; ++i) {
        // The bytes alternate outline then glyph for each pixel. This counts pixels that are
        // strong outline with no glyph at all.
        outlineOnly += blend[i * 2] > 200 && blend[i * 2 + 1] == 0;
    }
    EXPECT_GT(outlineOnly, 20);
    // The space keeps the wider advance too.
    int spaceAdvance = 0;
    outlined->getGlyphBitmap(' ', ow, oh, rect, spaceAdvance);
    font->getGlyphBitmap(' ', w, h, rect, plainAdvance);
    EXPECT_EQ(spaceAdvance, plainAdvance + 6);
}

TEST(FontFreeTypeTest, KerningBelongsToTheSecondLetter) {
    FontPtr font = makeFont(40);
    ASSERT_TRUE(font);
    int letters = 0;
    // Empty text gives null rather than an empty array.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", letters), nullptr);
    std::unique_ptr<int[]> kernings(font->getHorizontalKerningForTextUTF16(u"AVA", letters));
    ASSERT_TRUE(kernings);
    EXPECT_EQ(letters, 3);
    // Entry i holds the kerning between letters i - 1 and i, so the first entry is always 0.
    EXPECT_EQ(kernings[0], 0);
    ASSERT_TRUE(font->hasKerning()) << "the installed sans font has a kerning table";
    EXPECT_EQ(kernings[1], font->getHorizontalKerningForChars('A', 'V'));
    EXPECT_EQ(kernings[2], font->getHorizontalKerningForChars('V', 'A'));
    EXPECT_LT(kernings[1], 0) << "A and V draw closer";
    // Pairing with a character the font lacks gives 0.
    EXPECT_EQ(font->getHorizontalKerningForChars('A', 0xE000), 0) << "no glyph, no kerning";
}

TEST(FontFreeTypeTest, DistanceMaps) {
    // No glyph nearby: all far outside.
    std::unique_ptr<unsigned char[]> empty(makeDistanceMap(nullptr, 0, 0));
    ASSERT_TRUE(empty);
    for (int i = 0; i < 36; ++i) {
        EXPECT_EQ(empty[i], 0) << i;
    }

    // A solid 8 x 8 square: inside above 128, outside below, the edge at 128,
    // falling off with distance. The field lies three columns in from the
    // left and six rows of spread lie below the glyph.
    const int side = 8;
    std::vector<unsigned char> square(side * side, 255);
    std::unique_ptr<unsigned char[]> map(makeDistanceMap(square.data(), side, side));
    ASSERT_TRUE(map);
    // The row stride is 8 + 6 = 14. The glyph occupies columns 3 to 10, whose mirror pairs add up
    // to 13.
    const int w = side + 6;
    auto at = [&](int x, int y) { return static_cast<int>(map[y * w + x]); };
    EXPECT_GT(at(7, 4), 128 + 40) << "the centre";
    EXPECT_GT(at(3, 4), 128) << "the first column of the glyph";
    EXPECT_LT(at(2, 4), 128) << "one column outside it";
    EXPECT_GT(at(2, 4), at(1, 4));
    EXPECT_GT(at(1, 4), at(0, 4));
    EXPECT_LT(at(7, 9), 128) << "below the glyph";
    EXPECT_GT(at(7, 7), 128) << "its last row";
    // Symmetric across the glyph's vertical centre line (columns 3 and 10).
    for (int y = 0; y < side; ++y) {
        EXPECT_NEAR(at(3, y), at(10, y), 1) << y;
    }
}

TEST(FontFreeTypeTest, FontsOutliveTheLibrary) {
    test::DirectorTestEnv env;
    FontPtr font = makeFont(24);
    ASSERT_TRUE(font);
    // Shutting the library down takes every font's face with it, but the font object itself stays
    // usable to query.
    FontFreeType::shutdownFreeType();
    EXPECT_FALSE(FontFreeType::isFreeTypeInitialized());
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    // Its face went with the library: no glyphs, no crash.
    EXPECT_EQ(font->getGlyphBitmap('A', w, h, rect, advance), nullptr);
    // Without a face, metrics read as 0.
    EXPECT_EQ(font->getFontMaxHeight(), 0);
    font.reset();
    // A later font brings the library back.
    FontPtr again = makeFont(24);
    ASSERT_TRUE(again);
    EXPECT_TRUE(FontFreeType::isFreeTypeInitialized());
    EXPECT_NE(again->getGlyphBitmap('A', w, h, rect, advance), nullptr);
}

} // namespace
} // namespace kiln
