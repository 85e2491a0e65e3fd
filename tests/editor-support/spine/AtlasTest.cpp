/*
 * Tests the atlas text reader and the loading of page textures. The AtlasTest fixture writes two
 * solid PNG images into its folder, and parse() hands atlas text with its exact byte length to
 * spAtlas_create, with that folder as the base for page images. Tests check page settings and
 * region texture coordinates, the refusal of broken text, and reading atlases from files. They
 * also check which paths a page image may load from, and that truncated or altered text yields
 * either an atlas or null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "director/Director.h"
#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/AtlasAttachmentLoader.h"
#include "editor-support/spine/SkeletonJson.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/GameFolders.h"

namespace spine {
namespace {

class AtlasTest : public test::SpineSceneTest {
public:
    // Two solid images of known size, one.png at 512×256 and two.png at 64×32. Region texture
    // coordinates below divide by these sizes.
    AtlasTest() {
        test::writeSolidPng(folder.file("one.png"), 512, 256, kiln::Color4B(255, 0, 0, 255));
        test::writeSolidPng(folder.file("two.png"), 64, 32, kiln::Color4B(0, 0, 255, 255));
    }

    spAtlas* parse(const std::string& text) {
        // The length is passed explicitly, so the text needs no terminator. The folder is where
        // page images are looked for.
        return spAtlas_create(text.data(), static_cast<int>(text.size()), folder.path().c_str(), nullptr);
    }
};

// Pages form a singly linked list starting at atlas->pages.
int countPages(const spAtlas* atlas) {
    int count = 0;
    for (const spAtlasPage* page = atlas->pages; page; page = page->next) {
        ++count;
    }
    return count;
}

TEST_F(AtlasTest, PagesRegionsAndTexturesInFileOrder) {
    // Page one has a size line and two regions. Page two, after the break, has settings but no
    // size line, and one region.
    const std::string text = test::atlasPage("one.png", 512, 256,
                                             test::atlasRegion("head", 2, 2, 64, 128, true) +
                                                 test::atlasRegion("body", 100, 50, 30, 20)) +
                             "\n\n" + "two.png\nformat: RGB888\nfilter: MipMap,Linear\nrepeat: x\n" +
                             test::atlasRegion("foot", 0, 0, 16, 8);
    spAtlas* atlas = parse(text);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(countPages(atlas), 2) << "two blank lines are one page break";
    const spAtlasPage* one = atlas->pages;
    const spAtlasPage* two = one->next;
    EXPECT_STREQ(one->name, "one.png");
    EXPECT_EQ(one->format, SP_ATLAS_RGBA8888);
    EXPECT_EQ(one->minFilter, SP_ATLAS_NEAREST);
    EXPECT_EQ(one->uWrap, SP_ATLAS_WRAP_NONE);
    ASSERT_NE(one->rendererObject, nullptr);
    // rendererObject carries the kiln::Texture2D loaded for the page.
    EXPECT_EQ(static_cast<kiln::Texture2D*>(one->rendererObject)->getPixelsWide(), 512);

    // Without a size line the texture gives the size anyway.
    EXPECT_EQ(two->width, 64);
    EXPECT_EQ(two->height, 32);
    EXPECT_EQ(two->format, SP_ATLAS_RGB888);
    EXPECT_EQ(two->minFilter, SP_ATLAS_MIPMAP_LINEAR_LINEAR) << "searched from the last name";
    EXPECT_EQ(two->magFilter, SP_ATLAS_LINEAR);
    EXPECT_EQ(two->uWrap, SP_ATLAS_REPEAT);
    EXPECT_EQ(two->vWrap, SP_ATLAS_CLAMP_TO_EDGE);

    const spAtlasRegion* head = spAtlas_findRegion(atlas, "head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->page, one);
    EXPECT_TRUE(head->rotate);
    // head is stored rotated, so its width and height swap on the page: u2 = (2 + 128) / 512 and
    // v2 = (2 + 64) / 256.
    EXPECT_FLOAT_EQ(head->u, 2.0f / 512);
    EXPECT_FLOAT_EQ(head->v, 2.0f / 256);
    EXPECT_FLOAT_EQ(head->u2, 130.0f / 512);
    EXPECT_FLOAT_EQ(head->v2, 66.0f / 256);
    EXPECT_EQ(head->origWidth, 64);
    EXPECT_EQ(head->index, -1);

    // body is not rotated: u2 = (100 + 30) / 512 and v2 = (50 + 20) / 256.
    const spAtlasRegion* body = spAtlas_findRegion(atlas, "body");
    EXPECT_FALSE(body->rotate);
    EXPECT_FLOAT_EQ(body->u2, 130.0f / 512);
    EXPECT_FLOAT_EQ(body->v2, 70.0f / 256);
    EXPECT_EQ(spAtlas_findRegion(atlas, "foot")->page, two);
    // Region lookup is case-sensitive.
    EXPECT_EQ(spAtlas_findRegion(atlas, "Foot"), nullptr);
    EXPECT_EQ(atlas->regions->next, body) << "regions keep file order";
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, ValuesAndLabelsAsTheTextGivesThem) {
    struct Case {
        const char* repeat;
        int uWrap;
        int vWrap;
    };
    // Wrap values appear here as numbers: 1 and 2 are clamp-to-edge and repeat, as page two's "x"
    // check above shows. Only the axes named in the value get repeat, and "none", "n" and an empty
    // value give 0 on both.
    const Case repeats[] = {{"none", 0, 0}, {"n", 0, 0}, {"", 0, 0}, {"x", 2, 1}, {"y", 1, 2}, {"xy", 2, 2}};
    for (const Case& c : repeats) {
        spAtlas* atlas = parse(std::string("two.png\nformat: Alpha\nfilter: Linear,Nearest\nrepeat: ") + c.repeat);
        ASSERT_NE(atlas, nullptr) << c.repeat;
        EXPECT_EQ(atlas->pages->uWrap, c.uWrap) << c.repeat;
        EXPECT_EQ(atlas->pages->vWrap, c.vWrap) << c.repeat;
        EXPECT_EQ(atlas->pages->format, SP_ATLAS_ALPHA);
        spAtlas_dispose(atlas);
    }

    // Labels are not read, values are trimmed, a carriage return is white
    // space, "t" is true and an unknown format is -1.
    const std::string text =
        "two.png\r\nwhatever:64,32\r\nformat:  Shiny \r\nfilter: Nearest , Nearest\r\nrepeat: none\r\n"
        "r\r\n  spin: t\r\n  where: 1 , 2\r\n  extent: 4, 8\r\n  split: 1, 2, 3, 4\r\n  unstripped: 6, 10\r\n"
        "  shift: 1, 1\r\n  frame: 7\r\n"
        "p\r\n  rotate: false\r\n  xy: 0, 0\r\n  size: 2, 2\r\n  split: 1, 1, 1, 1\r\n  pad: 2, 2, 2, 2\r\n"
        "  orig: 2, 2\r\n  offset: 0, 0\r\n  index: -3\r\n";
    spAtlas* atlas = parse(text);
    ASSERT_NE(atlas, nullptr);
    // "Shiny" is not a known format name, so the format reads as -1.
    EXPECT_EQ(atlas->pages->format, -1);
    const spAtlasRegion* r = spAtlas_findRegion(atlas, "r");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->rotate);
    EXPECT_EQ(r->x, 1);
    EXPECT_EQ(r->y, 2);
    EXPECT_EQ(r->height, 8);
    ASSERT_NE(r->splits, nullptr);
    EXPECT_EQ(r->splits[3], 4);
    EXPECT_EQ(r->pads, nullptr) << "a split without a pad reads the next line as the unstripped size";
    EXPECT_EQ(r->origWidth, 6);
    EXPECT_EQ(r->origHeight, 10);
    EXPECT_EQ(r->offsetX, 1);
    EXPECT_EQ(r->index, 7);
    const spAtlasRegion* p = spAtlas_findRegion(atlas, "p");
    // p has a pad line after its split, so both arrays are set.
    ASSERT_NE(p->pads, nullptr);
    EXPECT_EQ(p->pads[0], 2);
    EXPECT_EQ(p->index, -3);
    spAtlas_dispose(atlas);
}

// Positions and sizes at the ends of the int range: the texture coordinates
// come from their sums, which overflowed int (reported by the sanitizer
// build).
TEST_F(AtlasTest, PositionsAndSizesAtTheEndsOfTheIntRange) {
    // Each expected u2 is x plus the width (or the height, for a rotated region) divided by the
    // page width 64 from the size line. The sums are 2147483647 + 1, 2147483647 + 2147483647 and
    // -2147483648 + -2147483648, each taken at full size.
    struct Case {
        const char* xy;
        const char* size;
        const char* rotate;
        float u2;
    } cases[] = {
        {"2147483647, 0", "1, 1", "false", 2147483648.0f / 64},
        {"2147483647, 2147483647", "2147483647, 2147483647", "true", 4294967294.0f / 64},
        {"-2147483648, 0", "-2147483648, 1", "false", -4294967296.0f / 64},
        {"99999999999, 0", "1, 1", "false", 2147483648.0f / 64},  // clamped as read
    };
    for (const Case& c : cases) {
        // big.png is never written, so the page keeps the size line's 64 and has no texture.
        spAtlas* atlas = parse(std::string("big.png\nsize: 64, 32\nformat: RGBA8888\nfilter: Linear,Linear\n"
                                           "repeat: none\nr\n  rotate: ") +
                               c.rotate + "\n  xy: " + c.xy + "\n  size: " + c.size +
                               "\n  orig: 1, 1\n  offset: 0, 0\n  index: -1\n");
        ASSERT_NE(atlas, nullptr) << c.xy;
        const spAtlasRegion* r = spAtlas_findRegion(atlas, "r");
        ASSERT_NE(r, nullptr) << c.xy;
        EXPECT_FLOAT_EQ(r->u2, c.u2) << c.xy;
        spAtlas_dispose(atlas);
    }
}

TEST_F(AtlasTest, MalformedTextGivesNoAtlas) {
    const std::string page = "two.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    const std::string region = "r\n rotate: false\n xy: 1, 2\n size: 3, 4\n orig: 3, 4\n offset: 0, 0\n index: -1\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Returns the text with the first occurrence of from replaced by to. Every from used below is
    // present in its source text.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // Each case breaks one thing in otherwise valid text: a colon is missing, a line has the wrong
    // number of values, or the text ends right after a page or region name.
    const Case cases[] = {
        {"format without a colon", replace(page, "format: ", "format ")},
        {"filter without a colon", replace(page, "filter: ", "filter ")},
        {"repeat without a colon", replace(page, "repeat: ", "repeat ")},
        {"rotate without a colon", page + replace(region, "rotate: ", "rotate ")},
        {"xy with three values", page + replace(region, "xy: 1, 2", "xy: 1, 2, 3")},
        {"size with one value", page + replace(region, "size: 3, 4", "size: 3")},
        {"orig without a colon", page + replace(region, "orig: ", "orig ")},
        {"index without a colon", page + replace(region, "index: ", "index ")},
        {"a page line last", "two.png"},
        {"a region line last", page + "r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.text), nullptr) << c.what;
    }
    // The unbroken page and region parse, so each refusal above comes from its own change.
    spAtlas* fine = parse(page + region);
    ASSERT_NE(fine, nullptr);
    spAtlas_dispose(fine);
}

TEST_F(AtlasTest, FilesFindPagesBesideThemAndMissingFilesGiveEmptyAtlases) {
    // The atlas starts with a blank line and names two.png, which sits beside it in the fixture
    // folder.
    test::writeText(folder.file("pair.atlas"), "\n" + test::atlasPage("two.png", 64, 32, test::atlasRegion("r", 0, 0, 8, 8)));
    spAtlas* atlas = spAtlas_createFromFile(folder.file("pair.atlas").c_str(), nullptr);
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->pages, nullptr);
    EXPECT_NE(atlas->pages->rendererObject, nullptr) << "the page image is found in the atlas's folder";
    spAtlas_dispose(atlas);

    // Log capture stays on for the missing file and for the page without an image further down.
    test::LogCapture log;
    spAtlas* missing = spAtlas_createFromFile(folder.file("nothing.atlas").c_str(), nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->pages, nullptr);
    EXPECT_EQ(missing->regions, nullptr);

    // Attachments then miss their regions.
    spSkeletonJson* json = spSkeletonJson_create(missing);
    EXPECT_EQ(spSkeletonJson_readSkeletonData(
                  json, R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
                          "skins":{"default":{"s":{"img":{"path":"art/img"}}}}})"),
              nullptr);
    EXPECT_STREQ(json->error, "Region not found: art/img");
    spSkeletonJson_dispose(json);
    spAtlas_dispose(missing);

    // A page whose image does not load keeps its size line and no texture.
    spAtlas* imageless = parse(test::atlasPage("gone.png", 100, 50, test::atlasRegion("r", 10, 5, 10, 10)));
    ASSERT_NE(imageless, nullptr);
    EXPECT_EQ(imageless->pages->rendererObject, nullptr);
    EXPECT_EQ(imageless->pages->width, 100);
    EXPECT_FLOAT_EQ(imageless->regions->u2, 0.2f);
    // The failed load is logged with the image's name.
    EXPECT_TRUE(log.contains("gone.png"));
    spAtlas_dispose(imageless);
}

// Page images are named relative to the atlas's folder, as the packer writes
// them, and load only from inside the resource root or the writable folder,
// links followed; never from the working folder.
TEST_F(AtlasTest, PageImagesLoadOnlyFromInsideTheGamesFolders) {
    // GameFolders supplies root, writable, outside and elsewhere folders. The atlas is opened by
    // the relative name anim/hero.atlas, so relative page names resolve from root/anim.
    kiln::test::GameFolders game;
    ASSERT_FALSE(game.elsewhere.empty());
    std::filesystem::create_directories(game.root + "anim");
    std::filesystem::create_directories(game.root + "img");
    std::filesystem::create_directories(game.elsewhere + "anim");  // so that "anim/.." leads somewhere there
    std::filesystem::create_directories(game.elsewhere + "secret");
    const kiln::Color4B red(255, 0, 0, 255);
    ASSERT_TRUE(test::writeSolidPng(game.root + "img/in.png", 8, 8, red));
    ASSERT_TRUE(test::writeSolidPng(game.outside + "out.png", 8, 8, red));
    ASSERT_TRUE(test::writeSolidPng(game.elsewhere + "secret/cwd.png", 8, 8, red));
    ASSERT_TRUE(test::writeSolidPng(game.writable + "saved.png", 8, 8, red));
    // link-out sits inside root but points outside it, while link-in points inside. The link's
    // target, not its location, decides whether it loads.
    std::filesystem::create_symlink(game.outside + "out.png", game.root + "img/link-out.png");
    std::filesystem::create_symlink(game.root + "img/in.png", game.root + "img/link-in.png");
    struct Case {
        std::string image;
        bool loads;
    };
    // Relative names start from anim, so ../img/in.png is root/img/in.png. Absolute names are
    // checked as given.
    const Case cases[] = {
        {"../img/in.png", true},
        {"../img/link-in.png", true},
        {game.writable + "saved.png", true},
        {"../secret/cwd.png", false},  // only in the working folder
        {"../../outside/out.png", false},
        {game.outside + "out.png", false},
        {"../img/link-out.png", false},
    };
    std::string text;
    for (const Case& c : cases) {
        // Each case becomes its own page in case order, so the loop below walks pages and cases
        // together.
        text += "\n" + test::atlasPage(c.image, 8, 8, test::atlasRegion("r", 0, 0, 8, 8));
    }
    kiln::test::GameFolders::write(game.root + "anim/hero.atlas", text);
    test::LogCapture log;
    spAtlas* atlas = spAtlas_createFromFile("anim/hero.atlas", nullptr);
    ASSERT_NE(atlas, nullptr);
    const spAtlasPage* page = atlas->pages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->rendererObject != nullptr, c.loads);
        // A refused page logs its quoted name followed by "named in", and a loaded page logs
        // nothing of that form.
        EXPECT_EQ(log.contains("\"" + c.image + "\" named in"), !c.loads);
        page = page->next;
    }
    spAtlas_dispose(atlas);
    // Drops the textures loaded here from the director's texture cache before the next test.
    env.director()->getTextureCache()->removeAllTextures();
}

// Every prefix and many single-byte changes of a valid atlas: never a read
// past the text, always an atlas or null.
TEST_F(AtlasTest, TruncatedAndCorruptedTextIsReadSafely) {
    // Page two.png holds a rotated region a and a region b with split and pad lines, so truncation
    // can stop inside every kind of line.
    const std::string text = test::atlasPage("two.png", 64, 32,
                                             test::atlasRegion("a", 0, 0, 8, 8, true) + "b\n rotate: false\n xy: 8, 0\n"
                                             " size: 8, 8\n split: 1, 1, 1, 1\n pad: 0, 0, 0, 0\n orig: 8, 8\n"
                                             " offset: 0, 0\n index: 2\n");
    int parsed = 0;
    for (size_t length = 0; length <= text.size(); ++length) {
        // Exactly `length` bytes, no terminator after them.
        std::vector<char> bytes(text.begin(), text.begin() + static_cast<long>(length));
        spAtlas* atlas = spAtlas_create(bytes.data(), static_cast<int>(length), folder.path().c_str(), nullptr);
        parsed += atlas ? 1 : 0;
        // spAtlas_dispose is given null for every refused prefix.
        spAtlas_dispose(atlas);
    }
    // More than one length must yield an atlas, so the loop cannot pass just because every prefix
    // is refused.
    EXPECT_GT(parsed, 1);

    // Each byte in turn is replaced by each of these: a line break, the two separators, a
    // terminator, a letter, a digit and a minus. Results are disposed without checks, so only a
    // crash or a read out of bounds fails here.
    const char replacements[] = {'\n', ':', ',', '\0', 'x', '9', '-'};
    for (size_t i = 0; i < text.size(); ++i) {
        for (char c : replacements) {
            std::vector<char> bytes(text.begin(), text.end());
            bytes[i] = c;
            spAtlas_dispose(spAtlas_create(bytes.data(), static_cast<int>(bytes.size()), folder.path().c_str(), nullptr));
        }
    }
}

} // namespace
} // namespace spine
