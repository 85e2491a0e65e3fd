/*
 * Checks BMFontConfiguration against descriptions built by the text fixtures. The tests cover text
 * and binary forms parsing alike, edge cases, page-name resolution, malformed binary blocks, and
 * every truncation and single-byte flip. They also check file caching until
 * FontFNT::purgeCachedData, and FontFNT kernings, atlases and refusals. The fixture writes a small
 * PNG for each page name expected to resolve and adds its folder to the search paths. TearDown
 * restores the paths, purges the font cache and clears the current autorelease pool.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "platform/FileUtils.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/BMFontConfiguration.h"
#include "text/FontAtlas.h"
#include "text/FontFNT.h"

namespace kiln {
namespace {

// Includes a negative x offset, a code point above 16 bits and a kerning pair at the highest code
// point, so both forms must carry 32-bit ids.
test::FntFont sampleFont() {
    test::FntFont font;
    font.lineHeight = 37;
    font.page = "sheet.png";
    font.chars = {
        {32, 0, 0, 0, 0, 0, 30, 9},
        {65, 10, 20, 21, 25, -1, 6, 20},
        {86, 40, 20, 22, 25, 0, 6, 21},
        {0x1F600, 70, 20, 30, 30, 1, 2, 32},
    };
    font.kernings = {{65, 86, -2}, {86, 65, -3}, {0x10FFFF, 0x10FFFF, 5}};
    return font;
}

// Page names resolve from the folder of this name: with the default, page "sheet.png" becomes
// "fonts/sheet.png".
BMFontConfiguration* parse(const std::string& bytes, const std::string& name = "fonts/sample.fnt") {
    return BMFontConfiguration::createWithData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                               name);
}

// The page images the descriptions below name lie in a searched folder:
// a page that no search path holds is not named at all.
struct BMFontConfigurationTest : ::testing::Test {
    void SetUp() override {
        // Each atlas name a test expects to resolve has its image here; "fonts/page.png" covers
        // FntFont's default page name.
        for (const char* page : {"fonts/sheet.png", "fonts/page.png", "fonts/pages/sheet.png", "fonts/p.png",
                                 "img/sheet.png", "b.png", "win/page.png", "dir/p.png"}) {
            std::filesystem::create_directories(std::filesystem::path(pages.file(page)).parent_path());
            ASSERT_TRUE(test::writePng(pages.file(page), 4, 4));
        }
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(pages.path(), true);
    }
    void TearDown() override {
        // Restoring the saved paths keeps the temporary folder out of later tests, and purging
        // makes the next test parse files afresh.
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    test::TempFolder pages;
    std::vector<std::string> savedPaths;
};

TEST_F(BMFontConfigurationTest, TextAndBinaryFormsParseToTheSameConfiguration) {
    const test::FntFont font = sampleFont();
    BMFontConfiguration* text = parse(test::fntText(font));
    BMFontConfiguration* binary = parse(test::fntBinary(font));
    for (BMFontConfiguration* config : {text, binary}) {
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getCommonHeight(), 37);
        // Padding is written as up, right, down, left (1, 2, 3, 4) and is read back as top, right,
        // bottom, left.
        EXPECT_EQ(config->getPadding().top, 1);
        EXPECT_EQ(config->getPadding().right, 2);
        EXPECT_EQ(config->getPadding().bottom, 3);
        EXPECT_EQ(config->getPadding().left, 4);
        EXPECT_EQ(config->getAtlasName(), "fonts/sheet.png") << "the page image lies in the file's folder";
        ASSERT_EQ(config->getFontDefDictionary().size(), 4u) << "the count line is not a character";
        EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{32, 65, 86, 0x1F600}));
        const BMFontDef* a = config->findFontDef(65);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->rect, Rect(10, 20, 21, 25));
        EXPECT_EQ(a->xOffset, -1);
        EXPECT_EQ(a->yOffset, 6);
        EXPECT_EQ(a->xAdvance, 20);
        int amount = 0;
        // The key here is the first id times 65536 plus the second: 65 * 65536 + 86 = 4259926.
        EXPECT_TRUE(config->findKerning(65u * 65536u + 86u, amount));
        EXPECT_EQ(amount, -2);
        EXPECT_TRUE(config->findKerning(BMFontConfiguration::kerningKey(86, 65), amount));
        EXPECT_EQ(amount, -3);
        // Large code points shift without overflow; only the second's low 16 bits count.
        EXPECT_TRUE(config->findKerning((0x10FFFFu << 16) | 0xFFFFu, amount));
        EXPECT_EQ(amount, 5);
    }
}

TEST_F(BMFontConfigurationTest, EdgeCasesOfBothForms) {
    // A character defined twice: lookups find the later one, iteration meets both.
    test::FntFont twice;
    twice.chars = {{65, 0, 0, 5, 5, 0, 0, 5}, {65, 8, 0, 6, 6, 0, 0, 7}};
    BMFontConfiguration* config = parse(test::fntText(twice));
    ASSERT_NE(config, nullptr);
    // The dictionary keeps both definitions, but the character set holds 65 once; findFontDef
    // returns the later one, with advance 7.
    EXPECT_EQ(config->getFontDefDictionary().size(), 2u);
    EXPECT_EQ(config->findFontDef(65)->xAdvance, 7);
    EXPECT_EQ(config->getCharacterSet()->size(), 1u);

    // Three pairs in a kerning block of 30 bytes.
    test::FntFont kerned;
    kerned.chars = {{65, 0, 0, 5, 5, 0, 0, 5}};
    kerned.kernings = {{1, 2, 3}, {4, 5, 6}, {7, 8, -9}};
    config = parse(test::fntBinary(kerned));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getKerningCount(), 3u);

    // "BMF" and a version only: empty, but a configuration.
    config = parse(std::string("BMF\x03", 4));
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->getCharacterSet()->empty());
    EXPECT_TRUE(config->getAtlasName().empty());

    // Text without any known line, and lines missing their keys.
    config = parse("hello\nchar\nchar x=3 y=4\nkerning first=\ncommon lineHeight\npage id=0 file=noquotes\n");
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->getCharacterSet()->empty());
    EXPECT_EQ(config->getCommonHeight(), 0);
    EXPECT_EQ(config->getKerningCount(), 0u);

    // No data at all: no configuration.
    EXPECT_EQ(parse(""), nullptr);
}

TEST_F(BMFontConfigurationTest, PageNamesResolveAgainstTheFontFolderInsideTheSearchPaths) {
    struct Case {
        const char* page;
        const char* atlas;  // empty when refused
    };
    // The description is "fonts/sample.fnt", relative to the search paths.
    const Case cases[] = {
        {"pages/sheet.png", "fonts/pages/sheet.png"},
        {"../img/sheet.png", "img/sheet.png"},  // a sibling folder, as font tools write it
        {"a/../../b.png", "b.png"},
        {"..\\win\\page.png", "win/page.png"},
        {"./p.png", "fonts/p.png"},
        {"../../escape.png", ""},
        {"/etc/passwd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        test::FntFont font = sampleFont();
        font.page = c.page;
        for (const std::string& bytes : {test::fntText(font), test::fntBinary(font)}) {
            test::LogCapture log;
            BMFontConfiguration* config = parse(bytes);
            ASSERT_NE(config, nullptr);
            EXPECT_EQ(config->getAtlasName(), c.atlas);
            EXPECT_EQ(log.contains("lies outside the search paths"), *c.atlas == '\0');
        }
    }
}

TEST_F(BMFontConfigurationTest, BinaryBlocksAreCheckedAgainstTheirSizes) {
    // A page name without its zero byte ends with its block.
    std::string bytes("BMF\x03", 4);
    bytes += std::string("\x03\x05\x00\x00\x00", 5) + "p.png";
    bytes += std::string("\x02\x01\x00\x00\x00", 5) + "\x20";  // too short for a line height
    bytes += std::string("\x01\x04\x00\x00\x00", 5) + "abcd";  // too short for the padding
    // Length 0x15 is 21: one 20-byte character record plus one byte too few for a second, so
    // exactly one character is read.
    bytes += std::string("\x04\x15\x00\x00\x00", 5) + std::string(21, '\x01');  // one record and a stray byte
    // This kerning block claims 0xFFFF bytes but only two follow, and it yields no kernings.
    bytes += std::string("\x05\xff\xff\x00\x00", 5) + "xx";  // runs past the end
    BMFontConfiguration* config = parse(bytes, "dir/f.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getAtlasName(), "dir/p.png");
    EXPECT_EQ(config->getCommonHeight(), 0);
    // The 4-byte info block ends before the padding, which fntBinary puts at offset 7, so padding
    // stays 0; the 1-byte common block likewise leaves height 0.
    EXPECT_EQ(config->getPadding().top, 0);
    EXPECT_EQ(config->getFontDefDictionary().size(), 1u);
    EXPECT_EQ(config->getKerningCount(), 0u);
}

// Every cut and every flipped byte of both forms parses without reading
// outside the data (the sanitizer build checks the reads).
TEST_F(BMFontConfigurationTest, TruncationAndByteFlipWalks) {
    const test::FntFont font = sampleFont();
    // For each form, every prefix length from 0 to the full size is parsed, then every byte is
    // XORed with 0x01, 0x80 and 0xFF in turn. Results are not checked.
    for (const std::string& whole : {test::fntText(font), test::fntBinary(font)}) {
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            const std::string part = whole.substr(0, cut);
            // Parsed from a copy of exactly that size.
            std::unique_ptr<unsigned char[]> exact(new unsigned char[cut + 1]);
            std::copy(part.begin(), part.end(), exact.get());
            BMFontConfiguration::createWithData(exact.get(), cut, "f.fnt");
        }
        for (size_t i = 0; i < whole.size(); ++i) {
            for (unsigned char flip : {0x01, 0x80, 0xff}) {
                std::string bad = whole;
                bad[i] = static_cast<char>(bad[i] ^ flip);
                parse(bad, "f.fnt");
            }
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(BMFontConfigurationTest, FilesAreParsedOnceAndPurged) {
    test::TempFolder folder;
    const std::string file = folder.file("font.fnt");
    test::writeText(file, test::fntText(sampleFont()));
    // The retain keeps the first configuration alive after the purge below releases the cache's
    // copy.
    BMFontConfiguration* first = FNTConfigLoadFile(file);
    ASSERT_NE(first, nullptr);
    first->retain();
    // Rewriting the file shows that the next load comes from the cache. After the purge the file
    // is read again, and "changed", like other unknown text, parses to an empty configuration.
    test::writeText(file, "changed");
    EXPECT_EQ(FNTConfigLoadFile(file), first) << "the cached one";
    FontFNT::purgeCachedData();
    BMFontConfiguration* second = FNTConfigLoadFile(file);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->getCharacterSet()->empty());
    EXPECT_EQ(first->getCommonHeight(), 37) << "a holder keeps its configuration through a purge";
    first->release();

    test::LogCapture log;
    EXPECT_EQ(FNTConfigLoadFile(folder.file("missing.fnt")), nullptr);
    EXPECT_TRUE(log.contains("can't read"));
}

struct FontFNTTest : BMFontConfigurationTest {
    test::DirectorTestEnv env;
    test::TempFolder folder;
};

TEST_F(FontFNTTest, AtlasesFromBitmapFonts) {
    test::writePng(folder.file("sheet.png"), 128, 64, [](int, int) { return Color4B::WHITE; });
    const std::string file = folder.file("sample.fnt");
    test::writeText(file, test::fntText(sampleFont()));
    // Vec2(3, 4) is an image offset added to each rect, so A's rect at (10, 20) gives u = 13 and v
    // = 24 below.
    FontFNT* font = FontFNT::create(file, Vec2(3, 4));
    ASSERT_NE(font, nullptr);
    int letters = 0;
    std::unique_ptr<int[]> kernings(font->getHorizontalKerningForTextUTF16(u"AVA", letters));
    ASSERT_TRUE(kernings);
    EXPECT_EQ(kernings[0], 0) << "nothing comes before the first letter";
    EXPECT_EQ(kernings[1], -2) << "a pair's kerning belongs to its second letter (A, V)";
    EXPECT_EQ(kernings[2], -3) << "(V, A)";
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", letters), nullptr);

    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCommonLineHeight(), 37);
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"AV"));
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar('A', a));
    EXPECT_EQ(a.u, 13) << "rect x plus the image offset";
    EXPECT_EQ(a.v, 24);
    EXPECT_EQ(a.width, 21);
    EXPECT_EQ(a.offsetX, -1);
    EXPECT_EQ(a.advanceX, 20);
    EXPECT_TRUE(a.isValid);
    FontLetterDefinition emoji;
    // 0x1F600 does not fit in char16_t, so the atlas finds it under its low 16 bits, 0xF600.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(static_cast<char16_t>(0xF600), emoji)) << "low 16 bits";
    EXPECT_NE(atlas->getTexture(0), nullptr);
    atlas->release();
}

TEST_F(FontFNTTest, UnusableFilesGiveNoFont) {
    test::writePng(folder.file("sheet.png"), 16, 16, [](int, int) { return Color4B::WHITE; });
    test::FntFont noPage = sampleFont();
    noPage.page = "absent.png";
    test::writeText(folder.file("nopage.fnt"), test::fntText(noPage));
    test::writeText(folder.file("corrupt.png"), "not a png");
    test::FntFont badPage = sampleFont();
    badPage.page = "corrupt.png";
    test::writeText(folder.file("badpage.fnt"), test::fntText(badPage));
    test::writeText(folder.file("nochars.fnt"), "info face=\"x\"\ncommon lineHeight=10\npage id=0 file=\"sheet.png\"\n");
    test::FntFont noHeight = sampleFont();
    noHeight.lineHeight = 0;
    test::writeText(folder.file("noheight.fnt"), test::fntBinary(noHeight));

    // These three fail at FontFNT::create: a missing description, a page image that does not
    // exist, and a page that is not a PNG. Each failure logs at least one line.
    for (const char* name : {"missing.fnt", "nopage.fnt", "badpage.fnt"}) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        EXPECT_EQ(FontFNT::create(folder.file(name)), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }
    // These two load as fonts but give no atlas: one has no char lines, the other a binary line
    // height of 0.
    for (const char* name : {"nochars.fnt", "noheight.fnt"}) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        FontFNT* font = FontFNT::create(folder.file(name));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->createFontAtlas(), nullptr);
        EXPECT_TRUE(log.contains("no characters or no line height"));
    }
}

} // namespace
} // namespace kiln
