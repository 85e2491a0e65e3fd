/*
 * Tests the render component, which builds a display node from a scene entry's classname and
 * fileData and holds that node for its owner. SetUp writes one temp file per kind: PNG images (one
 * with PNG data under a .jpg name), a one-tile TMX map, a particle plist, a sprite sheet, armature
 * exports as JSON, binary and extensionless, a broken JSON file, and a UI document as JSON and
 * binary. The armature registry is cleared around each test so loaded armature data does not carry
 * over between tests. The table test feeds each entry through serialize and checks either the
 * node's type or the failure. Other tests cover the selected armature action, logged JSON errors,
 * the nesting-depth refusal, and how the node follows attaching, detaching and setNode.
 */
#include "editor-support/studio-files/scene/ComRender.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <type_traits>

#include "editor-support/studio-files/gui/GUIReader.h"
#include "editor-support/studio-files/scene/ComAttribute.h"
#include "editor-support/studio-files/scene/SerializeData.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/support/ArmatureFixtures.h"
#include "editor-support/studio/support/StudioDoc.h"
#include "editor-support/studio-files/support/UiActionFixtures.h"
#include "ui/Widget.h"
#include "particles/ParticleSystemQuad.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"
#include "tilemaps/TMXTiledMap.h"

namespace kilnstudio {
namespace {

using kiln::test::Doc;

class ComRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        kiln::test::resetArmatureRegistry();
        kiln::test::writePng(folder.file("hero.png"), 4, 4);
        kiln::test::writePng(folder.file("photo.jpg"), 4, 4);
        kiln::test::writePng(folder.file("tiles.png"), 16, 8);
        kiln::test::writeText(folder.file("map.tmx"),
                              "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" "
                              "height=\"1\" tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" name=\"t\" "
                              "tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\"/></tileset><layer "
                              "name=\"ground\" width=\"1\" height=\"1\"><data><tile gid=\"1\"/></data></layer></map>");
        kiln::test::writeText(
            folder.file("fire.plist"),
            kiln::test::plistDocument(kiln::test::plist::key("maxParticles") + kiln::test::plist::integer(5) +
                                      kiln::test::plist::key("duration") + kiln::test::plist::real(-1) +
                                      kiln::test::plist::key("emitterType") + kiln::test::plist::integer(0) +
                                      kiln::test::plist::key("textureFileName") + kiln::test::plist::str("hero.png")));
        kiln::test::writeSheet(folder.file("sheet.plist"), folder.file("sheet.png"), {{"hero_frame.png", 255, 0, 0}});
        kiln::test::writeText(folder.file("hero.ExportJson"), kiln::test::armatureJson(kiln::test::heroArmature()));
        kiln::test::writeText(folder.file("hero.csb"), kiln::test::armatureCsb(kiln::test::heroArmature(), false));
        kiln::test::writeText(folder.file("broken.json"), "{\"armature_data\": [");
        kiln::test::writeText(folder.file("hero"), kiln::test::armatureJson(kiln::test::heroArmature()));
        const Doc ui = kiln::test::uiDocument("1.6.0.0", kiln::test::widgetNode("Panel", {}));
        kiln::test::writeText(folder.file("menu.ExportJson"), kiln::test::toJson(ui));
        kiln::test::writeText(folder.file("menu.csb"), kiln::test::toCsb(ui));
    }
    void TearDown() override { kiln::test::resetArmatureRegistry(); }

    // A JSON render entry.
    static Doc entry(const std::string& className, const std::string& path, const std::string& plist, int type) {
        return Doc::object({{"classname", Doc::str(className)},
                            {"fileData", Doc::object({{"path", Doc::str(path)},
                                                      {"plistFile", Doc::str(plist)},
                                                      {"resourceType", Doc::integer(type)}})},
                            {"selectedactionname", Doc::str("walk")}});
    }

    kiln::test::SpriteSceneEnv env;
    kiln::test::TempFolder folder;
};

TEST_F(ComRenderTest, SerializeBuildsEachKindOfRenderNode) {
    struct Case {
        const char* label;
        Doc doc;
        std::function<bool(kiln::Node*)> is;  // null: serialize fails
    };
    // The typed null argument only carries the type T; the returned predicate tests a node with
    // dynamic_cast to T.
    auto isA = [](auto* sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        return std::function<bool(kiln::Node*)>([](kiln::Node* n) { return dynamic_cast<T*>(n) != nullptr; });
    };
    const std::string dir = folder.path() + "/";
    kiln::test::TempFolder nested;
    // A folder named art.png holds both images, to show the extension check looks at the file
    // name, not at its folder.
    const std::string pngFolder = nested.path() + "/art.png";
    ::mkdir(pngFolder.c_str(), 0755);
    kiln::test::writePng(pngFolder + "/photo.jpg", 4, 4);
    kiln::test::writePng(pngFolder + "/hero.png", 4, 4);
    // Each row pairs an entry with the node type serialize must build, or with null when serialize
    // must fail. With resourceType 1 the path names a frame inside plistFile, and plistFile must
    // end in .plist. A map, a particle system or an armature each need their own file kind.
    Case cases[] = {
        {"png sprite", entry("CCSprite", dir + "hero.png", "", 0), isA((kiln::Sprite*)nullptr)},
        {"jpeg sprite", entry("CCSprite", dir + "photo.jpg", "", 0), nullptr},
        // Only the file's own extension counts, not a folder's name.
        {"jpeg in a .png folder", entry("CCSprite", pngFolder + "/photo.jpg", "", 0), nullptr},
        {"png in a .png folder", entry("CCSprite", pngFolder + "/hero.png", "", 0), isA((kiln::Sprite*)nullptr)},
        {"sheet frame", entry("CCSprite", "hero_frame.png", dir + "sheet.plist", 1), isA((kiln::Sprite*)nullptr)},
        {"sheet without .plist", entry("CCSprite", "hero_frame.png", dir + "sheet.txt", 1), nullptr},
        {"sheet of a map", entry("CCTMXTiledMap", "hero_frame.png", dir + "sheet.plist", 1), nullptr},
        {"tile map", entry("CCTMXTiledMap", dir + "map.tmx", "", 0), isA((kiln::TMXTiledMap*)nullptr)},
        {"map without .tmx", entry("CCTMXTiledMap", dir + "hero.png", "", 0), nullptr},
        {"particles", entry("CCParticleSystemQuad", dir + "fire.plist", "", 0),
         isA((kiln::ParticleSystemQuad*)nullptr)},
        {"armature json", entry("CCArmature", dir + "hero.ExportJson", "", 0), isA((Armature*)nullptr)},
        {"armature binary", entry("CCArmature", dir + "hero.csb", "", 0), isA((Armature*)nullptr)},
        {"armature without extension", entry("CCArmature", dir + "hero", "", 0), nullptr},
        {"armature broken json", entry("CCArmature", dir + "broken.json", "", 0), nullptr},
        {"ui json", entry("GUIComponent", dir + "menu.ExportJson", "", 0), isA((kiln::ui::Widget*)nullptr)},
        {"ui binary", entry("GUIComponent", dir + "menu.csb", "", 0), isA((kiln::ui::Widget*)nullptr)},
        {"ui of another extension", entry("GUIComponent", dir + "menu.xml", "", 0), nullptr},
        {"unknown class", entry("CCLabel", dir + "hero.png", "", 0), nullptr},
        {"unknown resource type", entry("CCSprite", dir + "hero.png", "", 2), nullptr},
        {"no file data", Doc::object({{"classname", Doc::str("CCSprite")}, {"fileData", Doc::null()}}), nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        rapidjson::Document doc;
        // The Doc is turned into JSON text and parsed, so serialize sees what a real scene file
        // gives it.
        doc.Parse(kiln::test::toJson(c.doc).c_str());
        SerializeData data;
        data._rData = &doc;
        ComRender* render = ComRender::create();
        EXPECT_EQ(render->getName(), "CCComRender");
        const bool ok = render->serialize(&data);
        // Success must match whether the row gave a type predicate.
        EXPECT_EQ(ok, c.is != nullptr);
        if (ok) {
            EXPECT_TRUE(c.is(render->getNode()));
            // Named after the class when the entry names nothing.
            EXPECT_EQ(render->getName(), c.doc.member("classname")->text);
        }
    }
}

TEST_F(ComRenderTest, ArmaturesPlayTheSelectedActionAndBadJsonIsLogged) {
    rapidjson::Document doc;
    doc.Parse(kiln::test::toJson(entry("CCArmature", folder.file("hero.ExportJson"), "", 0)).c_str());
    SerializeData data;
    data._rData = &doc;
    ComRender* render = ComRender::create();
    ASSERT_TRUE(render->serialize(&data));
    auto* armature = dynamic_cast<Armature*>(render->getNode());
    ASSERT_NE(armature, nullptr);
    // The entry's selectedactionname, "walk", is the movement the armature plays right after
    // loading.
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");

    kiln::test::LogCapture log;
    // The document is re-parsed in place; data still points at doc, so the same SerializeData
    // carries the new entry.
    doc.Parse(kiln::test::toJson(entry("CCArmature", folder.file("broken.json"), "", 0)).c_str());
    EXPECT_FALSE(ComRender::create()->serialize(&data));
    EXPECT_TRUE(log.contains("read json file[" + folder.file("broken.json") + "] error!"));
}

// Hostile nesting in any JSON file the studio readers open (a GUI file, an
// attribute file, an armature file of a render entry) is refused with a log
// line; parsing it used to recurse until the stack ran out.
TEST_F(ComRenderTest, DeeplyNestedJsonFilesAreRefused) {
    // 150000 opening brackets nest far deeper than the 1024-level limit named in the expected log
    // line.
    kiln::test::writeText(folder.file("deep.json"), std::string(150000, '['));
    kiln::test::LogCapture log;
    EXPECT_EQ(GUIReader::getInstance()->widgetFromJsonFile(folder.file("deep.json").c_str()), nullptr);
    EXPECT_FALSE(ComAttribute::create()->parse(folder.file("deep.json")));
    rapidjson::Document doc;
    doc.Parse(kiln::test::toJson(entry("CCArmature", folder.file("deep.json"), "", 0)).c_str());
    SerializeData data;
    data._rData = &doc;
    EXPECT_FALSE(ComRender::create()->serialize(&data));
    // Each of the three readers logs the refusal once, and the render path also logs its read
    // error below.
    EXPECT_EQ(log.count("JSON nested deeper than 1024 levels is refused"), 3);
    EXPECT_TRUE(log.contains("read json file[" + folder.file("deep.json") + "] error!"));
}

TEST_F(ComRenderTest, TheNodeFollowsAttachingAndReplacing) {
    kiln::Node* owner = kiln::Node::create();
    kiln::Sprite* first = kiln::Sprite::create(folder.file("hero.png"));
    ComRender* render = ComRender::create(first, "look");
    EXPECT_EQ(render->getName(), "look");
    EXPECT_EQ(first->getReferenceCount(), 2u);  // autoreleased, plus the component
    ASSERT_TRUE(owner->addComponent(render));
    // Attaching adds the held node as a child of the owner, and removing the component detaches it
    // again.
    EXPECT_EQ(first->getParent(), owner);
    EXPECT_TRUE(owner->removeComponent("look"));
    EXPECT_EQ(first->getParent(), nullptr);

    kiln::Sprite* second = kiln::Sprite::create(folder.file("hero.png"));
    render->setNode(second);
    // setNode drops the component's reference to the old node, leaving only the autorelease one (2
    // becomes 1).
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(render->getNode(), second);
    render->setNode(nullptr);
    EXPECT_EQ(render->getNode(), nullptr);
    // A component created without a node holds none.
    EXPECT_EQ(ComRender::create()->getNode(), nullptr);
}

} // namespace
} // namespace kilnstudio
