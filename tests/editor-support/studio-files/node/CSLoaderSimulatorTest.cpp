// The simulator path of the node loader: editor XML files converted in memory
// and walked, nested editor documents with their own timelines, and the
// guard against documents that include themselves.
#include <gtest/gtest.h>

#include <string>

#include "editor-support/studio-files/node/CSLoader.h"
#include "editor-support/studio-files/node/FlatBuffersSerialize.h"
#include "editor-support/studio-files/support/CsdWriter.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

using kilnstudio::test::Xml;

// TearDown also destroys the converter's instance, because the simulator path converts each editor
// file through it. Each test therefore starts with a fresh converter as well as a fresh loader.
class CSLoaderSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override { CSLoader::destroyInstance(); }
    void TearDown() override {
        CSLoader::destroyInstance();
        kilnstudio::FlatBuffersSerialize::destroyInstance();
    }

    // The node's name is "n" plus the tag. The ActionTag attribute is written only when it is
    // nonzero, so 0 means the attribute is absent.
    static Xml tagged(const std::string& ctype, int tag, int actionTag = 0) {
        Xml element = kilnstudio::test::object(ctype, "n" + std::to_string(tag));
        element.attr("Tag", std::to_string(tag));
        if (actionTag != 0) {
            element.attr("ActionTag", std::to_string(actionTag));
        }
        return element;
    }
    // The path goes in a "Normal" file entry, the form a project node reads its nested document
    // from.
    static Xml project(int tag, const std::string& path) {
        Xml element = tagged("ProjectNodeObjectData", tag);
        element.child(kilnstudio::test::fileData("Normal", path));
        return element;
    }
    // With no animation, the document gets no Animation element.
    std::string write(const std::string& name, Xml root, const Xml* animation = nullptr) {
        test::writeText(folder.file(name), kilnstudio::test::csdDocument(root, animation));
        return folder.file(name);
    }

    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
};

TEST_F(CSLoaderSimulatorTest, EditorFilesLoadWithNestedDocumentsPlayingTheirTimelines) {
    Xml animation("Animation");
    animation.attr("Duration", "10").attr("Speed", "1");
    // The timeline targets action tag 9 with point frames at 0 and 10. Only frame 0 is marked as
    // tweened, and the test expects x to move between the two.
    animation.child(Xml("Timeline").attr("ActionTag", "9").attr("FrameType", "PositionFrame")
                        .child(Xml("PointFrame").attr("FrameIndex", "0").attr("X", "0").attr("Tween", "True"))
                        .child(Xml("PointFrame").attr("FrameIndex", "10").attr("X", "10")));
    Xml inner = Xml("ObjectData").attr("Tag", "20");
    kilnstudio::test::withChildren(inner, {tagged("", 21, 9)});
    const std::string innerPath = write("inner.csd", inner, &animation);
    Xml outer = Xml("ObjectData").attr("Tag", "1");
    // Three children: the inner document, a missing file and a plain node. The missing one is
    // dropped, leaving two.
    kilnstudio::test::withChildren(outer, {project(2, innerPath), project(3, folder.file("none.csd")), tagged("", 4)});
    const std::string outerPath = write("outer.csd", outer);

    // Converts outer.csd in memory and builds it, and converts inner.csd the same way when it
    // reaches tag 2.
    Node* root = CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(outerPath);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTag(), 1);
    ASSERT_EQ(root->getChildrenCount(), 2);
    Node* nested = root->getChildByTag(2);
    ASSERT_NE(nested, nullptr);
    Node* walker = nested->getChildByTag(21);
    ASSERT_NE(walker, nullptr);
    ActionManager* actions = nested->getActionManager();
    ASSERT_EQ(actions->getNumberOfRunningActionsInTarget(nested), 1);
    actions->resumeTarget(nested);
    for (int i = 0; i < 5; ++i) {
        actions->update(1.0f / 60);
    }
    EXPECT_GT(walker->getPositionX(), 0);
    EXPECT_NE(root->getChildByTag(4), nullptr);
    // The converter holds no buffer once the load is over, and the
    // simulator's actions are not cached under any name.
    EXPECT_EQ(kilnstudio::FlatBuffersSerialize::getInstance()->heldBuilderCount(), 0u);
    EXPECT_EQ(kilnstudio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithFlatBuffersFile(innerPath),
              nullptr);
}

TEST_F(CSLoaderSimulatorTest, EditorFilesThatIncludeThemselvesStop) {
    const std::string self = folder.file("self.csd");
    Xml root = Xml("ObjectData").attr("Tag", "1");
    kilnstudio::test::withChildren(root, {project(2, self), tagged("", 3)});
    write("self.csd", root);
    test::LogCapture logs;
    Node* loaded = CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(self);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getChildByTag(2), nullptr);
    EXPECT_NE(loaded->getChildByTag(3), nullptr);
    EXPECT_TRUE(logs.contains("includes itself"));

    // First a truncated XML file that cannot parse, then a file that does not exist. Both give
    // null, and at least one of them logs the missing-file line.
    test::writeText(folder.file("broken.csd"), "<GameFile><Content>");
    EXPECT_EQ(CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(folder.file("broken.csd")), nullptr);
    EXPECT_EQ(CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(folder.file("absent.csd")), nullptr);
    EXPECT_TRUE(logs.contains("cannot find the editor file"));
}

} // namespace
} // namespace kiln
