/*
 * Loads JSON node documents built with the nodejson fixtures and checks the tree that CSLoader
 * makes from them. The `file` fixture wraps a node tree with a version, sprite sheets, textures
 * and an action, and `node` nests entries. Each test writes its documents into a temporary folder,
 * loads them by path, and checks kinds, tags, positions and logged lines. The fixture destroys the
 * loader singleton before and after every test, so a recorded folder or flag never passes from one
 * test to the next. Tests that rewrite the same path also purge the action timeline cache between
 * loads, because the cache answers by file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor-support/studio-files/gui/GUIReader.h"
#include "editor-support/studio-files/node/CSLoader.h"
#include "editor-support/studio-files/scene/ComAudio.h"
#include "editor-support/studio-files/support/NodeFileFixtures.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "particles/ParticleSystemQuad.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"
#include "tilemaps/TMXTiledMap.h"
#include "core/ObjectFactory.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"
#include "ui/WidgetFactory.h"

namespace kiln {
namespace {

using test::nodejson::file;
using test::nodejson::node;
using kilnstudio::timeline::ActionTimelineData;

class CSLoaderJsonTest : public ::testing::Test {
protected:
    // Gives each test a fresh loader, and registers the widget classes so entries that name UI
    // classes can be created.
    void SetUp() override {
        CSLoader::destroyInstance();
        ui::registerWidgetClasses();
    }
    void TearDown() override { CSLoader::destroyInstance(); }

    CSLoader* loader() { return CSLoader::getInstance(); }

    // Returns the full path inside the temp folder, the form the loaders take.
    std::string write(const std::string& name, const std::string& text) {
        test::writeText(folder.file(name), text);
        return folder.file(name);
    }

    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
};

// The action tag lives in an ActionTimelineData user object. A node without one gives -1, which
// keeps it apart from a stored 0.
int actionTagOf(Node* node) {
    auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject());
    return data ? data->getActionTag() : -1;
}

// Keys that are missing, or equal to their defaults, leave the node's own values. For example,
// scaleX 2 alone keeps scaleY at 1, and anchorPointX 0 alone gives the anchor (0, 0.5). rotation
// sets the X rotation skew, while rotationSkewY sets Y.
TEST_F(CSLoaderJsonTest, CommonKeysApplyOnlyWhenTheyDifferFromTheirDefaults) {
    const std::string options =
        "\"x\": 10, \"y\": -4, \"scaleX\": 2, \"rotation\": 30, \"rotationSkewY\": 5, \"skewX\": 7, "
        "\"anchorPointX\": 0, \"width\": 40, \"height\": 20, \"ZOrder\": 3, \"visible\": true, \"opacity\": 128, "
        "\"colorR\": 255, \"colorG\": 0, \"colorB\": 255, \"tag\": 9, \"actionTag\": 77";
    const std::string path = write(
        "common.json", file(node("Node", options, {node("Node", "\"name\": \"bare\""),
                                                   node("Node", "\"visible\": true, \"colorR\": 255, "
                                                                "\"colorG\": 255, \"colorB\": 255")})));
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPosition(), Vec2(10, -4));
    EXPECT_FLOAT_EQ(root->getScaleX(), 2);
    EXPECT_FLOAT_EQ(root->getScaleY(), 1);
    EXPECT_FLOAT_EQ(root->getRotationSkewX(), 30);
    EXPECT_FLOAT_EQ(root->getRotationSkewY(), 5);
    EXPECT_FLOAT_EQ(root->getSkewX(), 7);
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_EQ(root->getContentSize(), Size(40, 20));
    EXPECT_EQ(root->getLocalZOrder(), 3);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getOpacity(), 128);
    EXPECT_EQ(root->getColor(), Color3B(255, 0, 255));
    EXPECT_EQ(root->getTag(), 9);
    EXPECT_EQ(actionTagOf(root), 77);

    ASSERT_EQ(root->getChildrenCount(), 2);
    Node* bare = root->getChildren().at(0);
    EXPECT_FALSE(bare->isVisible());  // no "visible": hidden
    EXPECT_EQ(bare->getPosition(), Vec2::ZERO);
    EXPECT_EQ(bare->getAnchorPoint(), Vec2::ZERO);  // a plain node keeps its own anchor
    EXPECT_EQ(bare->getTag(), 0);
    // Even without an actionTag key, the child gets user data holding tag 0, not -1.
    EXPECT_EQ(actionTagOf(bare), 0);
    Node* white = root->getChildren().at(1);
    // White is the default colour, so writing it changes nothing.
    EXPECT_TRUE(white->isVisible());
    EXPECT_EQ(white->getColor(), Color3B::WHITE);
}

TEST_F(CSLoaderJsonTest, SpritesComeFromTheFilesSheetsOrLooseImages) {
    // The sheet holds hero.png and enemy.png; loose.png is a separate 4 x 2 image.
    test::writeSpriteSheet(folder, "sheet", {"hero.png", "enemy.png"});
    test::writePng(folder.file("loose.png"), 4, 2);
    const std::string path = write(
        "sprites.json",
        file(node("Node", "\"visible\": true",
                  {node("Sprite", "\"fileName\": \"enemy.png\", \"flipX\": true, \"visible\": true"),
                   node("Sprite", "\"fileName\": \"loose.png\", \"flipY\": true"),
                   node("Sprite", "\"fileName\": \"missing.png\""), node("Sprite", "")}),
             "", {"sheet.plist"}, {"sheet.png"}));
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    // The sheet was added with the file's folder in front.
    SpriteFrame* enemy = SpriteFrameCache::getInstance()->getSpriteFrameByName("enemy.png");
    ASSERT_NE(enemy, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 4);
    auto* fromSheet = dynamic_cast<Sprite*>(root->getChildren().at(0));
    ASSERT_NE(fromSheet, nullptr);
    EXPECT_EQ(fromSheet->getTexture(), enemy->getTexture());
    // The sheet's frame, with its texture and rectangle, backs this sprite rather than a separate
    // image.
    EXPECT_EQ(fromSheet->getTextureRect(), enemy->getRect());
    EXPECT_TRUE(fromSheet->isFlippedX());
    auto* loose = dynamic_cast<Sprite*>(root->getChildren().at(1));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->getContentSize(), Size(4, 2));
    EXPECT_TRUE(loose->isFlippedY());
    // A missing image, or none named, gives an empty sprite.
    for (int i : {2, 3}) {
        auto* empty = dynamic_cast<Sprite*>(root->getChildren().at(i));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    }
    // createNode records the folder of the file it loaded, with a trailing slash.
    EXPECT_EQ(loader()->getJsonPath(), folder.path() + "/");
}

TEST_F(CSLoaderJsonTest, ParticlesAndTileMapsLoadAndBrokenEntriesAreSkipped) {
    const std::string particles = test::writeParticleList(folder, "fire.plist", 40);
    const std::string tmx = test::tileMapXml(folder);
    write("map.tmx", tmx);
    // Escapes the map's XML for use inside a JSON string. Each quote or backslash gets a backslash
    // in front, and each newline becomes a space, so a"b becomes a\"b.
    std::string escaped;
    for (char c : tmx) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c == '\n' ? ' ' : c;
    }
    // Eight entries: a particle system, a map from a file, a map from text with its resource
    // folder, and a map from text without one. Then a particle with no list, a particle with a
    // missing list, an unknown class, and a tagged node.
    const std::string path = write(
        "kinds.json",
        file(node("Node", "",
                  {node("Particle", "\"plistFile\": \"" + particles + "\", \"particleNum\": 12, \"tag\": 1"),
                   node("TMXTiledMap", "\"tmxFile\": \"" + folder.file("map.tmx") + "\""),
                   node("TMXTiledMap", "\"tmxString\": \"" + escaped + "\", \"resourcePath\": \"" + folder.path() +
                                           "\""),
                   node("TMXTiledMap", "\"tmxString\": \"" + escaped + "\""), node("Particle", ""),
                   node("Particle", "\"plistFile\": \"nowhere.plist\""), node("NoSuchClass", ""),
                   node("Node", "\"tag\": 2")})));
    test::LogCapture logs;
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    // The map without a resource path, the particles without a usable list and
    // the unknown class give no node; their siblings still load.
    ASSERT_EQ(root->getChildrenCount(), 4);
    auto* particle = dynamic_cast<ParticleSystemQuad*>(root->getChildren().at(0));
    ASSERT_NE(particle, nullptr);
    // particleNum 12 wins over the 40 written in the list.
    EXPECT_EQ(particle->getTotalParticles(), 12);
    EXPECT_EQ(particle->getTag(), 1);
    // The file map and the text map with a resource folder both give the fixture's 2 x 2 map.
    for (int i : {1, 2}) {
        auto* map = dynamic_cast<TMXTiledMap*>(root->getChildren().at(i));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getMapSize(), Size(2, 2));
    }
    EXPECT_EQ(root->getChildren().at(3)->getTag(), 2);
    EXPECT_TRUE(logs.contains("NoSuchClass"));
}

// Panel is the editor's name for a layout. The page view keeps only that child (1 of 3), and the
// list view keeps Text and Panel but not the sprite.
TEST_F(CSLoaderJsonTest, ContainersTakeOnlyTheChildrenTheyHold) {
    const std::string path = write(
        "containers.json",
        file(node("Node", "",
                  {node("PageView", "", {node("Panel", ""), node("Node", ""), node("Text", "")}),
                   node("ListView", "", {node("Text", ""), node("Sprite", ""), node("Panel", "")})})));
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2);
    auto* pages = dynamic_cast<ui::PageView*>(root->getChildren().at(0));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getPages().size(), 1);
    auto* list = dynamic_cast<ui::ListView*>(root->getChildren().at(1));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItems().size(), 2);
}

// The editor writes a plain widget as the class "Widget": it loads with its
// children like any other widget kind.
TEST_F(CSLoaderJsonTest, PlainWidgetEntriesLoadWithTheirChildren) {
    const std::string path = write(
        "plain.json",
        file(node("Node", "",
                  {node("Widget", "\"tag\": 1, \"x\": 12, \"y\": 7, \"visible\": true",
                        {node("Button", "\"tag\": 2, \"visible\": true"),
                         node("Widget", "\"tag\": 3, \"name\": \"inner\", \"visible\": true")}),
                   node("Text", "\"tag\": 4, \"visible\": true")}),
             "1.6"));
    test::LogCapture log;
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    // No entry may log this line; Widget must be creatable like the named kinds.
    EXPECT_FALSE(log.contains("cannot create the widget"));
    ASSERT_EQ(root->getChildrenCount(), 2);
    auto* plain = dynamic_cast<ui::Widget*>(root->getChildByTag(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPosition(), Vec2(12, 7));
    EXPECT_NE(dynamic_cast<ui::Button*>(plain->getChildByTag(2)), nullptr);
    ASSERT_NE(plain->getChildByTag(3), nullptr);
    EXPECT_EQ(plain->getChildByTag(3)->getName(), "inner");
    EXPECT_NE(dynamic_cast<ui::Text*>(root->getChildByTag(4)), nullptr);
}

TEST_F(CSLoaderJsonTest, WidgetChildrenMoveByTheirParentsAnchorUnlessTheFileIsThreeX) {
    // An image view of 10 x 6 anchored at (0.5, 0.5): its widget children move
    // by (5, 3), by percent too; a plain node child does not move.
    const std::string parent = "\"ignoreSize\": false, \"width\": 10, \"height\": 6, \"visible\": true";
    const std::string children[] = {
        node("Button", "\"x\": 1, \"y\": 2, \"tag\": 1, \"visible\": true"),
        node("Button", "\"x\": 1, \"y\": 2, \"tag\": 2, \"positionType\": 1, \"positionPercentX\": 0.1, "
                       "\"visible\": true"),
        node("Node", "\"x\": 1, \"y\": 2, \"tag\": 3"),
    };
    struct Case {
        const char* version;
        bool moved;
    };
    // Files with an empty or 1.6 version shift the widget children; only 3.x leaves them where the
    // file puts them.
    for (const Case& c : {Case{"", true}, Case{"1.6", true}, Case{"3.x", false}}) {
        SCOPED_TRACE(c.version);
        const std::string path =
            write("anchored.json", file(node("ImageView", parent, {children[0], children[1], children[2]}), c.version));
        // Every case rewrites anchored.json, so the cache is emptied to keep the previous case's
        // entry for that path from being reused.
        kilnstudio::timeline::ActionTimelineCache::getInstance()->purge();
        Node* root = CSLoader::createNode(path);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getContentSize(), Size(10, 6));
        auto* absolute = dynamic_cast<ui::Widget*>(root->getChildByTag(1));
        auto* percent = dynamic_cast<ui::Widget*>(root->getChildByTag(2));
        ASSERT_NE(absolute, nullptr);
        ASSERT_NE(percent, nullptr);
        const Vec2 shift = c.moved ? Vec2(5, 3) : Vec2::ZERO;
        EXPECT_EQ(absolute->getPosition(), Vec2(1, 2) + shift);
        // The plain node child stays at (1, 2) in every version.
        EXPECT_EQ(root->getChildByTag(3)->getPosition(), Vec2(1, 2));
        if (c.moved) {
            // 0.1 plus half of the width, 5 of 10 or 0.5, gives 0.6.
            EXPECT_NEAR(percent->getPositionPercent().x, 0.6f, 1e-5f);
        }
    }
}

TEST_F(CSLoaderJsonTest, NestedGraphsLoadAndCyclesOrDeepChainsStop) {
    write("leaf.json", file(node("Node", "\"tag\": 5, \"visible\": true")));
    write("outer.json",
          file(node("Node", "\"visible\": true", {node("SubGraph", "\"fileName\": \"" + folder.file("leaf.json") +
                                                                       "\", \"x\": 3, \"visible\": true")})));
    // A file that includes itself, and a chain deeper than the guard allows.
    write("self.json", file(node("Node", "\"visible\": true",
                                 {node("SubGraph", "\"fileName\": \"" + folder.file("self.json") + "\""),
                                  node("Node", "\"tag\": 8")})));
    // Four files more than the guard allows. Each chainN holds a SubGraph that names chainN+1, and
    // the last file holds none.
    const int chain = static_cast<int>(CSLoader::kMaxNestedDocuments) + 4;
    for (int i = 0; i < chain; ++i) {
        const std::string next = folder.file("chain" + std::to_string(i + 1) + ".json");
        write("chain" + std::to_string(i) + ".json",
              file(node("Node", "\"tag\": " + std::to_string(i),
                        i + 1 < chain ? std::vector<std::string>{node("SubGraph", "\"fileName\": \"" + next + "\"")}
                                      : std::vector<std::string>{})));
    }

    Node* outer = CSLoader::createNode(folder.file("outer.json"));
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->getChildrenCount(), 1);
    Node* nested = outer->getChildren().at(0);
    EXPECT_EQ(nested->getTag(), 0);  // the sub-graph entry's own keys win
    // The position comes from the SubGraph entry's x of 3; y is unset, so it is 0.
    EXPECT_EQ(nested->getPosition(), Vec2(3, 0));

    test::LogCapture logs;
    Node* self = CSLoader::createNode(folder.file("self.json"));
    ASSERT_NE(self, nullptr);
    // The nested copy of itself loads nothing; the sibling still loads.
    ASSERT_EQ(self->getChildrenCount(), 1);
    EXPECT_EQ(self->getChildren().at(0)->getTag(), 8);
    EXPECT_TRUE(logs.contains("includes itself"));

    Node* top = CSLoader::createNode(folder.file("chain0.json"));
    ASSERT_NE(top, nullptr);
    // Counts the number of nodes down the first-child line: the top counts as 1 and each step down
    // adds one. The guard must keep exactly kMaxNestedDocuments of them.
    int depth = 1;
    for (Node* at = top; at->getChildrenCount() > 0; at = at->getChildren().at(0)) {
        ++depth;
    }
    EXPECT_EQ(depth, static_cast<int>(CSLoader::kMaxNestedDocuments));
    EXPECT_TRUE(logs.contains("nested more than"));
    // After the guard, a fresh load of the same file works.
    EXPECT_NE(CSLoader::createNode(folder.file("self.json")), nullptr);
}

TEST_F(CSLoaderJsonTest, ANestedGraphLeavesTheOuterFilesFolderAndVersion) {
    // The nested file lies in a folder of its own and is a "3.x" file; the
    // outer file's later entries still read with the outer folder and version.
    test::TempFolder other;
    // The inner file lies in another folder and is marked 3.x.
    test::writeText(other.file("inner.json"), file(node("Node", "\"tag\": 6"), "3.x"));
    test::writePng(folder.file("outer.png"), 3, 5);
    const std::string path = write(
        "outer.json",
        file(node("Node", "",
                  {node("SubGraph", "\"fileName\": \"" + other.file("inner.json") + "\""),
                   node("Sprite", "\"fileName\": \"outer.png\", \"tag\": 1"),
                   node("ImageView", "\"ignoreSize\": false, \"width\": 4, \"height\": 2, \"tag\": 2",
                        {node("Button", "\"x\": 0, \"y\": 0, \"tag\": 3")})})));
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getChildByTag(1), nullptr);
    // outer.png is still found in the outer folder after the nested load.
    EXPECT_EQ(root->getChildByTag(1)->getContentSize(), Size(3, 5));
    ASSERT_NE(root->getChildByTag(2), nullptr);
    ASSERT_NE(root->getChildByTag(2)->getChildByTag(3), nullptr);
    // Half of 4 x 2 is (2, 1). The outer file's non-3.x rules still shift the button after the 3.x
    // file has loaded.
    EXPECT_EQ(root->getChildByTag(2)->getChildByTag(3)->getPosition(), Vec2(2, 1));
    // After the nested load, the recorded folder is the outer one again.
    EXPECT_EQ(loader()->getJsonPath(), folder.path() + "/");
}

TEST_F(CSLoaderJsonTest, DeepTreesAreCutAndDeepTextDoesNotExhaustTheStack) {
    // A tag-1 leaf wrapped in 300 plain nodes gives 301 levels. The loader cuts these to
    // kMaxTreeDepth with a log line, counted the same way as in the chain test.
    std::string deep = node("Node", "\"tag\": 1");
    for (int i = 0; i < 300; ++i) {
        deep = node("Node", "", {deep});
    }
    test::LogCapture logs;
    Node* root = CSLoader::createNode(write("deep.json", file(deep)));
    ASSERT_NE(root, nullptr);
    int depth = 1;
    for (Node* at = root; at->getChildrenCount() > 0; at = at->getChildren().at(0)) {
        ++depth;
    }
    EXPECT_EQ(depth, static_cast<int>(CSLoader::kMaxTreeDepth));
    EXPECT_TRUE(logs.contains("levels deep"));
    // Nesting far beyond any parser recursion, in the tree and beside it (the
    // file's action is parsed from the same text).
    const std::string brackets = std::string(200000, '[') + std::string(200000, ']');
    // nodeTree is an array here, so null is the only right result.
    EXPECT_EQ(loader()->loadNodeWithContent("{\"nodeTree\": " + brackets + "}"), nullptr);
    // The same nesting under another key does not stop the valid tree beside it from loading.
    EXPECT_NE(CSLoader::createNode(write("wide.json", "{\"extra\": " + brackets + ", \"nodeTree\": " +
                                                          node("Node", "") + "}")),
              nullptr);
}

// A widget class of the application's own, known to the object factory only.
class MyButton : public ui::Button {
public:
    // Builds a plain ui::Button, which is why the loaded node is checked as a Button rather than a
    // MyButton.
    static Ref* createInstance() { return ui::Button::create(); }
};

TEST_F(CSLoaderJsonTest, CustomWidgetsTakeTheReaderOfTheirKind) {
    // Makes MyButton known to the object factory by name.
    ObjectFactory::TInfo record("MyButton", &MyButton::createInstance);
    // The entry is a widget; its options name the class to build.
    const std::string customEntry = "{\"classname\": \"Widget\", \"options\": {\"classname\": \"MyButton\", \"x\": 4, "
                               "\"y\": 1, \"tag\": 3, \"actionTag\": 8, \"customProperty\": \"{}\"}, \"children\": []}";
    // NotAWidget is unknown to the factory, so this entry yields no node.
    const std::string unknown =
        "{\"classname\": \"Widget\", \"options\": {\"classname\": \"NotAWidget\"}, \"children\": []}";
    const std::string path = write("custom.json", file(node("Node", "", {customEntry, unknown})));
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    auto* custom = dynamic_cast<ui::Button*>(root->getChildByTag(3));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->getPosition(), Vec2(4, 1));
    // The action tag in the options reaches the custom widget, as it does for built-in kinds.
    EXPECT_EQ(actionTagOf(custom), 8);

    struct Row {
        ui::Widget* widget;
        const char* reader;
    };
    // Each widget maps to the reader of its own kind; a bare Widget maps to WidgetReader and null
    // maps to an empty name.
    const Row rows[] = {
        {ui::Button::create(), "ButtonReader"},       {ui::CheckBox::create(), "CheckBoxReader"},
        {ui::ImageView::create(), "ImageViewReader"}, {ui::TextAtlas::create(), "TextAtlasReader"},
        {ui::TextBMFont::create(), "TextBMFontReader"}, {ui::Text::create(), "TextReader"},
        {ui::LoadingBar::create(), "LoadingBarReader"}, {ui::Slider::create(), "SliderReader"},
        {ui::TextField::create(), "TextFieldReader"}, {ui::ListView::create(), "ListViewReader"},
        {ui::PageView::create(), "PageViewReader"},   {ui::ScrollView::create(), "ScrollViewReader"},
        {ui::Layout::create(), "LayoutReader"},       {ui::Widget::create(), "WidgetReader"},
        {nullptr, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CSLoader::getWidgetReaderClassName(row.widget), row.reader);
    }
    // Editor names map to current class names; a name without a mapping, such as Sprite, comes
    // back unchanged.
    for (const auto& names : std::vector<std::pair<const char*, const char*>>{
             {"Panel", "Layout"}, {"TextArea", "Text"}, {"TextButton", "Button"}, {"Label", "Text"},
             {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}, {"Sprite", "Sprite"}}) {
        EXPECT_EQ(CSLoader::getGUIClassName(names.first), names.second);
    }
}

// Records what the custom parser of a widget class receives.
class CustomParser : public Ref {
public:
    // Records class:widget-or-none:speed, with - when the options lack an integer speed.
    void parse(const std::string& classType, Ref* widget, const rapidjson::Value& options) {
        seen.push_back(classType + ":" + (widget ? "widget" : "none") + ":" +
                       (options.IsObject() && options.HasMember("speed") && options["speed"].IsInt()
                            ? std::to_string(options["speed"].GetInt())
                            : std::string("-")));
    }
    std::vector<std::string> seen;
};

TEST_F(CSLoaderJsonTest, ACustomWidgetsPropertiesReachTheParserRegisteredForItsClass) {
    ObjectFactory::TInfo record("MyButton", &MyButton::createInstance);
    CustomParser parser;
    // Routes the customProperty of MyButton entries to parser.parse.
    kilnstudio::GUIReader::getInstance()->registerParseCallback("MyButton", &parser,
                                                                KILN_PARSE_SELECTOR(CustomParser::parse));
    auto entry = [](const char* tag, const char* property) {
        return std::string("{\"classname\": \"Widget\", \"options\": {\"classname\": \"MyButton\", \"tag\": ") + tag +
               ", \"customProperty\": \"" + property + "\"}, \"children\": []}";
    };
    // Text that is not JSON reaches the parser as an empty object.
    const std::string path =
        write("parsed.json", file(node("Node", "", {entry("1", "{\\\"speed\\\": 7}"), entry("2", "not json")})));
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    // Both entries load; a property that fails to parse does not drop the widget.
    EXPECT_EQ(root->getChildrenCount(), 2);
    EXPECT_EQ(parser.seen, (std::vector<std::string>{"MyButton:widget:7", "MyButton:widget:-"}));
    // Clears the registration before the stack-local parser goes out of scope.
    kilnstudio::GUIReader::getInstance()->registerParseCallback("MyButton", nullptr, nullptr);
}

TEST_F(CSLoaderJsonTest, AudioComponentsComeFromTheirEntries) {
    // Holds one ComAudio component and one component of an unknown type; the unknown one does not
    // stop the node or its audio component from loading.
    const std::string withAudio =
        "{\"classname\": \"Node\", \"options\": {\"tag\": 5, \"components\": [{\"componentType\": \"ComAudio\", "
        "\"componentName\": \"steps\", \"componentEnabled\": true, \"comAudioFilePath\": \"steps.ogg\", "
        "\"comAudioloop\": true}, {\"componentType\": \"Unknown\"}]}, \"children\": []}";
    const std::string path = write("audio.json", file(node("Node", "", {withAudio})));
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    Node* holder = root->getChildByTag(5);
    ASSERT_NE(holder, nullptr);
    // Components are looked up by their componentName.
    auto* audio = dynamic_cast<kilnstudio::ComAudio*>(holder->getComponent("steps"));
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->getFile(), "steps.ogg");
    EXPECT_TRUE(audio->isLoop());
    EXPECT_TRUE(audio->isEnabled());
}

TEST_F(CSLoaderJsonTest, SuffixesChooseTheLoader) {
    // Files ending in .json and .ExportJson are both read as JSON.
    const std::string json = write("plain.json", file(node("Node", "\"tag\": 1")));
    const std::string exported = write("plain.ExportJson", file(node("Node", "\"tag\": 2")));
    // An empty file with an upper-case suffix.
    write("plain.CSB", "");
    write("nodot", file(node("Node", "")));
    EXPECT_EQ(CSLoader::createNode(json)->getTag(), 1);
    EXPECT_EQ(CSLoader::createNode(exported)->getTag(), 2);
    test::LogCapture logs;
    EXPECT_EQ(CSLoader::createNode(folder.file("plain.CSB")), nullptr);
    EXPECT_EQ(CSLoader::createNode(folder.file("nodot")), nullptr);
    EXPECT_EQ(CSLoader::createNode(folder.file("absent.csb")), nullptr);
    EXPECT_EQ(CSLoader::createTimeline(folder.file("plain.CSB")), nullptr);
    // Only two of the four failed calls above log the missing-loader line.
    EXPECT_EQ(logs.count("no node loader"), 2);
}

// Every entry that opens a document by name refuses a missing one the same
// way: no node and a line naming the file, and the document is not left open
// (the same name loads once it exists).
TEST_F(CSLoaderJsonTest, MissingDocumentsGiveNullAndNameTheFile) {
    struct Entry {
        const char* name;
        std::function<Node*(const std::string&)> open;
        std::string contents;
        const char* logged;
    };
    // The .csb entry has no contents, so only its refusal is checked. The .json and .csd entries
    // are written afterwards and must then load with tag 5.
    const Entry entries[] = {
        {"late.json", [](const std::string& f) { return CSLoader::createNode(f); }, file(node("Node", "\"tag\": 5")),
         "cannot find the node file \""},
        {"late.csb", [](const std::string& f) { return CSLoader::getInstance()->createNodeWithFlatBuffersFile(f); },
         "", "cannot find the node file \""},
        {"late.csd",
         [](const std::string& f) { return CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(f); },
         R"(<GameFile><PropertyGroup Name="late" Type="Node"/><Content ctype="GameProjectContent">
              <Content><ObjectData Tag="5"/></Content></Content></GameFile>)",
         "cannot find the editor file \""},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string path = folder.file(e.name);
        test::LogCapture logs;
        EXPECT_EQ(e.open(path), nullptr);
        // Logged exactly once, with the full path in quotes.
        EXPECT_EQ(logs.count(e.logged + path + "\""), 1);
        if (!e.contents.empty()) {
            write(e.name, e.contents);
            // The same path loads now, so the failed attempt left nothing behind that marks the
            // document as open.
            Node* loaded = e.open(path);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->getTag(), 5);
        }
    }
}

TEST_F(CSLoaderJsonTest, BrokenFilesGiveNullAndALogLine) {
    struct Case {
        const char* label;
        std::string text;
        const char* logged;
    };
    // An empty logged text marks a case that must still load.
    const Case cases[] = {
        {"not JSON", "{\"nodeTree\": ", "not a JSON object"},
        {"an array", "[1, 2]", "not a JSON object"},
        {"no tree", "{\"textures\": []}", "no \"nodeTree\""},
        {"tree not an object", "{\"nodeTree\": 5}", "no \"nodeTree\""},
        {"unknown root class", file(node("Nothing", "")), "Nothing"},
        {"no options", "{\"nodeTree\": {\"classname\": \"Node\"}}", "has no options"},
        {"textures of the wrong kind", "{\"textures\": [1, {}], \"nodeTree\": " + node("Node", "") + "}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = write("broken.json", c.text);
        test::LogCapture logs;
        Node* node = loader()->createNodeFromJson(path);
        if (std::string(c.logged).empty()) {
            EXPECT_NE(node, nullptr);
        } else {
            EXPECT_EQ(node, nullptr);
            EXPECT_TRUE(logs.contains(c.logged));
        }
        // Every case rewrites broken.json, so the cache is emptied between cases.
        kilnstudio::timeline::ActionTimelineCache::getInstance()->purge();
    }
}

TEST_F(CSLoaderJsonTest, TheFilesActionIsCachedAndItsTexturesUseTheFilesFolder) {
    // One texture timeline for action tag 4, with a single frame naming walk.png.
    const std::string action =
        "{\"duration\": 10, \"timelines\": [{\"frameType\": \"TextureFrame\", \"actionTag\": 4, \"frames\": "
        "[{\"frameIndex\": 0, \"value\": \"walk.png\"}]}]}";
    const std::string path = write("animated.json", file(node("Node", "\"actionTag\": 4"), "", {}, {}, action));
    ASSERT_NE(loader()->loadNodeWithFile(path), nullptr);
    // loadNodeWithFile records no path: only createNodeFromJson does.
    auto* cache = kilnstudio::timeline::ActionTimelineCache::getInstance();
    // Once the node file is loaded, its action is cached under the file's path.
    ASSERT_NE(cache->loadAnimationActionWithFile(path), nullptr);

    const std::string second = write("second.json", file(node("Node", ""), "", {}, {}, action));
    ASSERT_NE(loader()->createNodeFromJson(second), nullptr);
    // createTimeline hands out a timeline that is not the cached object but has the same duration.
    kilnstudio::timeline::ActionTimeline* timeline = CSLoader::createTimeline(second);
    ASSERT_NE(timeline, nullptr);
    EXPECT_NE(timeline, cache->loadAnimationActionWithFile(second));
    EXPECT_EQ(timeline->getDuration(), 10);
    auto* frame = dynamic_cast<kilnstudio::timeline::TextureFrame*>(timeline->getTimelines().at(0)->getFrames().at(0));
    ASSERT_NE(frame, nullptr);
    // The frame's texture name gets the recorded folder in front of it.
    EXPECT_EQ(frame->getTextureName(), folder.path() + "/walk.png");

    // Without recording, the path is cleared.
    loader()->setRecordJsonPath(false);
    EXPECT_FALSE(loader()->isRecordJsonPath());
    ASSERT_NE(loader()->createNodeFromJson(second), nullptr);
    // With recording off, a load leaves both the loader's and the cache's recorded paths empty.
    EXPECT_EQ(loader()->getJsonPath(), "");
    EXPECT_EQ(kilnstudio::timeline::ActionTimelineCache::getJsonPath(), "");
}

} // namespace
} // namespace kiln
