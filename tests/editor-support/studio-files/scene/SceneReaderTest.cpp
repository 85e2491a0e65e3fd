/*
 * Runs each scene-reader test twice through the Form parameter, once on a JSON file and once on
 * the binary form of the same document. write picks the extension and the encoder from that
 * parameter. Tests build SceneObject trees, load them, and check node properties, skipping of
 * objects of other classes, component attachment in both attach modes, duplicate component names,
 * the per-entry callback, tag lookup, short binary records, audio and armatures. Where the two
 * encodings behave differently, the expected values branch on binary(). TearDown destroys the
 * reader singleton after each test.
 */
#include "editor-support/studio-files/scene/SceneReader.h"

#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "SceneTestSupport.h"
#include "audio/SimpleAudioEngine.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/support/ArmatureFixtures.h"
#include "editor-support/studio-files/scene/ComAttribute.h"
#include "editor-support/studio-files/scene/ComAudio.h"
#include "editor-support/studio-files/scene/ComController.h"
#include "editor-support/studio-files/scene/ComRender.h"
#include "editor-support/studio-files/scene/TriggerMng.h"
#include "core/AutoreleasePool.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace kilnstudio {
namespace {

using kiln::Node;
using kiln::test::Doc;
using kiln::test::SceneComponent;
using kiln::test::SceneFile;
using kiln::test::SceneObject;

enum class Form { Json, Binary };

class SceneReaderTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        kiln::test::writePng(folder.file("hero.png"), 4, 4);
        kiln::test::writeText(folder.file("stats.json"), R"({"hp": 12})");
    }
    void TearDown() override { SceneReader::destroyInstance(); }

    // With the default stem, every load in a test rewrites the same file, so a later load replaces
    // an earlier one on disk.
    std::string write(const Doc& doc, const std::string& stem = "scene") {
        const bool binary = GetParam() == Form::Binary;
        const std::string path = folder.file(stem + (binary ? ".csb" : ".json"));
        kiln::test::writeText(path, binary ? kiln::test::toCsb(doc) : kiln::test::toJson(doc));
        return path;
    }
    // EMPTY_NODE is the default here: each object stays a plain node and its render component
    // wraps the sprite.
    Node* load(const Doc& doc, SceneReader::AttachComponentType attach = SceneReader::AttachComponentType::EMPTY_NODE) {
        return SceneReader::getInstance()->createNodeWithSceneFile(write(doc), attach);
    }
    bool binary() const { return GetParam() == Form::Binary; }

    // With an empty name the entry is written without a name, at position 2.
    SceneComponent sprite(const std::string& name = "") {
        SceneComponent c{"CCSprite", {}, SceneFile{folder.file("hero.png"), "", 0}, {}, {}};
        if (!name.empty()) {
            c.name = name;
        }
        return c;
    }
    SceneComponent attribute() {
        return SceneComponent{"CCComAttribute", std::string("stats"), SceneFile{folder.file("stats.json"), "", 0}, {}, {}};
    }
    static SceneComponent controller() { return SceneComponent{"CCComController", std::string("brain"), {}, {}, {}}; }

    kiln::test::SpriteSceneEnv env;
    kiln::test::TempFolder folder;
};

// A free helper, so tests can nest objects in one expression: a list of properties plus any child
// objects.
SceneObject object(std::vector<std::pair<std::string, Doc>> properties, std::vector<SceneObject> children = {}) {
    SceneObject o;
    o.properties = std::move(properties);
    o.children = std::move(children);
    return o;
}

TEST_P(SceneReaderTest, BuildsTheTreeWithEveryProperty) {
    // The root takes name and tag from its own properties. Its first child sets all nine node
    // properties and has one tagged grandchild.
    SceneObject root = object({{"name", Doc::str("root")}, {"objecttag", Doc::integer(1)}});
    root.children.push_back(object({{"x", Doc::num(12.5)},
                                    {"y", Doc::num(-4)},
                                    {"visible", Doc::integer(0)},
                                    {"objecttag", Doc::integer(7)},
                                    {"zorder", Doc::integer(3)},
                                    {"scalex", Doc::num(2)},
                                    {"scaley", Doc::num(0.5)},
                                    {"rotation", Doc::num(45)},
                                    {"name", Doc::str("hero")}},
                                   {object({{"objecttag", Doc::integer(8)}})}));
    root.children.push_back(object({{"objecttag", Doc::integer(9)}}));
    Node* scene = load(kiln::test::sceneDoc(root));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getName(), "root");
    EXPECT_EQ(scene->getTag(), 1);
    ASSERT_EQ(scene->getChildrenCount(), 2);
    Node* hero = scene->getChildren().at(0);
    EXPECT_FLOAT_EQ(hero->getPositionX(), 12.5f);
    EXPECT_FLOAT_EQ(hero->getPositionY(), -4.0f);
    EXPECT_FALSE(hero->isVisible());
    EXPECT_EQ(hero->getTag(), 7);
    EXPECT_EQ(hero->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(hero->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(hero->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(hero->getRotation(), 45.0f);
    EXPECT_EQ(hero->getName(), "hero");
    ASSERT_EQ(hero->getChildrenCount(), 1);
    EXPECT_EQ(hero->getChildren().at(0)->getTag(), 8);

    // Properties left out: JSON gives the document defaults, the binary form
    // keeps the node's own.
    Node* plain = scene->getChildren().at(1);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_EQ(plain->getName(), "");
    EXPECT_FLOAT_EQ(plain->getScaleX(), 1.0f);
    Node* grandchild = hero->getChildren().at(0);
    EXPECT_TRUE(grandchild->isVisible());

    // A missing tag: -1 from JSON, the node's own default from binary.
    SceneObject untagged = object({});
    untagged.children.push_back(object({}));
    Node* second = load(kiln::test::sceneDoc(untagged));
    ASSERT_NE(second, nullptr);
    // Node::create() supplies the node's built-in default tag for the binary case to compare
    // against.
    EXPECT_EQ(second->getChildren().at(0)->getTag(), binary() ? Node::create()->getTag() : -1);
}

// An object whose class name is CCSprite is skipped along with its tag-3 child. Only the CCNode
// sibling with tag 4 remains.
TEST_P(SceneReaderTest, ObjectsOfAnotherClassAreLeftOutWithTheirSubtree) {
    SceneObject root = object({});
    SceneObject other = object({{"objecttag", Doc::integer(2)}}, {object({{"objecttag", Doc::integer(3)}})});
    other.className = "CCSprite";
    root.children.push_back(other);
    root.children.push_back(object({{"objecttag", Doc::integer(4)}}));
    Node* scene = load(kiln::test::sceneDoc(root));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0)->getTag(), 4);
}

TEST_P(SceneReaderTest, ComponentsAttachToTheirObjects) {
    SceneObject root = object({});
    SceneObject hero = object({{"objecttag", Doc::integer(5)}});
    hero.components = {sprite("look"), attribute(), controller()};
    root.children.push_back(hero);
    Node* scene = load(kiln::test::sceneDoc(root));
    ASSERT_NE(scene, nullptr);
    Node* node = scene->getChildren().at(0);
    // The attribute component is found by its entry name "stats" and reads hp = 12 from
    // stats.json.
    auto* stats = dynamic_cast<ComAttribute*>(node->getComponent("stats"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->getInt("hp", 0), 12);
    // Controllers read nothing from their entry: they keep their own name.
    EXPECT_NE(dynamic_cast<ComController*>(node->getComponent("CCComController")), nullptr);
    // Attach type 0: a plain node holding the render component, whose sprite
    // became its child when it was attached.
    auto* look = dynamic_cast<ComRender*>(node->getComponent("look"));
    ASSERT_NE(look, nullptr);
    ASSERT_NE(dynamic_cast<kiln::Sprite*>(look->getNode()), nullptr);
    EXPECT_EQ(look->getNode()->getParent(), node);
    // In this mode the object node itself is not a sprite.
    EXPECT_EQ(dynamic_cast<kiln::Sprite*>(node), nullptr);
}

// In RENDER_NODE mode the hero's node is the sprite, carrying the hero's tag and position. Its
// other components, such as the attribute, are still attached by name, but the render component
// "look" is not.
TEST_P(SceneReaderTest, RenderNodeAttachMakesTheSpriteTheObject) {
    SceneObject root = object({});
    root.components = {sprite("rootLook")};
    SceneObject hero = object({{"objecttag", Doc::integer(5)}, {"x", Doc::num(30)}});
    hero.components = {sprite("look"), attribute()};
    root.children.push_back(hero);
    Node* scene = load(kiln::test::sceneDoc(root), SceneReader::AttachComponentType::RENDER_NODE);
    ASSERT_NE(scene, nullptr);
    // The root still gets a node, and it holds exactly the one hero object.
    ASSERT_EQ(scene->getChildrenCount(), 1);
    auto* node = dynamic_cast<kiln::Sprite*>(scene->getChildren().at(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTag(), 5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_EQ(node->getComponent("look"), nullptr);
    EXPECT_NE(node->getComponent("stats"), nullptr);
    // The root's render component is never attached.
    EXPECT_EQ(scene->getComponent("rootLook"), nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1u + 1u);  // its parent and the pending autorelease
}

// The second entry also has the name "stats" but points to other.json (hp 99). Reading 12 shows
// that the first entry was kept and the second was dropped.
TEST_P(SceneReaderTest, OfTwoComponentsWithOneNameOnlyTheFirstIsAttached) {
    SceneObject root = object({});
    SceneObject hero = object({});
    SceneComponent first = attribute();
    SceneComponent second = attribute();
    kiln::test::writeText(folder.file("other.json"), R"({"hp": 99})");
    second.file->path = folder.file("other.json");
    hero.components = {first, second};
    root.children.push_back(hero);
    Node* scene = load(kiln::test::sceneDoc(root));
    ASSERT_NE(scene, nullptr);
    auto* stats = dynamic_cast<ComAttribute*>(scene->getChildren().at(0)->getComponent("stats"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->getInt("hp", 0), 12);
}

// setTarget's callback runs once per component entry, in order: the attribute object, then null
// for the sprite whose hero.jpg does not exist, then null for the unknown class.
TEST_P(SceneReaderTest, TheCallbackSeesEveryEntryIncludingFailedOnes) {
    SceneObject root = object({});
    SceneObject hero = object({});
    SceneComponent broken{"CCSprite", std::string("broken"), SceneFile{folder.file("hero.jpg"), "", 0}, {}, {}};
    SceneComponent unknown{"CCUnknown", std::string("unknown"), {}, {}, {}};
    hero.components = {attribute(), broken, unknown};
    root.children.push_back(hero);
    std::vector<kiln::Ref*> seen;
    int withRecord = 0;
    SceneReader::getInstance()->setTarget([&](kiln::Ref* component, void* record) {
        seen.push_back(component);
        // Counts the calls that received a non-null record pointer.
        withRecord += record != nullptr;
    });
    ASSERT_NE(load(kiln::test::sceneDoc(root)), nullptr);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(dynamic_cast<ComAttribute*>(seen[0]), nullptr);
    EXPECT_EQ(seen[1], nullptr);
    EXPECT_EQ(seen[2], nullptr);
    // Binary loads hand over the entry's record; JSON loads pass none.
    EXPECT_EQ(withRecord, binary() ? 3 : 0);
}

// The reader remembers the last scene it built and searches it. Before any load, the lookup finds
// nothing.
TEST_P(SceneReaderTest, GetNodeByTagSearchesDepthFirstAndForgetsAFreedTree) {
    SceneObject root = object({{"objecttag", Doc::integer(1)}});
    root.children.push_back(object({{"objecttag", Doc::integer(2)}}, {object({{"objecttag", Doc::integer(3)}})}));
    root.children.push_back(object({{"objecttag", Doc::integer(3)}, {"name", Doc::str("second")}}));
    SceneReader* reader = SceneReader::getInstance();
    EXPECT_EQ(reader->getNodeByTag(1), nullptr);
    {
        // The retain keeps the scene alive through this block; the release and the end of the pool
        // let it go.
        kiln::AutoreleasePool pool("scene test");
        Node* scene = load(kiln::test::sceneDoc(root));
        ASSERT_NE(scene, nullptr);
        scene->retain();
        EXPECT_EQ(reader->getNodeByTag(1), scene);
        Node* found = reader->getNodeByTag(3);
        ASSERT_NE(found, nullptr);
        // The tag-3 grandchild under tag 2 is found ahead of the second top-level child, which
        // also has tag 3.
        EXPECT_EQ(found->getParent()->getTag(), 2);  // the first child's subtree first
        EXPECT_EQ(reader->getNodeByTag(42), nullptr);
        scene->release();
    }
    // The caller let the tree go: the search finds nothing instead of reading it.
    EXPECT_EQ(reader->getNodeByTag(1), nullptr);
    EXPECT_EQ(reader->getNodeByTag(3), nullptr);

    // A failed load leaves no scene either.
    Node* scene = load(kiln::test::sceneDoc(root));
    ASSERT_NE(scene, nullptr);
    // The missing file uses the extension of the current form, so the failure happens at the file
    // read and not at the extension check.
    EXPECT_EQ(reader->createNodeWithSceneFile(folder.file(binary() ? "missing.csb" : "missing.json")), nullptr);
    EXPECT_EQ(reader->getNodeByTag(1), nullptr);
}

// Builds documents by hand: a root with only its type and class name, a component entry with only
// a class name, and an attribute entry whose file data is cut to one member. The cut attribute is
// not attached, but the object keeps its tag and its short child.
TEST_P(SceneReaderTest, BinaryObjectsWithTooFewChildrenAreReadSafely) {
    // Objects and entries cut short of their fixed positions.
    Doc root = Doc::object({{"__type", Doc::str("SceneData")}, {"classname", Doc::str("CCNode")}});
    Doc shortChild = Doc::object({{"__type", Doc::str("GameObject")}, {"classname", Doc::str("CCNode")}});
    Doc shortComponent = Doc::object({{"__type", Doc::str("C")}, {"classname", Doc::str("CCSprite")}});
    Doc shortFile = kiln::test::componentDoc(attribute());
    // Keeps only the first member of the file data and drops the rest.
    shortFile.member("fileData")->members.resize(1);
    SceneObject full = object({});
    full.children.push_back(object({{"objecttag", Doc::integer(6)}}));
    Doc withShortParts = kiln::test::sceneDoc(full);
    Doc& child = withShortParts.member("gameobjects")->elements[0];
    child.member("components")->elements = {shortComponent, shortFile};
    child.member("gameobjects")->elements = {shortChild};

    EXPECT_NE(load(root), nullptr);
    Node* scene = load(withShortParts);
    ASSERT_NE(scene, nullptr);
    Node* node = scene->getChildren().at(0);
    EXPECT_EQ(node->getTag(), 6);
    EXPECT_EQ(node->getComponent("stats"), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 1);
}

TEST_P(SceneReaderTest, AudioEntriesStartMusicOrPreloadEffects) {
    // The music file is two seconds long and the effect half a second. end() first resets the
    // audio engine so that the playing state reflects only this test.
    kiln::test::writeToneWav(folder.file("music.wav"), 2.0);
    kiln::test::writeToneWav(folder.file("hit.wav"), 0.5);
    KilnAudio::SimpleAudioEngine::end();
    SceneObject root = object({});
    SceneObject hero = object({});
    hero.components = {
        SceneComponent{"CCBackgroundAudio", std::string("music"), SceneFile{folder.file("music.wav"), "", 0}, 1, {}},
        SceneComponent{"CCComAudio", std::string("hit"), SceneFile{folder.file("hit.wav"), "", 0}, 1, {}},
        // No file: a JSON entry fails, a binary one gives a silent component.
        SceneComponent{"CCComAudio", std::string("silent"), SceneFile{"", "", 0}, {}, {}},
    };
    root.children.push_back(hero);
    // The CCBackgroundAudio entry with loop 1 starts background music while the scene is read. The
    // CCComAudio entry only preloads its file.
    Node* scene = load(kiln::test::sceneDoc(root));
    ASSERT_NE(scene, nullptr);
    Node* node = scene->getChildren().at(0);
    auto* music = dynamic_cast<ComAudio*>(node->getComponent("music"));
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isLoop());
    EXPECT_TRUE(KilnAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    auto* hit = dynamic_cast<ComAudio*>(node->getComponent("hit"));
    ASSERT_NE(hit, nullptr);
    EXPECT_FALSE(hit->isLoop());  // an effect entry keeps no loop flag
    EXPECT_EQ(node->getComponent("silent") != nullptr, binary());
    // Taking the effect component off leaves the music playing.
    EXPECT_TRUE(node->removeComponent("hit"));
    EXPECT_TRUE(KilnAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    // Removing the background-music component is what stops the music.
    EXPECT_TRUE(node->removeComponent("music"));
    EXPECT_FALSE(KilnAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    KilnAudio::SimpleAudioEngine::end();
}

TEST_P(SceneReaderTest, ArmatureObjectsPlayTheirSelectedAction) {
    // The registry is reset before and after the test, so armature data loaded here does not reach
    // other tests.
    kiln::test::resetArmatureRegistry();
    kiln::test::writeText(folder.file("hero.ExportJson"), kiln::test::armatureJson(kiln::test::heroArmature()));
    SceneObject root = object({});
    SceneObject hero = object({{"objecttag", Doc::integer(3)}});
    // The fifth field, "walk", is the selected action that the armature starts playing once it is
    // loaded.
    hero.components = {SceneComponent{"CCArmature", std::string("body"),
                                      SceneFile{folder.file("hero.ExportJson"), "", 0}, {}, std::string("walk")}};
    root.children.push_back(hero);
    // RENDER_NODE makes the armature itself the object node, so the cast on the child node
    // succeeds and the node carries the hero's tag.
    Node* scene = load(kiln::test::sceneDoc(root), SceneReader::AttachComponentType::RENDER_NODE);
    ASSERT_NE(scene, nullptr);
    auto* armature = dynamic_cast<Armature*>(scene->getChildren().at(0));
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getTag(), 3);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");
    kiln::test::resetArmatureRegistry();
}

// The name generator gives the suffixes "Json" and "Binary" to the test names.
INSTANTIATE_TEST_SUITE_P(Forms, SceneReaderTest, ::testing::Values(Form::Json, Form::Binary),
                         [](const auto& info) { return info.param == Form::Json ? "Json" : "Binary"; });

} // namespace
} // namespace kilnstudio
