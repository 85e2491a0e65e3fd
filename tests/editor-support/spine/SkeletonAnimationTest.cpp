/*
 * Runs a SkeletonAnimation node inside a test scene and checks what scene frames do to its pose
 * and listeners. The fixture writes the skeleton JSON and an empty atlas into the test folder,
 * creates the node from them, adds it to the scene and installs node-wide listeners that append
 * one line per callback to log. Each test drives time with frame(dt) and compares log or bone
 * values; the last builds two nodes over one shared data object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "editor-support/spine/SkeletonAnimation.h"
#include "editor-support/spine/SkeletonJson.h"
#include "scene/Scene.h"

namespace spine {
namespace {

// One bone turned from 0 to 90 degrees over 1 s by "turn", held at 10 by
// "hold", and an event at 0.5 s in "turn".
const char* const kSkeleton = R"({"bones":[{"name":"root"},{"name":"arm","parent":"root","x":10}],
  "events":{"hit":{"int":4,"float":0.5,"string":"left"}},
  "animations":{
    "turn":{"bones":{"arm":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90}]}},
            "events":[{"time":0.5,"name":"hit","int":7}]},
    "hold":{"bones":{"arm":{"rotate":[{"time":0,"angle":10},{"time":1,"angle":10}]}}}}})";

class SkeletonAnimationTest : public test::SpineSceneTest {
public:
    SkeletonAnimationTest() {
        test::writeText(folder.file("skeleton.json"), kSkeleton);
        test::writeText(folder.file("empty.atlas"), "");
        node = SkeletonAnimation::createWithFile(folder.file("skeleton.json"), folder.file("empty.atlas"));
        // Creation can fail, so listeners are set only on a real node and each test first asserts
        // node is not null.
        if (node) {
            scene->addChild(node);
            // Start and end lines name the track's current entry at the moment of the callback, so
            // an end line shows the entry that is ending.
            node->setStartListener([this](int track) { log.push_back(std::to_string(track) + " start " + current(track)); });
            node->setEndListener([this](int track) { log.push_back(std::to_string(track) + " end " + current(track)); });
            node->setCompleteListener(
                [this](int track, int loops) { log.push_back(std::to_string(track) + " complete " + std::to_string(loops)); });
            node->setEventListener([this](int track, spEvent* event) {
                log.push_back(std::to_string(track) + " event " + event->data->name + " " + std::to_string(event->intValue) +
                              " " + event->stringValue);
            });
        }
        frame();
    }

    std::string current(int track) const {
        const spTrackEntry* entry = node->getCurrent(track);
        return entry ? entry->animation->name : "-";
    }
    const spBone* arm() const { return node->getSkeleton()->bones[1]; }

    SkeletonAnimation* node = nullptr;
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

TEST_F(SkeletonAnimationTest, TheSchedulerAdvancesAppliesAndPoses) {
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->setAnimation(0, "turn", false), nullptr);
    // turn goes from 0 to 90 over one second, so 0.25 s gives 22.5 and 0.75 s gives 67.5; arm's
    // worldX is its x of 10.
    frame(0.25f);
    EXPECT_NEAR(arm()->rotation, 22.5f, 1e-3);
    EXPECT_NEAR(arm()->worldRotation, 22.5f, 1e-3) << "world transforms follow in the same update";
    EXPECT_FLOAT_EQ(arm()->worldX, 10);
    frame(0.5f);
    EXPECT_NEAR(arm()->rotation, 67.5f, 1e-3);

    // With a time scale of 2 the rest of the animation takes half as long.
    node->setTimeScale(2);
    frame(0.125f);
    EXPECT_EQ(log, (Lines{"0 start turn", "0 event hit 7 left", "0 complete 1"}));
    frame(0.125f);
    EXPECT_EQ(log.back(), "0 end turn");
    EXPECT_EQ(node->getCurrent(0), nullptr);
}

TEST_F(SkeletonAnimationTest, ListenersInOrder) {
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "hold", true);
    EXPECT_EQ(log, (Lines{"0 start hold"})) << "inside setAnimation";
    // Nine frames of 0.25 s run 2.25 s of a one-second loop, so two completes fire and no end.
    for (int i = 0; i < 9; ++i) {
        frame(0.25f);
    }
    EXPECT_EQ(log, (Lines{"0 start hold", "0 complete 1", "0 complete 2"})) << "a loop completes, it does not end";

    node->setMix("hold", "turn", 0.5f);
    node->setAnimation(0, "turn", false);
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(log[3], "0 end hold") << "the old entry ends before the new one starts";
    EXPECT_EQ(log[4], "0 start turn");
    ASSERT_NE(node->getCurrent(0)->previous, nullptr) << "the mix was set through the node";

    log.clear();
    // hold is queued on track 1 with no delay; clearTracks ends track 0 before track 1.
    node->addAnimation(1, "hold", false, 0);
    node->clearTracks();
    EXPECT_EQ(log, (Lines{"0 end turn", "1 end hold"}));
}

TEST_F(SkeletonAnimationTest, UnknownAnimationsAreLoggedAndChangeNothing) {
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "hold", false);
    // Animation names match exactly, so the differently cased Hold fails too; both failures return
    // null, log a line and leave hold current.
    test::LogCapture capture;
    EXPECT_EQ(node->setAnimation(0, "nope", true), nullptr);
    EXPECT_EQ(node->addAnimation(0, "Hold", true), nullptr);
    EXPECT_TRUE(capture.contains("Spine: Animation not found: nope"));
    EXPECT_TRUE(capture.contains("Spine: Animation not found: Hold"));
    EXPECT_EQ(current(0), "hold");
}

TEST_F(SkeletonAnimationTest, ClearedTracksKeepTheLastPose) {
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "hold", true);
    frame(0.1f);
    // After the track is cleared the bone keeps the rotation of 10 that hold last applied, until
    // setToSetupPose restores the setup value of 0.
    node->clearTrack();
    frame(0.1f);
    EXPECT_NEAR(arm()->rotation, 10, 1e-3);
    node->setToSetupPose();
    EXPECT_FLOAT_EQ(arm()->rotation, 0);
}

TEST_F(SkeletonAnimationTest, EntryListenersHearTheirOwnEntry) {
    ASSERT_NE(node, nullptr);
    spTrackEntry* entry = node->setAnimation(2, "turn", false);
    Lines own;
    // Entry listeners on track 2 fire alongside the node's listeners; one set for a null entry is
    // never called.
    node->setTrackEventListener(entry, [&](int track, spEvent* event) {
        own.push_back(std::to_string(track) + " own event " + std::to_string(event->intValue));
    });
    node->setTrackCompleteListener(entry, [&](int, int loops) { own.push_back("own complete " + std::to_string(loops)); });
    node->setTrackEndListener(entry, [&](int) { own.push_back("own end"); });
    node->setTrackStartListener(nullptr, [&](int) { own.push_back("never"); });
    for (int i = 0; i < 6; ++i) {
        frame(0.25f);
    }
    EXPECT_EQ(own, (Lines{"2 own event 7", "own complete 1", "own end"}));
    EXPECT_EQ(log.back(), "2 end turn") << "the node's listeners hear the entry too";
}

TEST_F(SkeletonAnimationTest, AListenerMayRemoveTheNode) {
    ASSERT_NE(node, nullptr);
    // The event at 0.5 s fires within the 0.75 s frame, so the node leaves the scene inside its
    // own callback and the following frame still runs.
    node->setEventListener([this](int, spEvent*) {
        node->removeFromParent();
        log.push_back("removed");
    });
    node->setAnimation(0, "turn", false);
    frame(0.75f);
    frame(0.1f);
    EXPECT_EQ(log.back(), "removed");
}

TEST_F(SkeletonAnimationTest, NodesShareDataTheyDoNotOwn) {
    spSkeletonJson* json = spSkeletonJson_create(nullptr);
    spSkeletonData* data = spSkeletonJson_readSkeletonData(json, kSkeleton);
    spSkeletonJson_dispose(json);
    ASSERT_NE(data, nullptr);
    {
        // Both nodes are built over the same data but each poses its own skeleton, so after 0.5 s
        // turn gives 45 and hold gives 10.
        SkeletonAnimation* a = SkeletonAnimation::createWithData(data);
        SkeletonAnimation* b = SkeletonAnimation::createWithData(data);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        scene->addChild(a);
        scene->addChild(b);
        a->setAnimation(0, "turn", true);
        b->setAnimation(0, "hold", true);
        frame(0.5f);
        EXPECT_NEAR(a->getSkeleton()->bones[1]->rotation, 45, 1e-3);
        EXPECT_NEAR(b->getSkeleton()->bones[1]->rotation, 10, 1e-3);
        // Removing the nodes and running a frame must leave the data readable, since the test and
        // not the nodes disposes it.
        scene->removeAllChildren();
        frame();
    }
    EXPECT_STREQ(data->animations[0]->name, "turn") << "the data outlives the nodes";
    EXPECT_EQ(SkeletonAnimation::createWithData(nullptr), nullptr);
    spSkeletonData_dispose(data);
}

} // namespace
} // namespace spine
