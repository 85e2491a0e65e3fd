// Binary node files with the real node readers: sprite sheets, particles,
// tile maps, audio entries, and nested project nodes that play their own
// timelines, with the guard against documents that include themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeReaderOptions_generated.h"
#include "editor-support/studio-files/node/CSLoader.h"
#include "editor-support/studio-files/node/FlatBuffersSerialize.h"
#include "editor-support/studio-files/scene/ComAudio.h"
#include "editor-support/studio-files/support/CsdWriter.h"
#include "editor-support/studio-files/support/NodeFileFixtures.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "particles/ParticleSystemQuad.h"
#include "scene/ActionManager.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/Text.h"

namespace kiln {
namespace {

namespace fb = test::nodebin;
using Tree = flatbuffers::Offset<flatbuffers::NodeTree>;

// Fixture for binary node documents. Every helper builds into the one shared builder, and write()
// finishes a document, saves it under the temporary folder and clears the builder for the next
// one. The loader instance is destroyed before and after each test, so each test starts with a
// fresh loader.
class CSLoaderNodeKindsTest : public ::testing::Test {
protected:
    void SetUp() override { CSLoader::destroyInstance(); }
    void TearDown() override { CSLoader::destroyInstance(); }

    // Builds a resource entry from a path, a sheet path and a type. The defaults, no sheet and
    // type 0, give a plain file; the sprite in the first test passes type 1 with a sheet to name a
    // frame on that sheet. Like every helper here, it must run before the table that holds its
    // offset is started, because a FlatBuffers builder cannot build tables inside one another.
    flatbuffers::Offset<flatbuffers::ResourceData> resource(const std::string& path, const std::string& plist = "",
                                                            int type = 0) {
        return flatbuffers::CreateResourceData(fbb, fbb.CreateString(path), fbb.CreateString(plist), type);
    }
    // Builds a bare "Node" whose widget options carry the tag and the action tag a timeline can
    // target. The children must be offsets already built in this builder.
    Tree plain(int tag, const std::vector<Tree>& children = {}, int actionTag = 0) {
        fb::Props props;
        props.tag = tag;
        props.actionTag = actionTag;
        return fb::node(fbb, "Node", fb::widgetOptions(fbb, props).Union(), children);
    }
    // `create` is a generated options constructor such as CreateSpriteOptions, called with the
    // builder, the common widget options and the file. The common options are built first so their
    // offset exists before the kind's own table starts.
    template <class Create>
    Tree withFile(const std::string& kind, int tag, flatbuffers::Offset<flatbuffers::ResourceData> file, Create create) {
        fb::Props props;
        props.tag = tag;
        const auto common = fb::widgetOptions(fbb, props);
        return fb::node(fbb, kind, create(fbb, common, file).Union());
    }
    // The position (7, 8) is set so the tests can see that the project node's own properties end
    // up on the root of the document it loads.
    Tree project(int tag, const std::string& fileName) {
        fb::Props props;
        props.tag = tag;
        props.position = Vec2(7, 8);
        const auto common = fb::widgetOptions(fbb, props);
        return fb::node(fbb, "ProjectNode",
                        flatbuffers::CreateProjectNodeOptions(fbb, common, fbb.CreateString(fileName)).Union());
    }
    // An action moving the nodes of `actionTag` from x 0 to x 10 over 10 frames.
    flatbuffers::Offset<flatbuffers::NodeAction> walk(int actionTag) {
        // Both point frames are tweened, at frame indices 0 and 10, so between them the target's x
        // runs from 0 towards 10.
        const flatbuffers::Position from(0, 0);
        const flatbuffers::Position to(10, 0);
        const std::vector<flatbuffers::Offset<flatbuffers::Frame>> frames = {
            flatbuffers::CreateFrame(fbb, 0, 0, 0, 0, 0, flatbuffers::CreateTimeLinePointFrame(fbb, 0, true, &from)),
            flatbuffers::CreateFrame(fbb, 0, 0, 0, 0, 0, flatbuffers::CreateTimeLinePointFrame(fbb, 10, true, &to)),
        };
        const std::vector<flatbuffers::Offset<flatbuffers::TimeLine>> timelines = {
            flatbuffers::CreateTimeLine(fbb, fbb.CreateString("PositionFrame"), actionTag, fbb.CreateVector(frames))};
        return flatbuffers::CreateNodeAction(fbb, 10, 1, fbb.CreateVector(timelines));
    }
    // Returns the full path of the written file. `textures` lists the sheets the document names,
    // which the loader adds to the frame cache before it builds nodes. Clearing the builder
    // afterwards drops every offset made so far, so no offset may be used across two write()
    // calls.
    std::string write(const std::string& name, Tree tree, flatbuffers::Offset<flatbuffers::NodeAction> action = 0,
                      const std::vector<std::string>& textures = {}) {
        fb::writeBytes(folder.file(name), fb::document(fbb, tree, action, textures));
        fbb.Clear();
        return folder.file(name);
    }

    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
    // Shared by all helpers; its offsets stay valid only until the next write().
    flatbuffers::FlatBufferBuilder fbb;
};

// Six nodes go under the root and five are expected back, because the map at tag 4 names a file
// that is never written.
TEST_F(CSLoaderNodeKindsTest, SpritesParticlesMapsAndAudioEntriesLoad) {
    const std::string sheet = test::writeSpriteSheet(folder, "sheet", {"hero.png", "enemy.png"});
    const std::string particles = test::writeParticleList(folder, "fire.plist", 30);
    test::writeText(folder.file("map.tmx"), test::tileMapXml(folder));
    // Type 1 with the sheet as plist makes the sprite take the "enemy.png" frame of that sheet.
    // That is why its texture rectangle must equal the cached frame's rectangle checked below.
    const auto sprite = withFile("Sprite", 1, resource("enemy.png", sheet, 1), &flatbuffers::CreateSpriteOptions);
    const auto fire = withFile("Particle", 2, resource(particles), &flatbuffers::CreateParticleSystemOptions);
    const auto map = withFile("GameMap", 3, resource(folder.file("map.tmx")), &flatbuffers::CreateGameMapOptions);
    const auto missingMap = withFile("GameMap", 4, resource(folder.file("none.tmx")), &flatbuffers::CreateGameMapOptions);
    fb::Props audioProps;
    audioProps.tag = 5;
    const auto audioCommon = fb::widgetOptions(fbb, audioProps);
    const auto audioFile = resource(folder.file("hit.wav"));
    // The options name the component "sfx", which getComponent looks up below, and a loop flag
    // that must come back from isLoop(). hit.wav is never written, yet the component is still
    // expected.
    const auto audio = fb::node(
        fbb, "SimpleAudio",
        flatbuffers::CreateComAudioOptions(fbb, audioCommon, fbb.CreateString("sfx"), true, true, 50, audioFile).Union());
    // The sheet is passed as a listed texture so it is already in the frame cache when the sprite
    // at tag 1 is built.
    const std::string path =
        write("kinds.csb", plain(0, {sprite, fire, map, missingMap, audio, plain(6)}), 0, {sheet});

    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    // The sheet was added before the nodes were built.
    SpriteFrame* enemy = SpriteFrameCache::getInstance()->getSpriteFrameByName("enemy.png");
    ASSERT_NE(enemy, nullptr);
    auto* fromSheet = dynamic_cast<Sprite*>(root->getChildByTag(1));
    ASSERT_NE(fromSheet, nullptr);
    EXPECT_EQ(fromSheet->getTextureRect(), enemy->getRect());
    auto* emitter = dynamic_cast<ParticleSystemQuad*>(root->getChildByTag(2));
    ASSERT_NE(emitter, nullptr);
    auto* tiles = dynamic_cast<TMXTiledMap*>(root->getChildByTag(3));
    ASSERT_NE(tiles, nullptr);
    // A 2 by 2 map size shows that the TMX file itself was read and parsed.
    EXPECT_EQ(tiles->getMapSize(), Size(2, 2));
    // The map whose file is missing gives no node; its siblings still load.
    EXPECT_EQ(root->getChildByTag(4), nullptr);
    // The audio entry is a plain node carrying its audio component.
    ASSERT_EQ(root->getChildrenCount(), 5);
    Node* audioNode = root->getChildByTag(5);
    ASSERT_NE(audioNode, nullptr);
    auto* component = dynamic_cast<kilnstudio::ComAudio*>(audioNode->getComponent("sfx"));
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->isLoop());
    // A plain node with no file still loads after the failed map and the audio entry.
    EXPECT_NE(root->getChildByTag(6), nullptr);
}

// The XML converter makes the document (false selects the non-simulator form), the bytes are
// saved, and the node loader reads them back. This tests the two halves together.
TEST_F(CSLoaderNodeKindsTest, ContainerAndTextWidgetsLoadFromAConvertedDocument) {
    using kilnstudio::test::Xml;
    auto object = [](const std::string& ctype, const std::string& name, int tag) {
        return kilnstudio::test::object(ctype, name).attr("Tag", std::to_string(tag));
    };
    Xml root("ObjectData");
    Xml panel = object("PanelObjectData", "panel", 1);
    withChildren(panel, {object("TextObjectData", "title", 2).attr("LabelText", "Hello")});
    Xml list = object("ListViewObjectData", "list", 3);
    // Of the list's two children only the button is a widget; the sprite is not kept as an item.
    withChildren(list, {object("ButtonObjectData", "ok", 4), object("SpriteObjectData", "dropped", 5)});
    withChildren(root, {panel, list});
    auto converted = kilnstudio::FlatBuffersSerialize::getInstance()->createFlatBuffersWithXMLContent(
        kilnstudio::test::csdDocument(root), false);
    ASSERT_TRUE(converted);
    // Copies the finished bytes out of the builder before the builder goes out of scope.
    fb::writeBytes(folder.file("widgets.csb"), std::vector<uint8_t>(converted->GetBufferPointer(),
                                                                     converted->GetBufferPointer() + converted->GetSize()));

    Node* loaded = CSLoader::createNode(folder.file("widgets.csb"));
    ASSERT_NE(loaded, nullptr);
    auto* layout = dynamic_cast<ui::Layout*>(loaded->getChildByTag(1));
    ASSERT_NE(layout, nullptr);
    auto* title = dynamic_cast<ui::Text*>(layout->getChildByTag(2));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Hello");
    // A list view keeps only widgets as its items.
    auto* items = dynamic_cast<ui::ListView*>(loaded->getChildByTag(3));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->getItems().size(), 1u);
    EXPECT_NE(dynamic_cast<ui::Button*>(items->getItem(0)), nullptr);
}

TEST_F(CSLoaderNodeKindsTest, ProjectNodesLoadTheirDocumentAndPlayItsTimeline) {
    // The nested document: a root with a child the walk animates.
    const std::string inner = write("inner.csb", plain(20, {plain(21, {}, 9)}), walk(9));
    // Tag 3 points at none.csb, which is never written, so it is dropped from the tree.
    const std::string outer = write("outer.csb", plain(1, {project(2, inner), project(3, folder.file("none.csb"))}));

    Node* root = CSLoader::createNode(outer);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);  // the project node without a file is left out
    Node* nested = root->getChildByTag(2);
    ASSERT_NE(nested, nullptr);
    // The project node's own properties apply to the nested root.
    EXPECT_EQ(nested->getPosition(), Vec2(7, 8));
    Node* walker = nested->getChildByTag(21);
    ASSERT_NE(walker, nullptr);
    ActionManager* actions = nested->getActionManager();
    // The one running action is the inner document's timeline, attached to the project node.
    ASSERT_EQ(actions->getNumberOfRunningActionsInTarget(nested), 1);
    // It plays from frame 0 (the tree is on no running scene, so its actions
    // start paused): step five frames of 1/60 s.
    actions->resumeTarget(nested);
    // Five updates of 1/60 s put the timeline partway through its 10 frames, so x must lie
    // strictly between the two key positions, 0 and 10.
    for (int i = 0; i < 5; ++i) {
        actions->update(1.0f / 60);
    }
    EXPECT_GT(walker->getPositionX(), 0);
    EXPECT_LT(walker->getPositionX(), 10);
    // Its copy is its own: the cache hands out a fresh one.
    auto* copy = CSLoader::createTimeline(inner);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isPlaying());
}

TEST_F(CSLoaderNodeKindsTest, DocumentsThatIncludeThemselvesStop) {
    // a includes itself; b and c include each other.
    const std::string self = folder.file("self.csb");
    // Tag 2 names the very file being written. Tag 3 is an ordinary sibling that must survive the
    // refusal.
    write("self.csb", plain(1, {project(2, self), plain(3)}));
    const std::string b = folder.file("b.csb");
    const std::string c = folder.file("c.csb");
    // The paths are made before either file is written, since each file names the other.
    write("b.csb", plain(10, {project(11, c)}));
    write("c.csb", plain(20, {project(21, b)}));

    test::LogCapture logs;
    Node* root = CSLoader::createNode(self);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByTag(2), nullptr);
    EXPECT_NE(root->getChildByTag(3), nullptr);
    EXPECT_TRUE(logs.contains("includes itself"));

    Node* cycle = CSLoader::createNode(b);
    ASSERT_NE(cycle, nullptr);
    // While b loads, tag 11 brings in c, but c's tag 21 points back at b, which is still loading,
    // so the guard leaves it out.
    Node* nestedC = cycle->getChildByTag(11);
    ASSERT_NE(nestedC, nullptr);
    EXPECT_EQ(nestedC->getChildByTag(21), nullptr);
    // The guard resets: the same file loads again.
    EXPECT_NE(CSLoader::createNode(b), nullptr);
}

} // namespace
} // namespace kiln
