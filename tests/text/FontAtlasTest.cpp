/*
 * Tests FontAtlas objects built from FreeType fonts. It checks page format and size, line heights
 * with outlines, on-demand packing of letters into 512-pixel pages with a one-pixel gap, the
 * distance-field spread, moving on when a row or page is full, refusing glyphs larger than a page,
 * and purging extra pages. Each atlas comes from make, which records it so TearDown can release
 * it. A test that releases an atlas early pops it from that list first. The letter helper fetches
 * a definition and fails the test when the atlas has no entry for the character.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/AutoreleasePool.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "director/Director.h"
#include "renderer/Texture2D.h"
#include "scene/EventDispatcher.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"
#include "support/TextFixtures.h"
#include "text/FontAtlas.h"
#include "text/FontFreeType.h"

namespace kiln {
namespace {

struct FontAtlasTest : ::testing::Test {
    // Releases every atlas the test made, then clears the current autorelease pool so objects
    // autoreleased during the test are freed before the next one starts.
    void TearDown() override {
        for (FontAtlas* atlas : atlases) {
            atlas->release();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The EXPECT records a failure without stopping the test, so the caller still gets null and
    // checks it with ASSERT_TRUE. An atlas is recorded only when a font was created.
    FontAtlas* make(int size, bool distanceField = false, int outline = 0) {
        FontFreeType* font = FontFreeType::create(test::systemFontFile(), size, GlyphCollection::DYNAMIC, nullptr,
                                                  distanceField, outline);
        EXPECT_NE(font, nullptr);
        if (!font) {
            return nullptr;
        }
        FontAtlas* atlas = font->createFontAtlas();
        atlases.push_back(atlas);
        return atlas;
    }
    // Returns the definition even when the lookup fails. The character code goes into the failure
    // message.
    static FontLetterDefinition letter(FontAtlas* atlas, char16_t c) {
        FontLetterDefinition definition;
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(c, definition)) << static_cast<int>(c);
        return definition;
    }

    test::DirectorTestEnv env;
    std::vector<FontAtlas*> atlases;
};

TEST_F(FontAtlasTest, TrueTypePagesAndLineHeights) {
    FontAtlas* plain = make(24);
    FontAtlas* outlined = make(24, false, 2);
    ASSERT_TRUE(plain && outlined);
    EXPECT_EQ(plain->getTextures().size(), 1u);
    // A8 is one channel per pixel. An outlined font needs AI88 for its two channels, outline and
    // glyph.
    EXPECT_EQ(plain->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::A8);
    EXPECT_EQ(outlined->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::AI88);
    EXPECT_EQ(plain->getTexture(0)->getPixelsWide(), 512);
    // An outline of 2 pixels adds 2 above and 2 below, so 24-point text with outline 2 is 4 pixels
    // taller per line.
    EXPECT_EQ(outlined->getCommonLineHeight(), plain->getCommonLineHeight() + 4);
    EXPECT_EQ(plain->getCommonLineHeight(), static_cast<float>(plain->getFont()->getFontMaxHeight()));
}

TEST_F(FontAtlasTest, LettersArePackedOnDemand) {
    FontAtlas* atlas = make(24);
    ASSERT_TRUE(atlas);
    // Empty text succeeds and packs nothing.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u""));
    EXPECT_EQ(atlas->getLetterCount(), 0u);
    // isValid is set first so the test proves that a failed lookup clears it.
    FontLetterDefinition missing;
    missing.isValid = true;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('A', missing));
    EXPECT_FALSE(missing.isValid);

    // "ABA B" holds only three distinct characters (A, B and space). Repeats are stored once.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"ABA B"));
    EXPECT_EQ(atlas->getLetterCount(), 3u) << "each letter once";
    const FontLetterDefinition a = letter(atlas, 'A');
    const FontLetterDefinition b = letter(atlas, 'B');
    const FontLetterDefinition space = letter(atlas, ' ');
    EXPECT_TRUE(a.isValid);
    EXPECT_EQ(a.u, 0);
    EXPECT_EQ(a.v, 0);
    // A sits at u 0, so B starts one pixel past A's right edge.
    EXPECT_EQ(b.u, a.width + 1) << "one pixel of gap";
    EXPECT_GT(a.advanceX, 0);
    EXPECT_TRUE(space.isValid) << "no image but an advance";
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.u, 0);
    // The cursor moved one pixel for the space: the next letter starts after it.
    atlas->prepareLetterDefinitions(u"C");
    // Worked example: if B sits at u 16 with width 14, C lands at 16 + 14 + 1 (gap after B) + 1
    // (the space) = 32.
    EXPECT_EQ(letter(atlas, 'C').u, b.u + b.width + 1 + 1);
    // A letter the font lacks is stored, invalid.
    atlas->prepareLetterDefinitions(u"\uE000");
    EXPECT_FALSE(letter(atlas, 0xE000).isValid);

    // Offsets against the pen: 'g' hangs below the baseline, 'A' sits on it.
    atlas->prepareLetterDefinitions(u"g");
    const FontLetterDefinition g = letter(atlas, 'g');
    // offsetY + height is the glyph's bottom edge measured from the pen. The descender of g
    // reaches lower than A.
    EXPECT_GT(g.offsetY + g.height, a.offsetY + a.height);
    EXPECT_LT(g.bottomMargin, a.bottomMargin);
}

TEST_F(FontAtlasTest, DistanceFieldLettersCarryTheSpread) {
    FontAtlas* plain = make(50);
    // With distance fields on, each glyph carries extra spread. At size 50 its width grows by 6
    // pixels.
    FontAtlas* field = make(50, true);
    ASSERT_TRUE(plain && field);
    plain->prepareLetterDefinitions(u"HI");
    field->prepareLetterDefinitions(u"HI");
    const FontLetterDefinition h = letter(field, 'H');
    const FontLetterDefinition i = letter(field, 'I');
    EXPECT_EQ(i.u, h.width + 1) << "glyph width + 6 + 1 pixels per letter";
    // Hinting is off for distance fields, so compare with a tolerance.
    EXPECT_NEAR(h.width, letter(plain, 'H').width + 6, 3);
    // The test expects the field's x offset to sit about 3 pixels from the plain glyph's.
    EXPECT_NEAR(h.offsetX, letter(plain, 'H').offsetX + 3, 1);
}

// Every letter lies inside its page, whatever the glyph sizes, rows, and pages.
void expectLettersInsidePages(FontAtlas* atlas, const std::u16string& text) {
    // Letters without an image (invalid, or zero width like the space) have no place in a page and
    // are skipped.
    for (char16_t c : text) {
        FontLetterDefinition d;
        // ASSERT in a void helper returns from the helper only. The calling test goes on.
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, d));
        if (!d.isValid || d.width == 0) {
            continue;
        }
        EXPECT_GE(d.u, 0);
        EXPECT_LE(d.u + d.width, 512) << static_cast<int>(c);
        EXPECT_LE(d.v + d.height, 512) << static_cast<int>(c);
        EXPECT_NE(atlas->getTexture(d.pageIndex), nullptr);
    }
}

TEST_F(FontAtlasTest, FullRowsAndPagesMoveOn) {
    // At 120 points, 32 letters cannot fit on one 512 x 512 page, so at least a second page is
    // needed.
    FontAtlas* atlas = make(120);
    ASSERT_TRUE(atlas);
    const std::u16string text = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C5\u01FA\u222B|[]()";
    atlas->prepareLetterDefinitions(text);
    EXPECT_GE(atlas->getTextures().size(), 2u);
    // Packing always writes to the newest page, so the current page index is the last one.
    EXPECT_EQ(atlas->getCurrentPage() + 1, static_cast<int>(atlas->getTextures().size()));
    expectLettersInsidePages(atlas, text);
    // Rows advance by whole line heights; pages restart at the top.
    const float line = atlas->getCommonLineHeight();
    int previousPage = 0;
    float previousV = 0;
    // Every character in text is distinct, so each lookup returns the place packed in text order.
    // v may stay on its row or move down exactly one line height, and a new page starts again at v
    // 0.
    for (char16_t c : text) {
        const FontLetterDefinition d = letter(atlas, c);
        if (d.pageIndex != previousPage) {
            EXPECT_EQ(d.pageIndex, previousPage + 1);
            EXPECT_EQ(d.v, 0);
        } else {
            EXPECT_TRUE(d.v == previousV || d.v == previousV + line) << static_cast<int>(c);
        }
        previousPage = d.pageIndex;
        previousV = d.v;
    }
}

TEST_F(FontAtlasTest, OversizedGlyphsAreRefused) {
    // U+0489 is taller than the font's line height: wherever the rows before
    // it leave it, it must not run past the bottom of its page.
    const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Five sizes (104 to 112) times fourteen prefix lengths (0 to 26) gives 70 atlases, each
    // leaving U+0489 at a different point in the rows.
    for (int size = 104; size <= 112; size += 2) {
        for (size_t prefix = 0; prefix <= alphabet.size(); prefix += 2) {
            FontAtlas* atlas = make(size);
            ASSERT_TRUE(atlas);
            const std::u16string text = alphabet.substr(0, prefix) + u"\u0489";
            atlas->prepareLetterDefinitions(text);
            expectLettersInsidePages(atlas, text);
            // The atlas is popped from the list before release so TearDown does not release it a
            // second time.
            atlases.pop_back();
            atlas->release();
        }
    }
    // At 700 points a W is larger than a whole page. It is logged and stored valid with width 0,
    // while the smaller full stop is still packed.
    FontAtlas* huge = make(700);
    ASSERT_TRUE(huge);
    test::LogCapture log;
    huge->prepareLetterDefinitions(u"W.");
    EXPECT_TRUE(log.contains("larger than a page"));
    const FontLetterDefinition w = letter(huge, 'W');
    EXPECT_TRUE(w.isValid) << "it keeps its advance";
    EXPECT_EQ(w.width, 0);
    EXPECT_TRUE(letter(huge, '.').width > 0);
    expectLettersInsidePages(huge, u"W.");
}

TEST_F(FontAtlasTest, PurgeKeepsPageZeroAndTellsTheLabels) {
    int events = 0;
    FontAtlas* seen = nullptr;
    // Counts purge events and records the atlas sent as the event's user data.
    auto* listener = EventListenerCustom::create(FontAtlas::EVENT_PURGE_TEXTURES, [&](EventCustom* event) {
        ++events;
        seen = static_cast<FontAtlas*>(event->getUserData());
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    FontAtlas* small = make(20);
    small->prepareLetterDefinitions(u"abc");
    // With a single page there is nothing to purge. No event fires and the three letters stay.
    small->purgeTexturesAtlas();
    EXPECT_EQ(events, 0) << "one page: nothing to purge";
    EXPECT_EQ(small->getLetterCount(), 3u);

    // At 150 points, sixteen capitals fill more than one page.
    FontAtlas* big = make(150);
    big->prepareLetterDefinitions(u"ABCDEFGHIJKLMNOP");
    ASSERT_GE(big->getTextures().size(), 2u);
    Texture2D* pageZero = big->getTexture(0);
    // The purge keeps the page zero texture, drops the other pages and every letter, resets the
    // current page and sends one event naming this atlas.
    big->purgeTexturesAtlas();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(seen, big);
    EXPECT_EQ(big->getTextures().size(), 1u);
    EXPECT_EQ(big->getTexture(0), pageZero);
    EXPECT_EQ(big->getLetterCount(), 0u);
    EXPECT_EQ(big->getCurrentPage(), 0);
    big->prepareLetterDefinitions(u"Q");
    EXPECT_EQ(letter(big, 'Q').u, 0) << "packing starts again at the top left";
    EXPECT_EQ(letter(big, 'Q').v, 0);
    // The listener's lambda captures this test's locals by reference, so it must be removed before
    // they go out of scope.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
} // namespace kiln
