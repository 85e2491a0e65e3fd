/*
 * Checks that map, tileset and image names written relative to the file that holds them resolve
 * across sibling folders, and that image names reaching outside the project are refused. The
 * fixture builds project/maps, project/tilesets and project/img in a temporary folder. It writes
 * one tileset image inside the project, one beside it, and a shared tileset file that points at
 * ../img/tiles.png. It then adds the project folder to the FileUtils search paths until TearDown
 * restores the saved list. Each test writes a map with writeMap, loads it through TMXTiledMap and
 * experimental::TMXTiledMap, and checks tile ids, drawn pixels or log lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TMXFixtures.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "scene/Scene.h"
#include "support/LogCapture.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXTiledMap.h"

namespace kiln {
namespace {

// A project laid out as a map editor leaves it: maps, tilesets and images
// in sibling folders, every name written relative to the file that holds it.
class TMXSiblingFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"project/maps", "project/tilesets", "project/img"}) {
            std::filesystem::create_directories(folder.file(dir));
        }
        // Both images are 4 x 4 tiles of 32 pixels, matching the 16-tile, 128-pixel sets the map
        // and tileset files declare. outside.png lies in the temporary root, not under project, so
        // only a name that leaves the project can reach it.
        ASSERT_TRUE(test::writeTilesetImage(folder.file("project/img/tiles.png"), 4, 4, 32));
        ASSERT_TRUE(test::writeTilesetImage(folder.file("outside.png"), 4, 4, 32));
        test::writeText(folder.file("project/tilesets/terrain.tsx"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<tileset version=\"1.2\" tiledversion=\"1.3.2\" name=\"terrain\" tilewidth=\"32\" "
                        "tileheight=\"32\" tilecount=\"16\" columns=\"4\">\n"
                        " <image source=\"../img/tiles.png\" width=\"128\" height=\"128\"/>\n"
                        "</tileset>\n");
        // Search paths belong to the shared FileUtils instance, so the list is saved here and put
        // back in TearDown; otherwise the temporary project would stay searchable in later tests.
        saved = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(folder.file("project"), true);
    }
    void TearDown() override { FileUtils::getInstance()->setSearchPaths(saved); }

    // A map of 4 x 2 tiles: the top row from the tileset file (layer
    // "ground"), the bottom row from a tileset written into the map ("detail").
    void writeMap(const std::string& name, const std::string& embeddedImage) {
        // Gids 1 to 16 come from terrain.tsx and 17 onward from the embedded set. The top row's
        // 1..4 are therefore tiles 0..3, and the bottom row's 22..25 are embedded tiles 22 - 17 =
        // 5 .. 8. Only the embedded image name varies between callers.
        test::writeText(folder.file("project/maps/" + name),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<map version=\"1.2\" tiledversion=\"1.3.2\" orientation=\"orthogonal\" "
                        "renderorder=\"right-down\" width=\"4\" height=\"2\" tilewidth=\"32\" tileheight=\"32\" "
                        "infinite=\"0\" nextlayerid=\"3\" nextobjectid=\"1\">\n"
                        " <tileset firstgid=\"1\" source=\"../tilesets/terrain.tsx\"/>\n"
                        " <tileset firstgid=\"17\" name=\"more\" tilewidth=\"32\" tileheight=\"32\" "
                        "tilecount=\"16\" columns=\"4\">\n"
                        "  <image source=\"" + embeddedImage + "\" width=\"128\" height=\"128\"/>\n"
                        " </tileset>\n"
                        " <layer id=\"1\" name=\"ground\" width=\"4\" height=\"2\">\n"
                        "  <data encoding=\"csv\">\n"
                        "1,2,3,4,\n"
                        "0,0,0,0\n"
                        "</data>\n"
                        " </layer>\n"
                        " <layer id=\"2\" name=\"detail\" width=\"4\" height=\"2\">\n"
                        "  <data encoding=\"csv\">\n"
                        "0,0,0,0,\n"
                        "22,23,24,25\n"
                        "</data>\n"
                        " </layer>\n"
                        "</map>\n");
    }

    // Each tile shows its tileset tile: the top row 0..3, the bottom row 5..8.
    static void expectTiles() {
        // The map is 64 pixels tall with its origin at the bottom left, so screen y 48 falls in
        // the top tile row and y 16 in the bottom one. 16 + 32 * x is the centre of column x, e.g.
        // x = 2 gives 80.
        for (int x = 0; x < 4; ++x) {
            EXPECT_TRUE(test::pixelIs(16 + 32 * x, 48, test::tileColour(x))) << "top " << x;
            EXPECT_TRUE(test::pixelIs(16 + 32 * x, 16, test::tileColour(5 + x))) << "bottom " << x;
        }
    }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
    std::vector<std::string> saved;
};

TEST_F(TMXSiblingFoldersTest, BothMapKindsLoadAndDrawTilesetsFromSiblingFolders) {
    writeMap("level.tmx", "../img/tiles.png");
    {
        // The name is relative to the project search path. The map then finds its tileset at
        // ../tilesets and that tileset finds its image at ../img, each relative to its own file.
        TMXTiledMap* map = TMXTiledMap::create("maps/level.tmx");
        ASSERT_NE(map, nullptr);
        // Cell (1, 0) is the second cell of the top row, gid 2 from terrain.tsx; cell (1, 1) is
        // the second of the bottom row, gid 23 from the embedded tileset.
        EXPECT_EQ(map->getLayer("ground")->getTileGIDAt(Vec2(1, 0)), 2u);
        EXPECT_EQ(map->getLayer("detail")->getTileGIDAt(Vec2(1, 1)), 23u);
        Scene* scene = Scene::create();
        scene->addChild(map);
        director->runWithScene(scene);
        sceneEnv.env().step();
        expectTiles();
    }
    {
        // By full path too, as a game that builds its own paths loads it.
        auto* map = experimental::TMXTiledMap::create(folder.file("project/maps/level.tmx"));
        ASSERT_NE(map, nullptr);
        Scene* scene = Scene::create();
        scene->addChild(map);
        director->replaceScene(scene);
        sceneEnv.env().step();
        sceneEnv.env().step();
        expectTiles();
    }
}

TEST_F(TMXSiblingFoldersTest, NamesLeavingEverySearchPathAreRefusedWithTheirName) {
    const std::string absoluteInside = folder.file("project/img/tiles.png");
    struct Case {
        const char* label;
        std::string image;
        bool loads;
    };
    // Only the first name stays inside the project. ../../outside.png climbs from maps past the
    // project folder to the temporary root, and the third case names that same file by its full
    // path.
    const Case cases[] = {
        {"absolute name inside the project", absoluteInside, true},
        {"climbing out of the project", "../../outside.png", false},
        {"absolute name outside", folder.file("outside.png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeMap("case.tmx", c.image);
        test::LogCapture log;
        // Both map classes must give the same verdict for each case, null exactly when the name is
        // refused.
        EXPECT_EQ(TMXTiledMap::create("maps/case.tmx") != nullptr, c.loads);
        EXPECT_EQ(experimental::TMXTiledMap::create("maps/case.tmx") != nullptr, c.loads);
        // A refused name is logged in quotes followed by "named in", so the message points at the
        // offending image; cases that load must log no such line.
        EXPECT_EQ(log.contains("\"" + c.image + "\" named in"), !c.loads);
        // Every case rewrites the same case.tmx, so cached FileUtils lookups are dropped before
        // the next case loads it.
        FileUtils::getInstance()->purgeCachedEntries();
    }
}

}  // namespace
}  // namespace kiln
