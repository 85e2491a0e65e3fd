#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "director/FpsImages.h"
#include "platform/Image.h"
#include "renderer/QuadCommand.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/DrawHandlerNode.h"
#include "support/GLTestContext.h"
#include "support/ReusedStorageProbe.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/LabelAtlas.h"

namespace kiln {
namespace {

struct LabelAtlasTest : ::testing::Test {
    void SetUp() override {
        env.director()->setProjection(Director::Projection::_2D);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageData(cc_fps_images_png(), static_cast<ssize_t>(cc_fps_images_len())));
        sheet = new Texture2D();
        ASSERT_TRUE(sheet->initWithImage(image));
        image->release();
    }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        KILN_SAFE_RELEASE(sheet);
    }
    LabelAtlas* make(const std::string& text) {
        LabelAtlas* label = LabelAtlas::create();
        EXPECT_TRUE(label->initWithString(text, sheet, 12, 32, '.'));
        return label;
    }

    test::DirectorTestEnv env;
    Texture2D* sheet = nullptr;
};

TEST_F(LabelAtlasTest, TheBuiltInSheetHasTheGlyphLayout) {
    EXPECT_EQ(sheet->getPixelsWide(), 999);
    EXPECT_EQ(sheet->getPixelsHigh(), 54);
    LabelAtlas* label = make("0");
    EXPECT_EQ(label->getItemsPerRow(), 83);
    EXPECT_EQ(label->getItemsPerColumn(), 1);
}

TEST_F(LabelAtlasTest, EachCharacterBecomesOneCellQuad) {
    LabelAtlas* label = make("0./");
    EXPECT_EQ(label->getString(), "0./");
    EXPECT_EQ(label->getContentSize(), Size(36, 32));
    EXPECT_EQ(label->getQuadsToDraw(), 3);
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();

    struct Case {
        int index;
        int cell;  // character code minus '.'
    };
    for (const Case& c : {Case{0, 2}, Case{1, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.index);
        const V3F_C4B_T2F_Quad& q = quads[c.index];
        EXPECT_EQ(q.bottomLeft.position, Vec3(12.0f * c.index, 0, 0));
        EXPECT_EQ(q.topRight.position, Vec3(12.0f * c.index + 12, 32, 0));
        EXPECT_FLOAT_EQ(q.topLeft.texCoord.u, 12.0f * c.cell / 999);
        EXPECT_FLOAT_EQ(q.bottomRight.texCoord.u, 12.0f * (c.cell + 1) / 999);
        EXPECT_FLOAT_EQ(q.topLeft.texCoord.v, 0);
        EXPECT_FLOAT_EQ(q.bottomLeft.texCoord.v, 32.0f / 54);
        EXPECT_EQ(q.topLeft.color, Color4B(255, 255, 255, 255));
    }

    // Longer text grows the atlas; shorter text draws fewer quads.
    label->setString("GL calls:    12");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 15);
    EXPECT_EQ(label->getContentSize(), Size(180, 32));
    EXPECT_EQ(label->getQuadsToDraw(), 15);
    label->setString("7");
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    EXPECT_EQ(label->getContentSize(), Size(12, 32));
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '7'>");
}

TEST_F(LabelAtlasTest, CharactersOutsideTheSheetDrawNothing) {
    // Below the first cell, past the last one, and a byte above 127.
    LabelAtlas* label = make(std::string(" ~\xff") + "\x80");
    EXPECT_EQ(label->getContentSize(), Size(48, 32));
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    EXPECT_EQ(quads[0].topRight.position, Vec3(0, 0, 0));
    EXPECT_NE(quads[1].topRight.position, Vec3(0, 0, 0)) << "'~' is inside the sheet";
    EXPECT_EQ(quads[2].topRight.position, Vec3(0, 0, 0));
    EXPECT_NE(quads[3].topRight.position, Vec3(0, 0, 0)) << "code 128 is the last cell";
}

// Any int may be the start code: the sheet is indexed modulo 256 (the
// subtraction overflowed for the lowest start).
TEST_F(LabelAtlasTest, StartCodesAnywhereInTheIntRange) {
    // The cells worked out by the compiler, which refuses an int overflow:
    // subtracting the lowest start unreduced (which wrapped to the same cell
    // in practice) does not build.
    constexpr int kCells[] = {LabelAtlas::cellOf('0', std::numeric_limits<int>::min()),
                              LabelAtlas::cellOf('0', std::numeric_limits<int>::max()),
                              LabelAtlas::cellOf(255, std::numeric_limits<int>::min() + 1),
                              LabelAtlas::cellOf('0', '.')};
    EXPECT_EQ(kCells[0], '0');
    EXPECT_EQ(kCells[1], '0' + 1);
    EXPECT_EQ(kCells[2], 254);
    EXPECT_EQ(kCells[3], 2);
    struct Case {
        int start;
        int cell;  // of '0'
    } cases[] = {{std::numeric_limits<int>::min(), '0'}, {std::numeric_limits<int>::max(), '0' + 1},
                 {'.' + 256 * 1000, 2}, {'.' - 256 * 1000, 2}};
    for (const Case& c : cases) {
        LabelAtlas* label = LabelAtlas::create();
        ASSERT_TRUE(label->initWithString("0", sheet, 12, 32, c.start)) << c.start;
        EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[0].topLeft.texCoord.u, 12.0f * c.cell / 999) << c.start;
    }
}

TEST_F(LabelAtlasTest, BadSetupIsRefused) {
    LabelAtlas* label = LabelAtlas::create();
    EXPECT_FALSE(label->initWithString("12", static_cast<Texture2D*>(nullptr), 12, 32, '.'));
    EXPECT_FALSE(label->initWithString("12", sheet, 0, 32, '.'));
    EXPECT_FALSE(label->initWithString("12", sheet, 12, -1, '.'));
    EXPECT_EQ(LabelAtlas::create("12", "no/such/sheet.png", 12, 32, '.'), nullptr);
    // An uninitialised label keeps its text and draws nothing.
    label->setString("12");
    EXPECT_EQ(label->getString(), "12");
    Scene* scene = Scene::create();
    scene->addChild(label);
    env.director()->replaceScene(scene);
    env.step();
    env.step();

    // A cell larger than the sheet leaves every character blank.
    LabelAtlas* huge = LabelAtlas::create();
    EXPECT_TRUE(huge->initWithString("00", sheet, 2000, 32, '.'));
    EXPECT_EQ(huge->getTextureAtlas()->getQuads()[0].topRight.position, Vec3(0, 0, 0));

    // Empty text makes an empty label that can grow later.
    LabelAtlas* empty = make("");
    EXPECT_EQ(empty->getContentSize(), Size(0, 32));
    empty->setString("00");
    EXPECT_EQ(empty->getQuadsToDraw(), 2);
}

TEST_F(LabelAtlasTest, GlyphsAreDrawnWhereTheirInkIs) {
    LabelAtlas* label = make(".1");
    label->setPosition(100, 100);
    Scene* scene = Scene::create();
    scene->addChild(label);
    env.director()->replaceScene(scene);
    env.step();
    env.step();

    // "." is a 2 x 2 dot at the bottom left of its glyph: image rows 20..25 and
    // columns 3..6, so node y 6..11 (rows run downwards in the image).
    struct Sample {
        int x, y;
        bool ink;
    };
    const Sample samples[] = {
        {104, 108, true},   // the dot
        {104, 120, false},  // above it
        {110, 108, false},  // right of it
        {12 + 106, 125, true},  // the top of "1" (column 2 of its glyph, row 0: image row 5)
        {12 + 102, 125, false},
        {130, 108, false},  // past the label
    };
    for (const Sample& s : samples) {
        test::Pixel p = test::readPixel(s.x, s.y);
        if (s.ink) {
            EXPECT_TRUE(test::pixelNear(p, {255, 255, 255, 255}, 2)) << s.x << "," << s.y;
        } else {
            EXPECT_TRUE(test::pixelNear(p, {0, 0, 0, 255}, 2)) << s.x << "," << s.y;
        }
    }

    // Colour reaches the quads.
    label->setColor(Color3B(255, 0, 0));
    env.step();
    EXPECT_TRUE(test::pixelNear(test::readPixel(104, 108), {255, 0, 0, 255}, 2));
}

TEST_F(LabelAtlasTest, PropertyListsAndTheirFailures) {
    test::TempFolder folder;
    // 16 cells of 16 x 16 on a 256-wide sheet, the first one holding '0'.
    test::writePng(folder.file("map.png"), 256, 16, [](int, int) { return Color4B::WHITE; });
    test::writeText(folder.file("map.plist"), test::charMapPlist("map.png", 16, 16, '0'));
    LabelAtlas* label = LabelAtlas::create("10", folder.file("map.plist"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(32, 16));
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[0].topLeft.texCoord.u, 16.0f / 256) << "the digit 1 uses cell 1";
    EXPECT_FLOAT_EQ(quads[1].topLeft.texCoord.u, 0);

    // A byte below the first cell wraps modulo 256: with start 48, 32 is cell 240.
    test::writePng(folder.file("big.png"), 256, 256, [](int, int) { return Color4B::WHITE; });
    LabelAtlas* wrapped = LabelAtlas::create(" ", folder.file("big.png"), 16, 16, '0');
    ASSERT_NE(wrapped, nullptr);
    const V3F_C4B_T2F_Quad& q = wrapped->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(q.topLeft.texCoord.u, 0) << "cell 240 is the first of row 15";
    EXPECT_FLOAT_EQ(q.topLeft.texCoord.v, 240.0f / 256);

    test::writeText(folder.file("escape.plist"), test::charMapPlist("../map.png", 16, 16, '0'));
    test::writeText(folder.file("noimage.plist"), test::charMapPlist("none.png", 16, 16, '0'));
    test::writeText(folder.file("zero.plist"), test::charMapPlist("map.png", 0, 16, '0'));
    test::writeText(folder.file("broken.plist"), "<plist><dict><key>x");
    for (const char* name : {"escape.plist", "noimage.plist", "zero.plist", "broken.plist", "missing.plist"}) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        EXPECT_EQ(LabelAtlas::create("1", folder.file(name)), nullptr);
        EXPECT_FALSE(LabelAtlas::create()->initWithString("1", folder.file(name)));
    }
}

TEST_F(LabelAtlasTest, OpacityModifiesColourWhenAsked) {
    LabelAtlas* label = make("00");
    label->setColor(Color3B(200, 100, 50));
    label->setOpacity(128);
    label->setOpacityModifyRGB(true);
    const Color4B c = label->getTextureAtlas()->getQuads()[1].bottomRight.color;
    EXPECT_EQ(c, Color4B(100, 50, 25, 128));
    label->setOpacityModifyRGB(false);
    EXPECT_EQ(label->getTextureAtlas()->getQuads()[1].bottomRight.color, Color4B(200, 100, 50, 128));
}

// A draw handler runs while the frame is drawn. One that lengthens a label
// whose quad command comes later in the frame grows the label's atlas; the
// queued command still draws the quads it was queued with, not storage the
// growth let go (which the allocator hands out again at once).
TEST_F(LabelAtlasTest, ALabelLengthenedByAnEarlierDrawHandlerDrawsTheTextItWasQueuedWith) {
    Scene* scene = Scene::create();
    test::DrawHandlerNode* handlerNode = test::DrawHandlerNode::create();
    scene->addChild(handlerNode, -1);
    LabelAtlas* label = make(".");
    label->setPosition(100, 100);
    scene->addChild(label, 1);
    env.director()->replaceScene(scene);
    env.step();
    env.step();

    // Floods of white sampling the dot's ink: whatever reads them draws
    // white everywhere.
    const V3F_C4B_T2F_Quad flood = test::ReusedStorageProbe::flood(Color4B::WHITE, Tex2F(4.5f / 999, 22.5f / 54));
    const size_t quadBytes = sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(label->getTextureAtlas()->getCapacity());
    std::unique_ptr<test::ReusedStorageProbe> probe;
    bool ran = false;
    handlerNode->handler = [&] {
        if (ran) {
            return;
        }
        ran = true;
        const V3F_C4B_T2F_Quad* queued = label->getQuadCommand().getQuads();
        label->setString(std::string(40, '1'));
        ASSERT_GE(label->getTextureAtlas()->getCapacity(), 40);
        probe = std::make_unique<test::ReusedStorageProbe>(queued, quadBytes, flood);
    };
    env.step();
    ASSERT_TRUE(ran && probe);
    EXPECT_FALSE(probe->tookWatched()) << "the quads of a queued command were freed before it was drawn";
    // The frame shows the text the label was queued with: the dot, no "1", and
    // nothing else.
    EXPECT_TRUE(test::pixelNear(test::readPixel(104, 108), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(test::pixelNear(test::readPixel(106, 125), {0, 0, 0, 255}, 2)) << "the new text drawn early";
    EXPECT_TRUE(test::pixelNear(test::readPixel(700, 400), {0, 0, 0, 255}, 2)) << "freed quads drawn";
    probe.reset();

    // The next frame draws the new text.
    env.step();
    EXPECT_TRUE(test::pixelNear(test::readPixel(106, 125), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(test::pixelNear(test::readPixel(12 * 39 + 106, 125), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(test::pixelNear(test::readPixel(700, 400), {0, 0, 0, 255}, 2));
}

} // namespace
} // namespace kiln
