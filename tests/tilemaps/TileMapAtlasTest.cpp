/*
 * Tests TileMapAtlas, which reads a 24-bit TGA as a grid of cells whose red channel picks a tile
 * from a sheet image, with red 0 leaving a cell empty. The tga helper writes such maps byte by
 * byte. The fixture writes a 4 x 4 sheet of 16-pixel tiles, and atlas() builds a TileMapAtlas from
 * that sheet and a written map. Tests cover the quad and index layout, reading and changing cells,
 * drawing, and refusal of bad maps, including corrupted variants of a good one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TMXFixtures.h"
#include "director/Director.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "tilemaps/TileMapAtlas.h"

namespace kiln {
namespace {

// An uncompressed TGA whose rows are given bottom row first, each pixel
// (red, green, blue); stored as BGR like the format does.
std::string tga(int width, int height, const std::vector<Color3B>& pixels, int depth = 24) {
    // The 18-byte TGA header starts all zero. Byte 2 set to 2 marks the uncompressed true-colour
    // type, and the descriptor byte stays 0, so rows are stored bottom first.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Width and height are 16-bit little-endian, low byte first.
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(depth);
    for (const Color3B& p : pixels) {
        bytes += static_cast<char>(p.b);
        bytes += static_cast<char>(p.g);
        bytes += static_cast<char>(p.r);
        // A 32-bit file gets an opaque alpha byte per pixel; the bad-map test expects such a file
        // to be refused.
        if (depth == 32) {
            bytes += static_cast<char>(255);
        }
    }
    return bytes;
}

class TileMapAtlasTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::writeTilesetImage(folder.file("sheet.png"), 4, 4, 16)); }

    TileMapAtlas* atlas(const std::string& name, const std::string& bytes) {
        test::writeText(folder.file(name), bytes);
        // The 16 x 16 tile size matches the sheet, so red value n selects sheet column n mod 4,
        // row n / 4.
        return TileMapAtlas::create(folder.file("sheet.png"), folder.file(name), 16, 16);
    }

    // The 3 x 2 example: bottom row 1, 0, 2; top row 0, 3, 0.
    TileMapAtlas* example() {
        // Red channels, bottom row first: 1, 0, 2, then 0, 3, 0. Green and blue are returned by
        // getTileAt but don't choose tiles.
        return atlas("map.tga", tga(3, 2, {{1, 10, 20}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {3, 30, 40}, {0, 0, 0}}));
    }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
};

TEST_F(TileMapAtlasTest, QuadsFollowTheNonEmptyCellsColumnByColumn) {
    TileMapAtlas* a = example();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getItemsToRender(), 3);
    EXPECT_EQ(a->getQuadsToDraw(), 3);
    // Keys are "x,y" and values are atlas indices given column by column: (0, 0) is 0, (1, 1) is
    // 1, (2, 0) is 2.
    const ValueMap& index = a->getPositionToAtlasIndex();
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index.at("0,0").asInt(), 0);
    EXPECT_EQ(index.at("1,1").asInt(), 1);
    EXPECT_EQ(index.at("2,0").asInt(), 2);
    EXPECT_EQ(a->getContentSize(), Size(48, 32));

    // Quad 1 is cell (1, 1), spanning 16..32 on both axes. Tile 3 gives u = 3 / 4, and row 0 gives
    // v from 0 at the top to 0.25 at the bottom.
    const V3F_C4B_T2F_Quad* quads = a->getTextureAtlas()->getQuads();
    EXPECT_EQ(quads[1].bottomLeft.position, Vec3(16, 16, 0));
    EXPECT_EQ(quads[1].topRight.position, Vec3(32, 32, 0));
    EXPECT_FLOAT_EQ(quads[1].topLeft.texCoord.u, 0.75f) << "tile 3: column 3 of 4";
    EXPECT_FLOAT_EQ(quads[1].topLeft.texCoord.v, 0.0f);
    EXPECT_FLOAT_EQ(quads[1].bottomLeft.texCoord.v, 0.25f);
}

TEST_F(TileMapAtlasTest, CellsReadAndChange) {
    TileMapAtlas* a = example();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getTileAt(Vec2(1, 1)), Color3B(3, 30, 40));
    // Tile 6 is column 6 mod 4 = 2 and row 6 / 4 = 1, so u runs from 0.5 to 0.75 and v starts at
    // 0.25.
    a->setTile(Color3B(6, 7, 8), Vec2(0, 0));
    EXPECT_EQ(a->getTileAt(Vec2(0, 0)), Color3B(6, 7, 8));
    const V3F_C4B_T2F_Quad& q = a->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(q.topLeft.texCoord.u, 0.5f) << "tile 6: column 2, row 1";
    EXPECT_FLOAT_EQ(q.topRight.texCoord.u, 0.75f);
    EXPECT_FLOAT_EQ(q.topLeft.texCoord.v, 0.25f);

    a->setTile(Color3B(5, 5, 5), Vec2(1, 0));  // empty: unchanged
    EXPECT_EQ(a->getTileAt(Vec2(1, 0)), Color3B(0, 0, 0));
    // Red 0 on a filled cell still rewrites its quad to tile 0. From then on the cell counts as
    // empty, so the next setTile is ignored and the quad count stays 3.
    a->setTile(Color3B(0, 1, 2), Vec2(2, 0));  // red 0: draws tile 0 and now counts as empty
    EXPECT_FLOAT_EQ(a->getTextureAtlas()->getQuads()[2].topLeft.texCoord.u, 0.0f);
    a->setTile(Color3B(9, 9, 9), Vec2(2, 0));
    EXPECT_EQ(a->getTileAt(Vec2(2, 0)), Color3B(0, 1, 2));
    EXPECT_EQ(a->getQuadsToDraw(), 3);

    test::LogCapture log;
    // x = 3 is one past the 3-column map.
    EXPECT_EQ(a->getTileAt(Vec2(3, 0)), Color3B(0, 0, 0));
    a->setTile(Color3B(1, 1, 1), Vec2(-1, 0));
    EXPECT_TRUE(log.contains("lies outside the map"));
    // After releaseMap the colour grid is gone while the atlas remains, so reads give black and
    // log.
    a->releaseMap();
    EXPECT_EQ(a->getTileAt(Vec2(0, 0)), Color3B(0, 0, 0));
    EXPECT_TRUE(log.contains("was released"));
}

TEST_F(TileMapAtlasTest, ContentSizeAndDrawing) {
    std::vector<Color3B> pixels(10 * 8, Color3B(0, 0, 0));
    pixels[0] = Color3B(5, 0, 0);
    // Pixels are indexed x + y * 10: the first sets cell (0, 0) to tile 5, the second sets cell
    // (3, 2) to tile 9.
    pixels[3 + 2 * 10] = Color3B(9, 0, 0);
    TileMapAtlas* a = atlas("big.tga", tga(10, 8, pixels));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getContentSize(), Size(160, 128));
    Scene* scene = Scene::create();
    scene->addChild(a);
    a->setPosition(100, 100);
    director->runWithScene(scene);
    sceneEnv.env().step();
    // Cell centres on screen: (0, 0) at 100 + 8 = 108 on both axes, and (3, 2) at (156, 140).
    EXPECT_TRUE(test::pixelIs(108, 108, test::tileColour(5)));
    EXPECT_TRUE(test::pixelIs(100 + 3 * 16 + 8, 100 + 2 * 16 + 8, test::tileColour(9)));
    // Empty cell (1, 0) must look like a point far outside the map, i.e. nothing is drawn there.
    EXPECT_TRUE(test::pixelNear(test::readPixel(100 + 16 + 8, 108), test::readPixel(900, 600)));
}

TEST_F(TileMapAtlasTest, BadMapsGiveNullAndALogLine) {
    test::LogCapture log;
    EXPECT_EQ(TileMapAtlas::create(folder.file("sheet.png"), folder.file("none.tga"), 16, 16), nullptr);
    // A 32-bit map is refused even though its header is otherwise valid.
    EXPECT_EQ(atlas("deep.tga", tga(2, 1, {{1, 1, 1}, {2, 2, 2}}, 32)), nullptr);
    EXPECT_TRUE(log.contains("is not a readable 24-bit TGA map"));
    test::writeTilesetImage(folder.file("tiny.png"), 1, 1, 8);
    test::writeText(folder.file("one.tga"), tga(1, 1, {{1, 1, 1}}));
    // The 8-pixel sheet can't hold one 16-pixel tile, so creation fails.
    EXPECT_EQ(TileMapAtlas::create(folder.file("tiny.png"), folder.file("one.tga"), 16, 16), nullptr);
    EXPECT_TRUE(log.contains("narrower than one"));

    const std::string good = tga(4, 3, {{1, 2, 3}, {0, 0, 0}, {7, 1, 1}, {2, 2, 2}, {0, 0, 0}, {3, 3, 3},
                                        {4, 4, 4}, {0, 1, 0}, {15, 0, 0}, {0, 0, 0}, {9, 9, 9}, {1, 0, 0}});
    int loaded = 0;
    // Every truncated variant must give null. Any variant that loads must survive a write and a
    // read at the far corner (3, 2).
    test::corruptionWalk(good, 1, 1, [&](const std::string& variant, bool truncated) {
        TileMapAtlas* a = atlas("walk.tga", variant);
        if (truncated) {
            EXPECT_EQ(a, nullptr) << variant.size();
        }
        if (a) {
            ++loaded;
            a->setTile(Color3B(2, 2, 2), Vec2(3, 2));
            a->getTileAt(Vec2(3, 2));
        }
    });
    // At least one variant must load, so a loader that refuses everything fails the test.
    EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace kiln
