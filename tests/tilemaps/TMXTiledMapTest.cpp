/*
 * Exercises TMXTiledMap and TMXLayer on maps built in memory: layer order and lookup, tileset
 * choice, tile positions per orientation, and vertex z from layer properties. It also covers flip
 * flags, cell edits that must keep atlas quads and cells in step, refusal of bad coordinates and
 * bad input, and drawing a scrolled map. The fixture writes a 4 x 4 tileset image of 32-pixel
 * tiles. map() loads XML built by the test helpers through createWithXML, with the temporary
 * folder as the base for image names, and layer() builds a single layer named l over that tileset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TMXFixtures.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXTiledMap.h"

namespace kiln {
namespace {

class TMXTiledMapTest : public ::testing::Test {
protected:
    // 16 tiles in 4 columns, so gids 1..16 of a tileset with firstgid 1 select image tiles 0..15.
    void SetUp() override { ASSERT_TRUE(test::writeTilesetImage(folder.file("tiles.png"), 4, 4, 32)); }

    TMXTiledMap* map(const std::string& orientation, int width, int height, int tileWidth, int tileHeight,
                     const std::string& body) {
        // XML given as a string has no file of its own, so folder.path() is where relative names
        // such as tiles.png are looked up.
        return TMXTiledMap::createWithXML(test::mapXml(orientation, width, height, tileWidth, tileHeight, body),
                                          folder.path());
    }

    // One layer of the given cells over the 16-tile set.
    TMXLayer* layer(const std::string& orientation, int width, int height, const std::vector<uint32_t>& cells,
                    int tileWidth = 32, int tileHeight = 32, const std::string& properties = "") {
        TMXTiledMap* m = map(orientation, width, height, tileWidth, tileHeight,
                             test::tilesetXml(1, "tiles.png") +
                                 test::layerXml("l", width, height, cells, "base64", "", properties));
        // Null when the map fails to load, which is why callers assert on the result before use.
        return m ? m->getLayer("l") : nullptr;
    }

    // The cells behind the atlas quads, in atlas order.
    static std::vector<int> atlasCells(TMXLayer* l) { return l->getAtlasIndexArray(); }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
};

TEST_F(TMXTiledMapTest, VisibleLayersBecomeChildrenInOrder) {
    // Four layers in four encodings over a 20 x 5 map. The hidden layer is skipped, and both
    // layers named b are kept.
    TMXTiledMap* m = map("orthogonal", 20, 5, 32, 32,
                         test::tilesetXml(1, "tiles.png") + test::layerXml("a", 10, 5, std::vector<uint32_t>(50, 1)) +
                             test::layerXml("hidden", 5, 5, std::vector<uint32_t>(25, 1), "csv", " visible=\"0\"") +
                             test::layerXml("b", 20, 3, std::vector<uint32_t>(60, 2), "zlib") +
                             test::layerXml("b", 1, 1, {3}, "xml"));
    ASSERT_NE(m, nullptr);
    // Three children: a, the first b and the second b.
    ASSERT_EQ(m->getChildrenCount(), 3);
    // Tags number the visible layers in file order, so the hidden layer takes no number and the
    // first b gets 1.
    EXPECT_EQ(m->getLayer("a")->getTag(), 0);
    EXPECT_EQ(m->getLayer("b")->getTag(), 1) << "the first of two layers with one name";
    EXPECT_EQ(m->getLayer("b")->getLocalZOrder(), 1);
    EXPECT_EQ(m->getLayer("hidden"), nullptr);
    EXPECT_EQ(m->getLayer("nope"), nullptr);
    // The content size comes from the map, 20 * 32 by 5 * 32, not from layer a's 10 x 5 cells.
    EXPECT_EQ(m->getContentSize(), Size(640, 160));
    m->setTag(5);
    EXPECT_EQ(m->getDescription(), "<TMXTiledMap | Tag = 5, Layers = 3");
    m->getLayer("a")->setTag(2);
    EXPECT_EQ(m->getLayer("a")->getDescription(), "<TMXLayer | tag = 2, size = 32,32>");
}

TEST_F(TMXTiledMapTest, LayerDrawsFromTheLastFittingTileset) {
    struct Case {
        int secondFirstGid;
        unsigned int expected;
    };
    // The cells hold gids 40 and 3. With the second tileset at 33, gid 40 reaches it and the layer
    // draws from it. At 50 no cell reaches the second set, so the layer falls back to the one at
    // 1.
    for (const Case& c : {Case{33, 33}, Case{50, 1}}) {
        TMXTiledMap* m = map("orthogonal", 2, 1, 32, 32,
                             test::tilesetXml(1, "tiles.png") + test::tilesetXml(c.secondFirstGid, "tiles.png") +
                                 test::layerXml("l", 2, 1, {40, 3}));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getLayer("l")->getTileSet()->_firstGid, c.expected);
    }
}

TEST_F(TMXTiledMapTest, TilePositionsByOrientation) {
    struct Case {
        const char* orientation;
        int width, height, tileWidth, tileHeight;
        Vec2 tile;
        Vec2 expected;
    };
    // Worked values: orthogonal (3, 0) is x = 3 * 32 = 96, y = (10 - 0 - 1) * 32 = 288. Isometric
    // (0, 0) is x = 64 / 2 * (10 - 1) = 288, y = 32 / 2 * (20 - 2) = 288. Hexagonal steps 24 per
    // column and drops odd columns half a tile, so (1, 0) is (24, 288 - 16). Staggered shifts odd
    // rows half a tile right, so (0, 1) is x = 32, y = (10 - 1 - 1) * 16 = 128.
    const Case cases[] = {
        {"orthogonal", 10, 10, 32, 32, {3, 0}, {96, 288}},
        {"orthogonal", 10, 10, 32, 32, {3, 9}, {96, 0}},
        {"isometric", 10, 10, 64, 32, {0, 0}, {288, 288}},
        {"hexagonal", 10, 10, 32, 32, {1, 0}, {24, 272}},
        {"hexagonal", 10, 10, 32, 32, {2, 0}, {48, 288}},
        {"staggered", 10, 10, 64, 32, {0, 1}, {32, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        // Every cell holds gid 1, so each tested coordinate has a sprite whose position can be
        // compared.
        TMXLayer* l = layer(c.orientation, c.width, c.height, std::vector<uint32_t>(c.width * c.height, 1),
                            c.tileWidth, c.tileHeight);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getPositionAt(c.tile), c.expected);
        // Every quad sits where its cell's position says.
        Sprite* tile = l->getTileAt(c.tile);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getPosition(), c.expected);
    }
}

TEST_F(TMXTiledMapTest, VertexZFromLayerProperties) {
    auto zProperty = [](const std::string& value) {
        return "<properties><property name=\"cc_vertexz\" value=\"" + value + "\"/></properties>";
    };
    TMXLayer* fixed = layer("orthogonal", 3, 3, std::vector<uint32_t>(9, 1), 32, 32, zProperty("-3"));
    ASSERT_NE(fixed, nullptr);
    TextureAtlas* atlas = fixed->getTextureAtlas();
    // A fixed cc_vertexz value is written into every quad of the atlas, not only into sprites
    // fetched later.
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
        EXPECT_EQ(atlas->getQuads()[i].bottomLeft.position.z, -3);
    }
    EXPECT_EQ(fixed->getTileAt(Vec2(1, 1))->getPositionZ(), -3);

    TMXLayer* ortho = layer("orthogonal", 10, 10, std::vector<uint32_t>(100, 1), 32, 32, zProperty("automatic"));
    ASSERT_NE(ortho, nullptr);
    EXPECT_TRUE(ortho->usesAutomaticVertexZ());
    // Automatic z on orthogonal maps counts rows as -(layer height - y), so y = 2 on a 10-row
    // layer gives -8.
    EXPECT_EQ(ortho->getTileAt(Vec2(5, 2))->getPositionZ(), -8);
    TMXLayer* iso = layer("isometric", 10, 10, std::vector<uint32_t>(100, 1), 64, 32, zProperty("automatic"));
    ASSERT_NE(iso, nullptr);
    // On isometric maps it uses both axes: -(width + height - (x + y)) = -(20 - 7) = -13 for cell
    // (3, 4).
    EXPECT_EQ(iso->getTileAt(Vec2(3, 4))->getPositionZ(), -13);
}

TEST_F(TMXTiledMapTest, AutomaticVertexZOnStaggeredMapsAndTheAlphaThreshold) {
    const std::string properties = "<properties><property name=\"cc_vertexz\" value=\"automatic\"/>"
                                   "<property name=\"cc_alpha_func\" value=\"0.5\"/></properties>";
    TMXLayer* staggered = layer("staggered", 10, 10, std::vector<uint32_t>(100, 1), 32, 32, properties);
    ASSERT_NE(staggered, nullptr);
    EXPECT_EQ(staggered->getTileAt(Vec2(5, 2))->getPositionZ(), -8) << "rows, as on orthogonal maps";
    TMXLayer* hex = layer("hexagonal", 4, 4, std::vector<uint32_t>(16, 1), 32, 32, properties);
    ASSERT_NE(hex, nullptr);
    // Hexagonal maps get no automatic depth, so z stays 0 even with the property set.
    EXPECT_EQ(hex->getTileAt(Vec2(1, 2))->getPositionZ(), 0);

    // cc_alpha_func switches the layer to the cached alpha-test program. Its threshold uniform is
    // then read back from GL to check that 0.5 reached the shader.
    GLProgram* program = staggered->getGLProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
    GLfloat value = -1;
    glGetUniformfv(program->getProgram(), program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                   &value);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(TMXTiledMapTest, FlipFlagsTurnAndMirrorTiles) {
    struct Case {
        uint32_t flags;
        float rotation;
        bool flippedX, flippedY;
    };
    // The diagonal flip is a transposition: with one mirror bit it is a pure
    // turn, with none or both a turn and a mirror.
    const Case cases[] = {
        {kTMXTileDiagonalFlag | kTMXTileHorizontalFlag, 90, false, false},
        {kTMXTileDiagonalFlag, 270, true, false},
        {kTMXTileDiagonalFlag | kTMXTileVerticalFlag, 270, false, false},
        {kTMXFlipedAll, 90, true, false},
        {kTMXTileVerticalFlag, 0, false, true},
        {kTMXTileHorizontalFlag, 0, true, false},
    };
    // One sprite is fetched before the loop, and each setTileGID must update that same sprite in
    // place. Its rotation and flips must therefore reflect only the latest flags, not the earlier
    // cases.
    TMXLayer* l = layer("orthogonal", 2, 2, {1, 1, 1, 1});
    ASSERT_NE(l, nullptr);
    Sprite* sprite = l->getTileAt(Vec2(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        l->setTileGID(2, Vec2(0, 0), static_cast<TMXTileFlags_>(c.flags));
        EXPECT_FLOAT_EQ(sprite->getRotation(), c.rotation);
        EXPECT_EQ(sprite->isFlippedX(), c.flippedX);
        EXPECT_EQ(sprite->isFlippedY(), c.flippedY);
        TMXTileFlags_ flags;
        // The gid and the flags come back apart: the gid without flag bits, and the flags exactly
        // as set.
        EXPECT_EQ(l->getTileGIDAt(Vec2(0, 0), &flags), 2u);
        EXPECT_EQ(static_cast<uint32_t>(flags), c.flags);
    }
}

TEST_F(TMXTiledMapTest, CellEditsKeepAtlasAndCellsTogether) {
    // Cells 0 and 3 hold tiles, so the atlas starts with two quads.
    TMXLayer* l = layer("orthogonal", 4, 1, {1, 0, 0, 3});
    ASSERT_NE(l, nullptr);
    // Each entry is the cell index, x + y * width, behind the quad at that atlas position.
    // Throughout this test the list stays in cell order.
    EXPECT_EQ(atlasCells(l), (std::vector<int>{0, 3}));

    l->setTileGID(2, Vec2(2, 0));  // an empty cell: a quad between its neighbours
    EXPECT_EQ(atlasCells(l), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 3);
    // The new quad takes atlas index 1 and sits at x = 2 * 32 = 64, its cell's own position.
    EXPECT_EQ(l->getTextureAtlas()->getQuads()[1].bottomLeft.position.x, 64);

    Sprite* tile = l->getTileAt(Vec2(3, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(l->getTileAt(Vec2(3, 0)), tile) << "asked twice, the same sprite";
    // After the insertion above, cell 3's quad is third, index 2; a quad inserted before it must
    // shift the sprite's index too.
    EXPECT_EQ(tile->getAtlasIndex(), 2);
    l->setTileGID(1, Vec2(1, 0));  // inserted before the sprite's quad
    EXPECT_EQ(tile->getAtlasIndex(), 3);
    EXPECT_EQ(atlasCells(l), (std::vector<int>{0, 1, 2, 3}));

    // A full copy of quad 0, so a byte comparison can show that a no-op edit leaves it untouched.
    const V3F_C4B_T2F_Quad before = l->getTextureAtlas()->getQuads()[0];
    l->setTileGID(1, Vec2(0, 0));  // same gid, same flags: nothing
    EXPECT_EQ(std::memcmp(&before, &l->getTextureAtlas()->getQuads()[0], sizeof(before)), 0);
    l->setTileGID(4, Vec2(0, 0));  // another gid: the quad changes texture coordinates
    EXPECT_NE(before.topLeft.texCoord.u, l->getTextureAtlas()->getQuads()[0].topLeft.texCoord.u);

    // Removing a cell detaches its sprite, zeroes the cell and drops its quad, and later entries
    // move back.
    l->removeTileAt(Vec2(3, 0));
    EXPECT_EQ(tile->getParent(), nullptr);
    EXPECT_EQ(l->getTileGIDAt(Vec2(3, 0)), 0u);
    EXPECT_EQ(atlasCells(l), (std::vector<int>{0, 1, 2}));
    l->setTileGID(0, Vec2(1, 0));  // gid 0 removes
    EXPECT_EQ(atlasCells(l), (std::vector<int>{0, 2}));
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 2);

    Sprite* other = l->getTileAt(Vec2(2, 0));
    // Removing a tile sprite as a child has the same effect as removeTileAt: the cell is emptied
    // and its quad dropped.
    l->removeChild(other, true);
    EXPECT_EQ(l->getTileGIDAt(Vec2(2, 0)), 0u);
    EXPECT_EQ(atlasCells(l), (std::vector<int>{0}));
    // Cell 1 was emptied with gid 0 above, so no sprite is made for it.
    EXPECT_EQ(l->getTileAt(Vec2(1, 0)), nullptr);
}

TEST_F(TMXTiledMapTest, OutsideCoordinatesAndReleasedMapsAreRefused) {
    TMXLayer* l = layer("orthogonal", 2, 2, {1, 2, 3, 4});
    ASSERT_NE(l, nullptr);
    test::LogCapture log;
    // Negative, one past the edge, fractional negative and huge coordinates must all read as empty
    // and give no sprite, and edits to them must be ignored.
    for (const Vec2& outside : {Vec2(-1, 0), Vec2(2, 0), Vec2(0, 2), Vec2(0, -0.5f), Vec2(1e9f, 1e9f)}) {
        EXPECT_EQ(l->getTileGIDAt(outside), 0u);
        EXPECT_EQ(l->getTileAt(outside), nullptr);
        l->setTileGID(3, outside);
        l->removeTileAt(outside);
    }
    EXPECT_TRUE(log.contains("lies outside the layer"));
    // A layer whose size is changed from outside keeps to its cells.
    l->setLayerSize(Size(100, 100));
    EXPECT_EQ(l->getTileGIDAt(Vec2(50, 50)), 0u);
    // releaseMap drops the cell array while the layer lives on, so every later read has to be
    // refused.
    l->releaseMap();
    EXPECT_EQ(l->getTileGIDAt(Vec2(0, 0)), 0u);
    EXPECT_TRUE(log.contains("has no cells"));
}

TEST_F(TMXTiledMapTest, BadMapsGiveNull) {
    test::LogCapture log;
    // An image that can't be loaded fails the whole map, not just its tileset.
    EXPECT_EQ(map("orthogonal", 1, 1, 32, 32, test::tilesetXml(1, "missing.png") + test::layerXml("l", 1, 1, {1})),
              nullptr);
    EXPECT_TRUE(log.contains("can't be loaded"));
    EXPECT_EQ(TMXTiledMap::create(folder.file("none.tmx")), nullptr);
    // Truncated XML gives null as well.
    EXPECT_EQ(TMXTiledMap::createWithXML("<map", folder.path()), nullptr);

    // A layer no tileset fits is an empty layer, not an error.
    TMXTiledMap* empty = map("orthogonal", 2, 1, 32, 32, test::layerXml("l", 2, 1, {0, 0}));
    ASSERT_NE(empty, nullptr);
    TMXLayer* l = empty->getLayer("l");
    EXPECT_EQ(l->getTextureAtlas()->getTotalQuads(), 0);
    // With no tileset to draw from, a gid set later is not stored.
    l->setTileGID(1, Vec2(0, 0));
    EXPECT_EQ(l->getTileGIDAt(Vec2(0, 0)), 0u);
}

// A map larger than the window, scrolled: each sampled screen point shows
// the colour of the tile under it.
TEST_F(TMXTiledMapTest, ScrolledMapDraws) {
    const int width = 40;
    const int height = 30;
    std::vector<uint32_t> cells;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Cell (x, y) gets gid 1 + (x + 3y) mod 16, i.e. tileset tile (x + 3y) mod 16.
            // Neighbouring rows therefore differ, and a wrong row shows a wrong colour.
            cells.push_back(1 + static_cast<uint32_t>((x + 3 * y) % 16));
        }
    }
    TMXTiledMap* m = map("orthogonal", width, height, 32, 32,
                         test::tilesetXml(1, "tiles.png") + test::layerXml("l", width, height, cells, "gzip"));
    ASSERT_NE(m, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(m);
    // The map is moved 100 left and 50 down, so a map pixel is the screen point plus that offset.
    m->setPosition(-100, -50);
    director->runWithScene(scene);
    sceneEnv.env().step();
    for (const Vec2& screen : {Vec2(10, 10), Vec2(500, 300), Vec2(950, 630), Vec2(333, 70)}) {
        const float nx = screen.x + 100;
        const float ny = screen.y + 50;
        const int x = static_cast<int>(nx / 32);
        // TMX rows run from the top, screen y from the bottom. E.g. screen (500, 300) is map pixel
        // (600, 350): column 18, row 10 from the bottom, so y = 29 - 10 = 19 and the tile is (18 +
        // 57) mod 16 = 11.
        const int y = height - 1 - static_cast<int>(ny / 32);
        const Color4B expected = test::tileColour((x + 3 * y) % 16);
        EXPECT_TRUE(test::pixelIs(static_cast<int>(screen.x), static_cast<int>(screen.y), expected))
            << screen.x << "," << screen.y;
    }
}

}  // namespace
}  // namespace kiln
