/*
 * Drives the experimental fast TMX map and layer through a live scene. Each test builds a map from
 * generated XML and tileset images in a temp folder, adds it to a scene run by the director, steps
 * a frame, and then inspects what the layer queued for the renderer or reads pixels back. The
 * inspected items are command counts, per-vertex-Z index counts and ranges, quad corners and
 * program uniforms. SetUp must run first: later queries rely on its tile images, its running scene
 * and its first step. Queued counts reflect the most recent frame(), so each draw query follows a
 * frame() call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TMXFixtures.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/LogCapture.h"
#include "tilemaps/FastTMXTiledMap.h"

namespace kiln {
namespace {

using FastMap = experimental::TMXTiledMap;
using FastLayer = experimental::TMXLayer;

class FastTMXLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // tiles.png is 4 x 4 tiles of 32 pixels, a 128-pixel square, so gids 1..16 show
        // tileColour(0..15); big.png is 2 x 2 tiles of 64 for the oversized-tile test.
        ASSERT_TRUE(test::writeTilesetImage(folder.file("tiles.png"), 4, 4, 32));
        ASSERT_TRUE(test::writeTilesetImage(folder.file("big.png"), 2, 2, 64));
        scene = Scene::create();
        // Running the scene and stepping once here lets each layer added later be drawn by the
        // next frame() call.
        director->runWithScene(scene);
        sceneEnv.env().step();
    }

    FastMap* map(const std::string& orientation, int width, int height, int tileWidth, int tileHeight,
                 const std::string& body) {
        // Image names in the XML resolve against the temp folder, where SetUp wrote tiles.png and
        // big.png; a refused document gives nullptr.
        return FastMap::createWithXML(test::mapXml(orientation, width, height, tileWidth, tileHeight, body),
                                      folder.path());
    }

    FastLayer* layer(const std::string& orientation, int width, int height, const std::vector<uint32_t>& cells,
                     int tileWidth = 32, int tileHeight = 32, const std::string& properties = "",
                     const std::string& tileset = "") {
        // An empty tileset string means one tileset with firstgid 1 over tiles.png; the layer is
        // named l and stored as CSV, with any properties inside the layer element.
        FastMap* m = map(orientation, width, height, tileWidth, tileHeight,
                         (tileset.empty() ? test::tilesetXml(1, "tiles.png") : tileset) +
                             test::layerXml("l", width, height, cells, "csv", "", properties));
        // Returning nullptr lets callers ASSERT on a refused map instead of calling getLayer on
        // it.
        if (!m) {
            return nullptr;
        }
        // Added to the scene so the next frame draws it; the layer's parent is this map, which
        // tests move to scroll the view.
        scene->addChild(m);
        return m->getLayer("l");
    }

    // Draws one frame; answers the layer's queued commands.
    int frame(FastLayer* l) {
        sceneEnv.env().step();
        return l->getQueuedCommandCount();
    }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
    Scene* scene = nullptr;
};

TEST_F(FastTMXLayerTest, PositionsByOrientation) {
    struct Case {
        const char* orientation;
        int width, height, tileWidth, tileHeight;
        Vec2 tile;
        Vec2 expected;
    };
    // Orthogonal case traced: column 3 gives x = 3 * 32 = 96, and row 0 of a 10-row map gives y =
    // (10 - 1 - 0) * 32 = 288, because row 0 is the top row and y grows upward.
    const Case cases[] = {
        {"orthogonal", 10, 10, 32, 32, {3, 0}, {96, 288}},
        {"isometric", 10, 10, 64, 32, {0, 0}, {288, 288}},
        {"hexagonal", 10, 10, 32, 32, {1, 0}, {27.712812f, 272}},
        {"staggered", 10, 10, 64, 32, {3, 4}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        // Every cell holds gid 1, so each orientation has a fully populated layer.
        FastLayer* l = layer(c.orientation, c.width, c.height, std::vector<uint32_t>(c.width * c.height, 1),
                             c.tileWidth, c.tileHeight);
        ASSERT_NE(l, nullptr);
        const Vec2 p = l->getPositionAt(c.tile);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3);
    }
    // The layer element carries the offset attribute x="3", yet on a staggered map the layer
    // position stays at zero.
    FastMap* m = map("staggered", 2, 2, 32, 32,
                     test::tilesetXml(1, "tiles.png") + test::layerXml("l", 2, 2, {1, 1, 1, 1}, "csv", " x=\"3\""));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getLayer("l")->getPosition(), Vec2::ZERO) << "no offset on a staggered map";
    m->setTag(4);
    m->getLayer("l")->setTag(1);
    EXPECT_EQ(m->getDescription(), "<FastTMXTiledMap | Tag = 4, Layers = 1");
    EXPECT_EQ(m->getLayer("l")->getDescription(), "<FastTMXLayer | tag = 1, size = 32,32>");
}

// With cc_vertexz set to automatic, each row of the 3 x 3 layer gets its own vertex Z and its own
// command: three commands, Z -3 for the top row up to -1 for the bottom row.
TEST_F(FastTMXLayerTest, OnePrimitivePerVertexZ) {
    FastLayer* l = layer("orthogonal", 3, 3, std::vector<uint32_t>(9, 1), 32, 32,
                         "<properties><property name=\"cc_vertexz\" value=\"automatic\"/></properties>");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(frame(l), 3);
    EXPECT_EQ(l->getQueuedGlobalZ(0), -3) << "row 0, the top row, first";
    EXPECT_EQ(l->getQueuedGlobalZ(1), -2);
    EXPECT_EQ(l->getQueuedGlobalZ(2), -1) << "the bottom row is drawn last";
    // Each row is three quads of six indices, 18 in all, stored back to back: Z -3 starts at 0, -2
    // at 18, -1 at 36.
    for (int z = -3; z <= -1; ++z) {
        EXPECT_EQ(l->getPrimitiveCount(z), 18) << "three quads";
        EXPECT_EQ(l->getPrimitiveStart(z), (z + 3) * 18);
    }
}

TEST_F(FastTMXLayerTest, VertexZPropertiesAndTheAlphaThreshold) {
    // Builds a properties block with cc_vertexz and, when alpha is non-empty, cc_alpha_func as
    // well.
    auto properties = [](const std::string& z, const std::string& alpha) {
        std::string text = "<properties><property name=\"cc_vertexz\" value=\"" + z + "\"/>";
        if (!alpha.empty()) {
            text += "<property name=\"cc_alpha_func\" value=\"" + alpha + "\"/>";
        }
        return text + "</properties>";
    };
    // A numeric cc_vertexz puts all nine cells at that one Z, which gives a single command of 9 *
    // 6 = 54 indices.
    FastLayer* fixed = layer("orthogonal", 3, 3, std::vector<uint32_t>(9, 1), 32, 32, properties("-3", ""));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(frame(fixed), 1);
    EXPECT_EQ(fixed->getPrimitiveCount(-3), 54) << "nine quads at the fixed Z";

    GLProgram* alphaTest =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    // Automatic vertex Z selects the alpha-test program, and the cc_alpha_func threshold must
    // reach that program's uniform; two values are checked so a value left from the first layer
    // would fail the second.
    for (float threshold : {0.25f, 0.75f}) {
        FastLayer* automatic = layer("orthogonal", 3, 3, std::vector<uint32_t>(9, 1), 32, 32,
                                     properties("automatic", std::to_string(threshold)));
        ASSERT_NE(automatic, nullptr);
        EXPECT_EQ(automatic->getGLProgram(), alphaTest);
        // -1 matches neither threshold, so a read that leaves value untouched fails.
        GLfloat value = -1;
        glGetUniformfv(alphaTest->getProgram(), alphaTest->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                       &value);
        EXPECT_FLOAT_EQ(value, threshold);
    }

    // The capture starts before the parse so it sees the image-load message.
    test::LogCapture log;
    EXPECT_EQ(map("orthogonal", 1, 1, 32, 32, test::tilesetXml(1, "missing.png") + test::layerXml("l", 1, 1, {1})),
              nullptr);
    EXPECT_TRUE(log.contains("TMXLayer: the tileset image"));
    EXPECT_TRUE(log.contains("can't be loaded"));
}

TEST_F(FastTMXLayerTest, OnlyVisibleCellsAreDrawnAndStaleRangesAreDropped) {
    // 100 x 100 tiles of 32: the 960 x 640 window shows 30 x 20 of them.
    FastLayer* l = layer("orthogonal", 100, 100, std::vector<uint32_t>(10000, 1));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(frame(l), 1);
    // Six indices per drawn quad, so this counts drawn cells; the upper bound leaves room for a
    // partly visible extra column and up to two extra rows at the window edges.
    const int visible = l->getPrimitiveCount(0) / 6;
    EXPECT_GE(visible, 30 * 20);
    EXPECT_LE(visible, 31 * 22);
    // All 10000 quads stay in the buffers; visibility only narrows the range of indices drawn.
    EXPECT_EQ(l->getQuadCount(), 10000u);

    // Scrolled beyond the map: nothing on screen, and the primitive made
    // earlier does not draw its old range.
    l->getParent()->setPosition(5000, 5000);
    // No command and a zero count show that the range drawn on the previous frame is not reused.
    EXPECT_EQ(frame(l), 0);
    EXPECT_EQ(l->getPrimitiveCount(0), 0);
}

TEST_F(FastTMXLayerTest, OversizedTilesWidenTheVisitedRange) {
    const std::string big = "<tileset firstgid=\"1\" name=\"big\" tilewidth=\"64\" tileheight=\"64\">"
                            "<image source=\"big.png\"/></tileset>";
    // Both layers use the same 100 x 100 grid of 32-pixel cells; the second uses tiles of 64
    // pixels, larger than the grid.
    FastLayer* normal = layer("orthogonal", 100, 100, std::vector<uint32_t>(10000, 1));
    FastLayer* oversized = layer("orthogonal", 100, 100, std::vector<uint32_t>(10000, 1), 32, 32, "", big);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(oversized, nullptr);
    // The shift of (-640, -1600) puts the window inside the map and away from its borders, so the
    // widened range is not clipped at an edge.
    for (Node* parent : {normal->getParent(), oversized->getParent()}) {
        parent->setPosition(-640, -1600);
    }
    // One step draws both maps, because both are children of the same scene.
    frame(normal);
    const int base = normal->getPrimitiveCount(0) / 6;
    const int wide = oversized->getPrimitiveCount(0) / 6;
    // One more column on each side and one more row above and below.
    const int columns = 31;
    // With 31 visible columns, one extra row above and one below add at least 2 * 31 quads over
    // the normal layer.
    EXPECT_GE(wide, base + 2 * columns);
}

TEST_F(FastTMXLayerTest, FlagsMirrorAndTurnQuads) {
    // Tile 2 (column 1 of the 128-pixel set) at cell (1, 0) of a 2 x 1 layer:
    // corner (32, 0), texture u 0.25 .. 0.5, v 0 .. 0.25.
    struct Case {
        uint32_t flags;
        Vec2 topLeft, bottomLeft, topRight, bottomRight;
    };
    // Horizontal swaps left and right, vertical swaps top and bottom, and diagonal swaps the
    // top-left and bottom-right corners while bottom-left and top-right keep their places.
    const Case cases[] = {
        {0, {32, 0}, {32, 32}, {64, 0}, {64, 32}},
        {kTMXTileHorizontalFlag, {64, 0}, {64, 32}, {32, 0}, {32, 32}},
        {kTMXTileVerticalFlag, {32, 32}, {32, 0}, {64, 32}, {64, 0}},
        {kTMXTileDiagonalFlag, {64, 32}, {32, 32}, {64, 0}, {32, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Flags are ORed into the high bits of the cell's gid, as TMX stores them.
        FastLayer* l = layer("orthogonal", 2, 1, {1, 2 | c.flags});
        ASSERT_NE(l, nullptr);
        frame(l);
        ASSERT_EQ(l->getQuadCount(), 2u);
        // Quad 1 belongs to cell (1, 0); quad 0 is the plain gid 1 in cell (0, 0).
        const V3F_C4B_T2F_Quad& q = l->getQuads()[1];
        EXPECT_EQ(Vec2(q.topLeft.position.x, q.topLeft.position.y), c.topLeft);
        EXPECT_EQ(Vec2(q.bottomLeft.position.x, q.bottomLeft.position.y), c.bottomLeft);
        EXPECT_EQ(Vec2(q.topRight.position.x, q.topRight.position.y), c.topRight);
        EXPECT_EQ(Vec2(q.bottomRight.position.x, q.bottomRight.position.y), c.bottomRight);
        // Texture corners do not move with the flags: the image's lower-left
        // goes with the record named top-left.
        EXPECT_FLOAT_EQ(q.topLeft.texCoord.u, 0.25f);
        // u spans 32/128 to 64/128 and v spans 0 to 32/128 of the 128-pixel image, whatever the
        // flags.
        EXPECT_FLOAT_EQ(q.topLeft.texCoord.v, 0.25f);
        EXPECT_FLOAT_EQ(q.bottomRight.texCoord.u, 0.5f);
        EXPECT_FLOAT_EQ(q.bottomRight.texCoord.v, 0.0f);
    }
}

TEST_F(FastTMXLayerTest, CellsAsSprites) {
    // Cells {1, 2, 0} hold two non-empty tiles, so 12 indices are drawn before any cell becomes a
    // sprite.
    FastLayer* l = layer("orthogonal", 3, 1, {1, 2, 0});
    ASSERT_NE(l, nullptr);
    frame(l);
    EXPECT_EQ(l->getPrimitiveCount(0), 12);

    // getTileAt turns the cell into a Sprite child and clears the cell in the tile array, while
    // the gid stays readable through the sprite; a second call returns the same sprite.
    Sprite* tile = l->getTileAt(Vec2(1, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(l->getTileAt(Vec2(1, 0)), tile);
    EXPECT_EQ(l->getTileGIDAt(Vec2(1, 0)), 2) << "the gid lives on with the sprite";
    EXPECT_EQ(l->getTiles()[1], 0u);
    // After the next frame, only cell 0's six indices remain.
    frame(l);
    EXPECT_EQ(l->getPrimitiveCount(0), 6) << "its quad left the buffers";

    // For a cell held by a sprite, the new gid updates the sprite rather than the array: gid 3 is
    // index 2, column 2 of the 4-column set, so its rect starts at x = 2 * 32 = 64.
    l->setTileGID(3, Vec2(1, 0));
    EXPECT_EQ(l->getTileGIDAt(Vec2(1, 0)), 3);
    EXPECT_EQ(l->getTiles()[1], 0u);
    EXPECT_EQ(tile->getTextureRect(), Rect(64, 0, 32, 32));

    // retain keeps the sprite alive across removeTileAt so its parent can still be read
    // afterwards; release balances it.
    tile->retain();
    l->removeTileAt(Vec2(1, 0));
    EXPECT_EQ(tile->getParent(), nullptr);
    tile->release();
    EXPECT_EQ(l->getTileGIDAt(Vec2(1, 0)), 0);

    // Gid 4 with the horizontal flag goes into the empty cell (2, 0), and getTileGIDAt splits the
    // flag back out into flags.
    l->setTileGID(4, Vec2(2, 0), kTMXTileHorizontalFlag);
    TMXTileFlags_ flags;
    EXPECT_EQ(l->getTileGIDAt(Vec2(2, 0), &flags), 4);
    EXPECT_EQ(flags, kTMXTileHorizontalFlag);
    frame(l);
    // Cells 0 and 2 are quads again, giving 12 indices; cell 1 no longer has a sprite.
    EXPECT_EQ(l->getPrimitiveCount(0), 12);
    EXPECT_EQ(l->getTileAt(Vec2(1, 0)), nullptr);

    // Each coordinate below lies outside the 3 x 1 layer: reads answer 0 or nullptr, and each call
    // logs "lies outside the layer".
    test::LogCapture log;
    EXPECT_EQ(l->getTileGIDAt(Vec2(3, 0)), 0);
    l->setTileGID(1, Vec2(-1, 0));
    l->removeTileAt(Vec2(0, 1));
    EXPECT_EQ(l->getTileAt(Vec2(5, 5)), nullptr);
    EXPECT_TRUE(log.contains("lies outside the layer"));
}

TEST_F(FastTMXLayerTest, LayersPastSixteenBitIndicesUseWideOnes) {
    // 200 x 100 cells make 20000 quads of four vertices, 80000 vertices, which is past the 65536 a
    // 16-bit index can reach, so the layer needs 32-bit indices.
    FastLayer* l = layer("orthogonal", 200, 100, std::vector<uint32_t>(20000, 1));
    ASSERT_NE(l, nullptr);
    frame(l);
    EXPECT_EQ(l->getQuadCount(), 20000u);
    EXPECT_TRUE(l->usesWideIndices());
    // The last row (the bottom of the map) is drawn from the far end of the buffer.
    l->getParent()->setPosition(-5500, 0);
    EXPECT_EQ(frame(l), 1);
    // Every cell is gid 1, so any drawn pixel in the map shows tileColour(0); the check reads from
    // the far end of the 6400-pixel-wide map.
    EXPECT_TRUE(test::pixelIs(100, 10, test::tileColour(0)));
}

// Scrolled every frame: each sampled screen point shows its tile.
TEST_F(FastTMXLayerTest, ScrolledMapDraws) {
    const int width = 40;
    const int height = 30;
    std::vector<uint32_t> cells;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The gid is 1 + (x + 3y) mod 16, so neighbouring cells differ in colour and a tile
            // drawn in the wrong place shows the wrong colour.
            cells.push_back(1 + static_cast<uint32_t>((x + 3 * y) % 16));
        }
    }
    FastLayer* l = layer("orthogonal", width, height, cells);
    ASSERT_NE(l, nullptr);
    for (const Vec2& scroll : {Vec2(-100, -50), Vec2(-300, -310)}) {
        l->getParent()->setPosition(scroll);
        frame(l);
        for (const Vec2& screen : {Vec2(10, 10), Vec2(500, 300), Vec2(950, 630), Vec2(333, 70)}) {
            // Maps a window point to a cell by subtracting the scroll, dividing by 32, and
            // flipping the row because row 0 is the top row. Traced for scroll (-100, -50) and
            // point (10, 10): nx 110 and ny 60 give column 3 and row 30 - 1 - 1 = 28, so the
            // colour is (3 + 84) mod 16 = 7.
            const float nx = screen.x - scroll.x;
            const float ny = screen.y - scroll.y;
            const int x = static_cast<int>(nx / 32);
            const int y = height - 1 - static_cast<int>(ny / 32);
            EXPECT_TRUE(test::pixelIs(static_cast<int>(screen.x), static_cast<int>(screen.y),
                                      test::tileColour((x + 3 * y) % 16)))
                << scroll.x << ": " << screen.x << "," << screen.y;
        }
    }
}

}  // namespace
}  // namespace kiln
