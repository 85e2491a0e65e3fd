/*
 * Feeds the scene reader broken input and checks that it fails softly: file names with wrong or
 * mixed-case extensions, unparsable bytes, a null component entry, very deep nesting, and cut or
 * bit-flipped JSON and binary scenes. SetUp writes a small PNG and an attribute JSON so that
 * component files resolve, and TearDown destroys the reader singleton so no reader state reaches
 * the next test. loadBytes is the shared path: it writes the bytes to a temp file, loads it with
 * render-node attachment inside a local pool, and then empties the trigger manager. The fuzzing
 * loops check no results; they pass when every load returns.
 */
#include "editor-support/studio-files/scene/SceneReader.h"

#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "core/AutoreleasePool.h"
#include "editor-support/studio-files/scene/TriggerMng.h"
#include "scene/Node.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace kilnstudio {
namespace {

using kiln::test::Doc;
using kiln::test::SceneComponent;
using kiln::test::SceneFile;
using kiln::test::SceneObject;

class SceneReaderBadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        kiln::test::writePng(folder.file("hero.png"), 4, 4);
        kiln::test::writeText(folder.file("stats.json"), R"({"hp": 12})");
    }
    // The singleton keeps state between calls, such as the last attach type and the scene it
    // built, so each test starts from a fresh reader.
    void TearDown() override { SceneReader::destroyInstance(); }

    // A scene that reaches every reading path: nested objects, each kind of
    // component, properties and triggers.
    Doc richScene() {
        // The root carries an attribute component, the hero carries sprite, audio (empty path,
        // loop 1) and controller entries, and one child object is reused three times to give three
        // levels of objects.
        SceneObject root;
        root.properties = {{"name", Doc::str("root")}, {"x", Doc::num(3)}};
        root.components = {SceneComponent{"CCComAttribute", std::string("stats"),
                                          SceneFile{folder.file("stats.json"), "", 0}, {}, {}}};
        SceneObject hero;
        hero.properties = {{"objecttag", Doc::integer(4)}, {"scaley", Doc::num(2)}, {"rotation", Doc::num(9)}};
        hero.components = {
            SceneComponent{"CCSprite", std::string("look"), SceneFile{folder.file("hero.png"), "", 0}, {}, {}},
            SceneComponent{"CCComAudio", std::string("sound"), SceneFile{"", "", 0}, 1, {}},
            SceneComponent{"CCComController", std::string("brain"), {}, {}, {}},
        };
        SceneObject child;
        child.properties = {{"visible", Doc::integer(0)}};
        hero.children = {child, child};
        root.children = {hero, child};
        // One condition with two data items and one action with none. The trigger is written
        // twice, so a duplicate id is also read.
        kiln::test::TriggerSpec trigger{3, {1, 2, 3}, {{"Cond", {{"k", Doc::str("v")}, {"n", Doc::integer(5)}}}},
                                        {{"Act", {}}}};
        return kiln::test::sceneDoc(root, kiln::test::triggersDoc({trigger, trigger}));
    }
    // The file name picks the reader's format through its extension, so the same bytes can be
    // tried as JSON or binary.
    kiln::Node* loadBytes(const std::string& bytes, const char* name) {
        kiln::AutoreleasePool pool("bad input");
        kiln::test::writeText(folder.file(name), bytes);
        // RENDER_NODE makes a render component become the object node itself, which covers the
        // reader's other attach path.
        kiln::Node* node = SceneReader::getInstance()->createNodeWithSceneFile(folder.file(name),
                                                                             SceneReader::AttachComponentType::RENDER_NODE);
        // Triggers pile up in the manager: dropped between loads.
        TriggerMng::getInstance()->removeAll();
        return node;
    }

    kiln::test::SpriteSceneEnv env;
    kiln::test::TempFolder folder;
};

// Extension matching ignores case and looks only at the last extension, so "scene.csb.bak" is
// refused. Names without a known extension log the "read file [...] error!" line. Known extensions
// holding garbage give null but do not log it.
TEST_F(SceneReaderBadInputTest, ExtensionsAndUnreadableFiles) {
    const std::string json = kiln::test::toJson(richScene());
    const std::string csb = kiln::test::toCsb(richScene());
    struct Case {
        const char* name;
        const std::string* bytes;
        bool loads;
        bool logs;
    };
    const std::string garbage = "not a document";
    const Case cases[] = {
        {"scene.json", &json, true, false},
        {"scene.JsOn", &json, true, false},
        {"scene.CSB", &csb, true, false},
        {"scene.csb.bak", &csb, false, true},
        {"scene", &json, false, true},
        {"scene.txt", &json, false, true},
        {"broken.json", &garbage, false, false},
        {"broken.csb", &garbage, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kiln::test::LogCapture log;
        kiln::Node* node = loadBytes(*c.bytes, c.name);
        EXPECT_EQ(node != nullptr, c.loads);
        EXPECT_EQ(log.contains(std::string("read file [") + folder.file(c.name) + "] error!"), c.logs);
    }
    // Every earlier load in this test used RENDER_NODE, yet after this failed call with the
    // default argument the reader reports EMPTY_NODE.
    EXPECT_EQ(SceneReader::getInstance()->createNodeWithSceneFile(folder.file("absent.json")), nullptr);
    EXPECT_STREQ(SceneReader::sceneReaderVersion(), "1.0.0.0");
    EXPECT_EQ(SceneReader::getInstance()->getAttachComponentType(), SceneReader::AttachComponentType::EMPTY_NODE);
}

// A null is put into the hero's component list right after "look". JSON reading stops there, so
// the sprite before it is attached and the audio and controller after it are not.
TEST_F(SceneReaderBadInputTest, NullComponentEntryStopsTheJsonComponentList) {
    Doc doc = richScene();
    // Element 0 is the hero, because the root's children are {hero, child}.
    Doc& hero = doc.member("gameobjects")->elements[0];
    hero.member("components")->elements.insert(hero.member("components")->elements.begin() + 1, Doc::null());
    kiln::test::writeText(folder.file("nulls.json"), kiln::test::toJson(doc));
    kiln::Node* scene = SceneReader::getInstance()->createNodeWithSceneFile(folder.file("nulls.json"));
    ASSERT_NE(scene, nullptr);
    kiln::Node* node = scene->getChildren().at(0);
    EXPECT_NE(node->getComponent("look"), nullptr);
    EXPECT_EQ(node->getComponent("CCComController"), nullptr);
    // CanvasSize sizes the object in JSON.
    Doc sized = richScene();
    // CanvasSize is a top-level member of the document, and it sets the root node's content size
    // to 320 by 200.
    sized.members.emplace_back("CanvasSize", Doc::object({{"_width", Doc::integer(320)}, {"_height", Doc::integer(200)}}));
    kiln::test::writeText(folder.file("sized.json"), kiln::test::toJson(sized));
    scene = SceneReader::getInstance()->createNodeWithSceneFile(folder.file("sized.json"));
    ASSERT_NE(scene, nullptr);
    EXPECT_FLOAT_EQ(scene->getContentSize().width, 320.0f);
    EXPECT_FLOAT_EQ(scene->getContentSize().height, 200.0f);
}

// Builds 5000 objects nested by text, each holding the next in its "gameobjects" array. The reader
// cuts the tree at kMaxObjectDepth and logs "nested deeper" instead of recursing through all of
// it.
TEST_F(SceneReaderBadInputTest, DeepNestingIsCutWithALogLine) {
    std::string text;
    const int depth = 5000;
    for (int i = 0; i < depth; ++i) {
        text += R"({"classname":"CCNode","gameobjects":[)";
    }
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    kiln::test::LogCapture log;
    kiln::Node* scene = loadBytes(text, "deep.json");
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(log.contains("nested deeper"));
    int levels = 0;
    // Follows the first child down from the root and counts each step, so the root itself is not
    // counted.
    for (kiln::Node* node = scene; node->getChildrenCount() > 0; node = node->getChildren().at(0)) {
        ++levels;
    }
    EXPECT_EQ(levels, SceneReader::kMaxObjectDepth);
}

// The whole binary scene must load first. Then every prefix is tried in 3-byte steps, every byte
// is inverted, and a subset of bytes gets a low-bit flip. After that, a second form written with
// the option {true} gets every third byte XORed.
TEST_F(SceneReaderBadInputTest, TruncatedAndFlippedBinaryScenesNeverReadPastTheData) {
    const std::string csb = kiln::test::toCsb(richScene());
    ASSERT_NE(loadBytes(csb, "whole.csb"), nullptr);
    for (size_t size = 0; size < csb.size(); size += 3) {
        loadBytes(csb.substr(0, size), "cut.csb");
    }
    for (size_t at = 0; at < csb.size(); ++at) {
        // Every byte inverted; a low-bit change on a sample of them.
        for (unsigned char mask : {0xffu, 0x01u}) {
            // The low-bit flip runs only at offsets divisible by four. For a 400-byte file that is
            // 400 inversions plus 100 low-bit flips.
            if (mask == 0x01u && at % 4 != 0) {
                continue;
            }
            std::string flipped = csb;
            flipped[at] = char(flipped[at] ^ mask);
            loadBytes(flipped, "flip.csb");
        }
    }
    // This form must also load whole before its bytes are changed, so a failure in the loop cannot
    // come from the form itself.
    const std::string packed = kiln::test::toCsb(richScene(), {true});
    ASSERT_NE(loadBytes(packed, "packed.csb"), nullptr);
    for (size_t at = 0; at < packed.size(); at += 3) {
        std::string flipped = packed;
        flipped[at] = char(flipped[at] ^ 0x5a);
        loadBytes(flipped, "packed-flip.csb");
    }
}

// Prefixes are tried in 2-byte steps. XOR with 0x20 swaps letter case and turns structure
// characters into others or into control bytes: '{' (0x7B) becomes '[' (0x5B), and '"' (0x22)
// becomes 0x02.
TEST_F(SceneReaderBadInputTest, TruncatedAndFlippedJsonScenesNeverCrash) {
    const std::string json = kiln::test::toJson(richScene());
    for (size_t size = 0; size < json.size(); size += 2) {
        loadBytes(json.substr(0, size), "cut.json");
    }
    for (size_t at = 0; at < json.size(); ++at) {
        std::string flipped = json;
        flipped[at] = char(flipped[at] ^ 0x20);
        loadBytes(flipped, "flip.json");
    }
}

} // namespace
} // namespace kilnstudio
