/*
 * Checks the TMX document parser TMXMapInfo against maps built from TMXFixtures text. It covers
 * orientation and sizes, layer cells in every encoding, layer attributes, properties at each
 * level, object groups and their points, external tileset files, tile rectangles, and the refusal
 * of bad or corrupted documents. Most tests call parse(), which wraps the body in a 10 x 10
 * orthogonal map of 32-pixel tiles and resolves files against the fixture's temp folder. A refused
 * document gives nullptr and its reason goes to the log, so tests start a LogCapture before
 * parsing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TMXFixtures.h"
#include "director/Director.h"
#include "tilemaps/TMXMapInfo.h"

namespace kiln {
namespace {

std::vector<uint32_t> cellsOf(const TMXLayerInfo* layer) {
    // Copies cellCount() cells from the layer's raw _tiles array so they compare as a vector.
    return std::vector<uint32_t>(layer->_tiles, layer->_tiles + layer->cellCount());
}

class TMXMapInfoTest : public ::testing::Test {
protected:
    TMXMapInfo* parse(const std::string& body, const std::string& orientation = "orthogonal") {
        return TMXMapInfo::createWithXML(test::mapXml(orientation, 10, 10, 32, 32, body), folder.path());
    }

    test::DirectorTestEnv env{false};
    test::TempFolder folder;
};

TEST_F(TMXMapInfoTest, MapValuesAndOrientations) {
    struct Case {
        const char* name;
        int code;
    };
    // Names are matched case-sensitively: "Isometric" gets code 0, the same code as orthogonal.
    const Case cases[] = {{"orthogonal", 0}, {"isometric", 2}, {"hexagonal", 1}, {"staggered", 3}, {"Isometric", 0}};
    for (const Case& c : cases) {
        TMXMapInfo* info = parse("", c.name);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->getOrientation(), c.code) << c.name;
        EXPECT_EQ(info->getMapSize(), Size(10, 10));
        EXPECT_EQ(info->getTileSize(), Size(32, 32));
    }
}

TEST_F(TMXMapInfoTest, EveryEncodingGivesTheSameCells) {
    // High flag bits (0x80000000, 0x20000000, 0xE0000000) belong to the cell values and must come
    // through every encoding unchanged.
    const std::vector<uint32_t> cells = {1, 2, 0, 0x80000003u, 4, 0x20000005u, 6, 0, 7, 8, 9, 0xE000000Au};
    for (const char* encoding : {"xml", "csv", "base64", "gzip", "zlib"}) {
        SCOPED_TRACE(encoding);
        TMXMapInfo* info = parse(test::tilesetXml(1, "t.png") + test::layerXml("ground", 4, 3, cells, encoding));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLayers().size(), 1);
        EXPECT_EQ(cellsOf(info->getLayers().at(0)), cells);
        // An empty current string after the parse shows no text from the data elements is left
        // over.
        EXPECT_EQ(info->getCurrentString(), "");
    }
    // The map's layer attributes OR together over all layers: gzip contributes base64 and gzip,
    // the xml layer none, and the csv layer no further bit.
    TMXMapInfo* mixed = parse(test::layerXml("a", 4, 3, cells, "gzip") + test::layerXml("b", 4, 3, cells, "xml") +
                              test::layerXml("c", 4, 3, cells, "csv"));
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->getLayerAttribs(), TMXLayerAttribNone | TMXLayerAttribBase64 | TMXLayerAttribGzip);
    for (ssize_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cellsOf(mixed->getLayers().at(i)), cells) << "a plain layer after a base64 one keeps its cells";
    }
}

TEST_F(TMXMapInfoTest, PlainTilesFillInOrderAndRestartPerLayer) {
    const std::string five = "<data><tile gid=\"1\"/><tile gid=\"2\"/><tile gid=\"3\"/><tile gid=\"4\"/>"
                             "<tile gid=\"5\"/></data>";
    // Layer a has five tiles for four cells, so the fifth is dropped; layer b starts filling again
    // from cell 0.
    TMXMapInfo* info = parse("<layer name=\"a\" width=\"2\" height=\"2\">" + five + "</layer>" +
                             "<layer name=\"b\" width=\"2\" height=\"2\">" + five + "</layer>" +
                             "<layer name=\"c\" width=\"2\" height=\"1\"><data><tile gid=\"3221225478\"/>"
                             "<tile gid=\"7\"/></data></layer>");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(cellsOf(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(cellsOf(info->getLayers().at(1)), (std::vector<uint32_t>{1, 2, 3, 4}));
    // 3221225478 is 0xC0000000 + 6, so the decimal form keeps both flag bits.
    EXPECT_EQ(cellsOf(info->getLayers().at(2)), (std::vector<uint32_t>{0xC0000006u, 7}))
        << "flag bits written in decimal survive";
}

TEST_F(TMXMapInfoTest, LayerAttributes) {
    struct Case {
        std::string attributes;
        bool visible;
        int opacity;
        Vec2 offset;
    };
    // Opacity is scaled by 255 and truncated: 0.5 gives 127 (from 127.5) and 0.25 gives 63 (from
    // 63.75). "0" and "false" hide the layer, but "no" leaves it visible.
    const Case cases[] = {
        {"", true, 255, {0, 0}},
        {" visible=\"0\" opacity=\"0.5\"", false, 127, {0, 0}},
        {" visible=\"false\" opacity=\"0.25\"", false, 63, {0, 0}},
        {" visible=\"no\" opacity=\"1\" x=\"2\" y=\"-3\"", true, 255, {2, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        TMXMapInfo* info = parse(test::layerXml("l", 1, 1, {0}, "csv", c.attributes));
        ASSERT_NE(info, nullptr);
        const TMXLayerInfo* layer = info->getLayers().at(0);
        EXPECT_EQ(layer->_visible, c.visible);
        EXPECT_EQ(layer->_opacity, c.opacity);
        EXPECT_EQ(layer->_offset, c.offset);
    }
}

TEST_F(TMXMapInfoTest, PropertiesKeepFirstOrLastByOwner) {
    // For duplicate names, the map, layer and object group keep the first value, while tile and
    // object properties keep the last.
    TMXMapInfo* info = parse(
        "<properties><property name=\"a\" value=\"first\"/><property name=\"a\" value=\"second\"/></properties>" +
        test::tilesetXml(1, "t.png", 32, "") +
        "<tileset firstgid=\"20\" name=\"props\" tilewidth=\"32\" tileheight=\"32\"><tile id=\"3\"><properties>"
        "<property name=\"k\" value=\"1\"/><property name=\"k\" value=\"2\"/></properties></tile></tileset>" +
        test::layerXml("l", 1, 1, {1}, "csv", "",
                       "<properties><property name=\"p\" value=\"x\"/><property name=\"p\" value=\"y\"/>"
                       "</properties>") +
        "<objectgroup name=\"g\"><properties><property name=\"q\" value=\"1\"/><property name=\"q\" value=\"2\"/>"
        "</properties><object name=\"o\" x=\"64\" y=\"32\" height=\"16\"><properties>"
        "<property name=\"a\" value=\"1\"/><property name=\"a\" value=\"2\"/><property name=\"x\" value=\"over\"/>"
        "<property name=\"none\"/></properties></object></objectgroup>");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties().at("a").asString(), "first");
    // Tile properties are keyed by gid: firstgid 20 + tile id 3 = 23.
    const Value& tile = info->getTileProperties().at(23);
    EXPECT_EQ(tile.asValueMap().at("k").asString(), "2");
    EXPECT_EQ(info->getLayers().at(0)->getProperties().at("p").asString(), "x");
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getProperty("q").asString(), "1");
    EXPECT_TRUE(group->getProperty("missing").isNull());
    const ValueMap object = group->getObject("o");
    EXPECT_EQ(object.at("a").asString(), "2");
    // An object property named x replaces the object's x attribute.
    EXPECT_EQ(object.at("x").asString(), "over");
    EXPECT_TRUE(object.at("none").isNull());
    EXPECT_TRUE(object.at("type").isNull()) << "absent attributes are present as none";
}

TEST_F(TMXMapInfoTest, ObjectPositionsAndPoints) {
    // Both groups hold the same two objects: the first has no name, the second is named blank.
    const std::string object = "<object x=\"64\" y=\"32\" height=\"16\" width=\"8\">"
                               "<polygon points=\"0,0 10,5\"/></object>"
                               "<object name=\"blank\"><polyline points=\" 1,2 3 4,5 \"/></object>";
    TMXMapInfo* info = parse("<objectgroup name=\"plain\">" + object + "</objectgroup>" +
                             "<objectgroup name=\"moved\" x=\"1\" y=\"2\">" + object + "</objectgroup>");
    ASSERT_NE(info, nullptr);
    struct Expected {
        float x, y;
        int p0x, p0y, p1x, p1y;
    };
    // Object y is flipped against the map height: 320 - 32 - 16 = 272. The moved group adds its
    // offset in tiles, so x becomes 64 + 1 * 32 = 96 and y becomes 272 - 2 * 32 = 208, and the
    // polygon points gain (32, 64).
    const Expected expected[] = {{64, 272, 0, 0, 10, 5}, {96, 208, 32, 64, 42, 69}};
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        TMXObjectGroup* group = info->getObjectGroups().at(g);
        const ValueMap first = group->getObject("");
        EXPECT_FLOAT_EQ(first.at("x").asFloat(), expected[g].x) << "getObject(\"\") finds the unnamed object";
        EXPECT_FLOAT_EQ(first.at("y").asFloat(), expected[g].y);
        EXPECT_FLOAT_EQ(first.at("width").asFloat(), 8);
        const ValueVector& points = first.at("points").asValueVector();
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0].asValueMap().at("x").asInt(), expected[g].p0x);
        EXPECT_EQ(points[0].asValueMap().at("y").asInt(), expected[g].p0y);
        EXPECT_EQ(points[1].asValueMap().at("x").asInt(), expected[g].p1x);
        EXPECT_EQ(points[1].asValueMap().at("y").asInt(), expected[g].p1y);

        const ValueMap blank = group->getObject("blank");
        const ValueVector& line = blank.at("polylinePoints").asValueVector();
        ASSERT_EQ(line.size(), 4u) << "leading blank: an empty first point; trailing blank: nothing";
        EXPECT_TRUE(line[0].asValueMap().empty());
        EXPECT_EQ(line[2].asValueMap().count("y"), 0u) << "a piece without a comma has only x";
        EXPECT_TRUE(group->getObject("nobody").empty());
    }
}

TEST_F(TMXMapInfoTest, ExternalTilesetsAndTheirFirstGid) {
    // The external file supplies its own tile size, spacing and margin.
    test::writeText(folder.file("ext.tsx"), "<tileset name=\"ext\" tilewidth=\"16\" tileheight=\"8\" spacing=\"2\" "
                                            "margin=\"1\"><image source=\"ext.png\"/></tileset>");
    // A negative firstgid is read as 0, while the inline tileset after it keeps its own 40.
    TMXMapInfo* info = parse("<tileset firstgid=\"-5\" source=\"ext.tsx\"/>" + test::tilesetXml(40, "inline.png"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 2);
    const TMXTilesetInfo* ext = info->getTilesets().at(0);
    EXPECT_EQ(ext->_name, "ext");
    EXPECT_EQ(ext->_firstGid, 0u);
    EXPECT_EQ(ext->_tileSize, Size(16, 8));
    EXPECT_EQ(ext->_spacing, 2);
    EXPECT_EQ(ext->_sourceImage, folder.path() + "/ext.png") << "relative to the map's folder";
    EXPECT_EQ(info->getTilesets().at(1)->_firstGid, 40u) << "inline tilesets record their own first gid again";
}

TEST_F(TMXMapInfoTest, FilesResolveAgainstTheMapFolder) {
    // The map sits in a subfolder, so set.tsx and set.png must resolve against maps/ rather than
    // the temp folder.
    std::filesystem::create_directories(folder.file("maps"));
    test::writeText(folder.file("maps/set.tsx"),
                    "<tileset name=\"set\" tilewidth=\"8\" tileheight=\"8\"><image source=\"set.png\"/></tileset>");
    test::writeText(folder.file("maps/town.tmx"),
                    test::mapXml("orthogonal", 2, 1, 8, 8,
                                 "<tileset firstgid=\"3\" source=\"set.tsx\"/>" +
                                     test::layerXml("l", 2, 1, {3, 4}, "zlib")));
    TMXMapInfo* info = TMXMapInfo::create(folder.file("maps/town.tmx"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getTMXFileName(), folder.file("maps/town.tmx"));
    ASSERT_EQ(info->getTilesets().size(), 1);
    EXPECT_EQ(info->getTilesets().at(0)->_firstGid, 3u);
    EXPECT_EQ(info->getTilesets().at(0)->_sourceImage, folder.file("maps/set.png"));
    EXPECT_EQ(cellsOf(info->getLayers().at(0)), (std::vector<uint32_t>{3, 4}));
}

TEST_F(TMXMapInfoTest, TileRectangles) {
    // Worked example: after the 1-pixel margin, seven 34-pixel steps fit in 256 pixels. Gid 10 is
    // index 9, which is column 2, row 1: x = 1 + 2 * 34 = 69 and y = 1 + 1 * 34 = 35.
    TMXTilesetInfo tileset;
    tileset._firstGid = 1;
    tileset._tileSize = Size(32, 32);
    tileset._margin = 1;
    tileset._spacing = 2;
    tileset._imageSize = Size(256, 256);
    EXPECT_EQ(tileset.getRectForGID(10), Rect(69, 35, 32, 32));
    // The flag bits are masked off before the index is taken.
    EXPECT_EQ(tileset.getRectForGID(10 | kTMXTileHorizontalFlag), Rect(69, 35, 32, 32));
    tileset._imageSize = Size(20, 20);  // narrower than a tile: no columns
    // With no whole column in the image, the index runs along x only: gid 4 is index 3, so x = 1 +
    // 3 * 34.
    EXPECT_EQ(tileset.getRectForGID(4), Rect(1 + 34 * 3, 1, 32, 32));
    tileset._tileSize = Size(0, 0);
    tileset._spacing = 0;
    EXPECT_EQ(tileset.getRectForGID(4).origin.y, 1) << "no division by a zero step";
}

TEST_F(TMXMapInfoTest, BadDocumentsAreRefusedWithALogLine) {
    test::writeText(folder.file("self.tsx"), "<tileset source=\"self.tsx\"/>");
    test::writeText(folder.file("a.tsx"), "<tileset source=\"b.tsx\"/>");
    test::writeText(folder.file("b.tsx"), "<tileset source=\"a.tsx\"/>");
    const std::vector<uint32_t> four = {1, 2, 3, 4};
    struct Case {
        const char* name;
        std::string body;
        const char* log;
    };
    // Each expected message follows from the layer's size. 3 x 2 cells need 24 bytes but four
    // cells are 16. A 1 x 2 zlib layer inflates to 16 bytes where 8 fit. A 3 x 2 csv layer needs 6
    // values but gets 4. 100000 x 100000 is 10^10 cells. Two files that name each other are
    // reported like one that names itself.
    const Case cases[] = {
        {"not base64", "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"base64\">!!!!</data></layer>",
         "is not base64"},
        {"short data", test::layerXml("l", 3, 2, four, "base64"), "holds 16 bytes, not 24"},
        {"long data", test::layerXml("l", 1, 2, four, "zlib"), "does not inflate"},
        {"not compressed",
         "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"base64\" compression=\"gzip\">" +
             test::base64Encode(test::cellBytes(four)) + "</data></layer>",
         "does not inflate"},
        {"short csv", test::layerXml("l", 3, 2, four, "csv"), "is not 6 cells"},
        {"bad csv", "<layer name=\"l\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,x</data></layer>",
         "is not 2 cells"},
        {"unknown encoding", "<layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"hex\">01</data></layer>",
         "encoding \"hex\" is not supported"},
        {"negative size", test::layerXml("l", -1, 2, four, "csv"), "unusable size"},
        {"huge size", "<layer name=\"l\" width=\"100000\" height=\"100000\"/>", "unusable size"},
        {"fractional size", "<layer name=\"l\" width=\"1.5\" height=\"2\"/>", "unusable size"},
        {"escaping tileset file", "<tileset firstgid=\"1\" source=\"../x.tsx\"/>", "outside the search paths"},
        {"absolute image", "<tileset firstgid=\"1\"><image source=\"/etc/x.png\"/></tileset>",
         "outside the search paths"},
        {"missing tileset file", "<tileset firstgid=\"1\" source=\"none.tsx\"/>", "can't be read"},
        {"self-naming tileset file", "<tileset firstgid=\"1\" source=\"self.tsx\"/>", "names itself"},
        {"tileset files naming each other", "<tileset firstgid=\"1\" source=\"a.tsx\"/>", "names itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        EXPECT_EQ(parse(c.body), nullptr);
        EXPECT_TRUE(log.contains(c.log));
    }

    test::LogCapture log;
    // Without a resource folder a tileset file is looked up by its own
    // relative name, never from the file system's root.
    EXPECT_EQ(TMXMapInfo::createWithXML(test::mapXml("orthogonal", 1, 1, 8, 8,
                                                     "<tileset firstgid=\"1\" source=\"etc/hostname\"/>"),
                                        ""),
              nullptr);
    // An empty document and one whose root is a tileset are both refused as holding no map.
    EXPECT_EQ(TMXMapInfo::createWithXML("", folder.path()), nullptr);
    EXPECT_EQ(TMXMapInfo::createWithXML("<tileset name=\"x\"/>", folder.path()), nullptr);
    EXPECT_TRUE(log.contains("holds no map"));
    EXPECT_EQ(TMXMapInfo::create(folder.file("missing.tmx")), nullptr);

    // Records whose owner is missing are ignored.
    TMXMapInfo* orphans = parse("<tile id=\"1\"/><image source=\"x.png\"/><object/><polygon points=\"1,1\"/>"
                                "<data/><property name=\"p\" value=\"1\"/>");
    ASSERT_NE(orphans, nullptr);
    // Records without an owner add no tileset, and the map itself still parses.
    EXPECT_TRUE(orphans->getTilesets().empty());
}

// Truncations and byte flips of a document with every kind of record never
// crash or read past the data; a truncated map is refused.
TEST_F(TMXMapInfoTest, CorruptDocumentsAreSurvived) {
    test::writeText(folder.file("ext.tsx"), "<tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\">"
                                            "<image source=\"ext.png\"/><tile id=\"0\"><properties>"
                                            "<property name=\"k\" value=\"v\"/></properties></tile></tileset>");
    const std::vector<uint32_t> cells = {1, 2, 3, 0x80000004u, 5, 6};
    const std::string document = test::mapXml(
        "isometric", 3, 2, 8, 8,
        "<properties><property name=\"m\" value=\"1\"/></properties><tileset firstgid=\"1\" source=\"ext.tsx\"/>" +
            test::layerXml("a", 3, 2, cells, "gzip") + test::layerXml("b", 3, 2, cells, "zlib") +
            test::layerXml("c", 3, 2, cells, "csv") + test::layerXml("d", 3, 2, cells, "xml") +
            test::layerXml("e", 3, 2, cells, "base64") +
            "<objectgroup name=\"g\" x=\"1\"><object name=\"o\" x=\"3\" y=\"4\"><polygon points=\"1,2 3,4\"/>"
            "</object></objectgroup>");
    ASSERT_NE(TMXMapInfo::createWithXML(document, folder.path()), nullptr);
    // Any truncation shorter than the offset of </map> cuts the map element short, so it must be
    // refused.
    const size_t end = document.rfind("</map>");
    int survived = 0;
    test::corruptionWalk(document, 3, 2, [&](const std::string& variant, bool truncated) {
        TMXMapInfo* info = TMXMapInfo::createWithXML(variant, folder.path());
        if (truncated && variant.size() < end) {
            EXPECT_EQ(info, nullptr) << variant.size();
        }
        if (info) {
            ++survived;
            for (TMXLayerInfo* layer : info->getLayers()) {
                // Each surviving layer with cells must have cellCount() readable entries; the sum
                // touches every one of them.
                if (layer->_tiles) {
                    uint32_t sum = 0;
                    for (size_t i = 0; i < layer->cellCount(); ++i) {
                        sum += layer->_tiles[i];  // every cell of the size is readable
                    }
                    (void)sum;
                }
            }
        }
    });
    // At least one variant has to parse, so the walk also exercises the success path.
    EXPECT_GT(survived, 0);
}

}  // namespace
}  // namespace kiln
