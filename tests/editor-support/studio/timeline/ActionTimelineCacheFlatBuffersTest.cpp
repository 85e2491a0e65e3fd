// The binary side of the timeline action cache: the `action` table of binary
// node documents written here with the schema's builders.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CSParseBinary_generated.h"
#include "editor-support/studio/support/TimelineFixtures.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

using namespace kilnstudio::timeline;
using FrameOffset = flatbuffers::Offset<flatbuffers::Frame>;
using TimeLineOffset = flatbuffers::Offset<flatbuffers::TimeLine>;

// Each test builds documents with one shared FlatBufferBuilder and writes them into the temp
// folder before loading them through the singleton cache.
class ActionTimelineCacheFlatBuffersTest : public test::TimelineTest {
protected:
    // Destroying the singleton before and after each test keeps cached actions from crossing
    // tests; TearDown also clears any simulator source a test installed.
    void SetUp() override { ActionTimelineCache::destroyInstance(); }
    void TearDown() override {
        ActionTimelineCache::destroyInstance();
        ActionTimelineCache::setSimulatorSource(nullptr);
    }

    // Fetched on every use instead of being stored, because SetUp and TearDown destroy the
    // instance.
    ActionTimelineCache* cache() { return ActionTimelineCache::getInstance(); }

    TimeLineOffset timeline(const std::string& type, int tag, const std::vector<FrameOffset>& frames) {
        // The string and frame vector are built as arguments before CreateTimeLine starts its
        // table, as FlatBuffers requires nested objects to exist before their parent table begins.
        return flatbuffers::CreateTimeLine(fbb, fbb.CreateString(type), tag, fbb.CreateVector(frames));
    }
    // The point frame is finished before the FrameBuilder starts; exactly one slot is set, and an
    // unknown slot name yields a frame with no slot filled.
    FrameOffset point(const std::string& slot, int index, float x, float y, bool tween = true) {
        const flatbuffers::Position position(x, y);
        const auto value = flatbuffers::CreateTimeLinePointFrame(fbb, index, tween, &position);
        flatbuffers::FrameBuilder frame(fbb);
        if (slot == "rotationSkew") frame.add_rotationSkewFrame(value);
        if (slot == "anchor") frame.add_anchorPointFrame(value);
        if (slot == "position") frame.add_positionFrame(value);
        if (slot == "scale") frame.add_scaleFrame(value);
        return frame.Finish();
    }
    FrameOffset texture(int type, const std::string& path, const std::string& plist) {
        const auto resource =
            flatbuffers::CreateResourceData(fbb, fbb.CreateString(path), fbb.CreateString(plist), type);
        // The texture frame goes in the ninth slot, after eight empty offsets.
        return flatbuffers::CreateFrame(fbb, 0, 0, 0, 0, 0, 0, 0, 0,
                                        flatbuffers::CreateTimeLineTextureFrame(fbb, 0, true, resource));
    }
    // A document of only an action; `speed` 0 is not stored.
    std::vector<uint8_t> document(int duration, float speed, const std::vector<TimeLineOffset>& timelines) {
        // A speed of 0 equals the schema default, so FlatBuffers omits the field and the reader
        // sees its default.
        const auto action = flatbuffers::CreateNodeAction(fbb, duration, speed, fbb.CreateVector(timelines));
        const auto none = fbb.CreateVectorOfStrings(std::vector<std::string>());
        fbb.Finish(flatbuffers::CreateCSParseBinary(fbb, none, none, 0, action));
        std::vector<uint8_t> bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
        // The bytes are copied out first, because Clear resets the builder for the next document.
        fbb.Clear();
        return bytes;
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // trunc lets a test replace a file's contents; the stream closes when the function
        // returns, so the file is complete before the caller loads it.
        std::ofstream out(folder.file(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return folder.file(name);
    }

    flatbuffers::FlatBufferBuilder fbb;
};

TEST_F(ActionTimelineCacheFlatBuffersTest, EveryKindReadsItsOwnSlot) {
    const flatbuffers::Color colour(40, 10, 20, 30);
    std::vector<TimeLineOffset> timelines;
    timelines.push_back(timeline(
        "VisibleFrame", 1,
        {flatbuffers::CreateFrame(fbb, flatbuffers::CreateTimeLineBoolFrame(fbb, 2, true, true)),
         // Only the index stored: tweened, invisible.
         flatbuffers::CreateFrame(fbb, [&] {
             flatbuffers::TimeLineBoolFrameBuilder only(fbb);
             only.add_frameIndex(5);
             return only.Finish();
         }())}));
    timelines.push_back(
        timeline("ZOrderFrame", 2, {flatbuffers::CreateFrame(fbb, 0, flatbuffers::CreateTimeLineIntFrame(fbb, 0, false, -4))}));
    timelines.push_back(timeline("RotationSkewFrame", 3, {point("rotationSkew", 0, 5, 6)}));
    timelines.push_back(timeline(
        "EventFrame", 4,
        {flatbuffers::CreateFrame(fbb, 0, 0, 0, flatbuffers::CreateTimeLineStringFrame(fbb, 1, true, fbb.CreateString("hit"))),
         flatbuffers::CreateFrame(fbb, 0, 0, 0, flatbuffers::CreateTimeLineStringFrame(fbb, 2, true, fbb.CreateString("")))}));
    timelines.push_back(timeline("AnchorPointFrame", 5, {point("anchor", 0, 0.25f, 1)}));
    timelines.push_back(timeline("PositionFrame", 6, {point("position", 7, 10, -20, false)}));
    timelines.push_back(timeline("ScaleFrame", 7, {point("scale", 0, 2, 3)}));
    timelines.push_back(timeline(
        "ColorFrame", 8, {flatbuffers::CreateFrame(fbb, 0, 0, 0, 0, 0, 0, 0, flatbuffers::CreateTimeLineColorFrame(fbb, 0, true, &colour))}));
    // Duration 30 and speed 0.5 are checked first, then each timeline's frames by position.
    const std::string path = write("all.csb", document(30, 0.5f, timelines));

    ActionTimeline* action = cache()->loadAnimationActionWithFlatBuffersFile(path);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 30);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 0.5f);
    const auto& list = action->getTimelines();
    ASSERT_EQ(list.size(), 8);
    // at() throws on a missing timeline or frame, so a short list fails the test instead of
    // reading out of bounds.
    auto frameOf = [&](int timelineIndex, int frameIndex) { return list.at(timelineIndex)->getFrames().at(frameIndex); };

    auto* visible = dynamic_cast<VisibleFrame*>(frameOf(0, 0));
    ASSERT_NE(visible, nullptr);
    EXPECT_TRUE(visible->isVisible());
    EXPECT_EQ(visible->getFrameIndex(), 2u);
    auto* indexOnly = dynamic_cast<VisibleFrame*>(frameOf(0, 1));
    EXPECT_FALSE(indexOnly->isVisible());
    EXPECT_TRUE(indexOnly->isTween());
    EXPECT_EQ(indexOnly->getFrameIndex(), 5u);
    auto* zOrder = dynamic_cast<ZOrderFrame*>(frameOf(1, 0));
    EXPECT_EQ(zOrder->getZOrder(), -4);
    EXPECT_FALSE(zOrder->isTween());
    EXPECT_EQ(list.at(1)->getActionTag(), 2);
    auto* rotationSkew = dynamic_cast<RotationSkewFrame*>(frameOf(2, 0));
    EXPECT_EQ(rotationSkew->getSkewX(), 5);
    EXPECT_EQ(rotationSkew->getSkewY(), 6);
    EXPECT_EQ(dynamic_cast<EventFrame*>(frameOf(3, 0))->getEvent(), "hit");
    EXPECT_EQ(dynamic_cast<EventFrame*>(frameOf(3, 1))->getEvent(), "");
    EXPECT_EQ(dynamic_cast<AnchorPointFrame*>(frameOf(4, 0))->getAnchorPoint(), Vec2(0.25f, 1));
    auto* position = dynamic_cast<PositionFrame*>(frameOf(5, 0));
    EXPECT_EQ(position->getPosition(), Vec2(10, -20));
    EXPECT_EQ(position->getFrameIndex(), 7u);
    EXPECT_FALSE(position->isTween());
    auto* scale = dynamic_cast<ScaleFrame*>(frameOf(6, 0));
    EXPECT_EQ(scale->getScaleX(), 2);
    EXPECT_EQ(scale->getScaleY(), 3);
    auto* color = dynamic_cast<ColorFrame*>(frameOf(7, 0));
    // The first Color component is read back as alpha, and the remaining three as red, green and
    // blue.
    EXPECT_EQ(color->getAlpha(), 40);
    EXPECT_EQ(color->getColor(), Color3B(10, 20, 30));
}

TEST_F(ActionTimelineCacheFlatBuffersTest, FramesOutsideTheirKindsSlotAndUnusableTimelinesAreLeftOut) {
    std::vector<TimeLineOffset> timelines;
    // A position timeline whose second frame fills the scale slot.
    timelines.push_back(timeline("PositionFrame", 1, {point("position", 0, 1, 1), point("scale", 4, 2, 2)}));
    // Kinds without a slot, and an empty kind.
    timelines.push_back(timeline("RotationFrame", 2, {point("position", 0, 1, 1)}));
    timelines.push_back(timeline("", 3, {point("position", 0, 1, 1)}));
    timelines.push_back(timeline("PositionFrame", 4, {}));
    // Speed 0 is not stored and reads back 0.
    const std::string path = write("partial.csb", document(5, 0, timelines));
    ActionTimeline* action = cache()->loadAnimationActionWithFlatBuffersFile(path);
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 0);
    const auto& list = action->getTimelines();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0)->getFrames().size(), 1);
    EXPECT_EQ(list.at(1)->getActionTag(), 2);
    EXPECT_EQ(list.at(1)->getFrames().size(), 0);
    EXPECT_EQ(list.at(2)->getActionTag(), 4);
}

TEST_F(ActionTimelineCacheFlatBuffersTest, TextureFramesNameFilesThatExist) {
    test::writePng(folder.file("walk.png"), 2, 2);
    test::writeText(folder.file("sheet.plist"), "<plist/>");
    // Cases in order: type 0 with an existing file, type 0 with a missing file, type 1 with an
    // existing plist, type 1 with a missing plist, and type 2 naming an existing file.
    const std::string path = write(
        "textures.csb",
        document(1, 1,
                 {timeline("TextureFrame", 1,
                           {texture(0, folder.file("walk.png"), ""), texture(0, folder.file("gone.png"), ""),
                            texture(1, "frame.png", folder.file("sheet.plist")),
                            texture(1, "frame.png", folder.file("gone.plist")), texture(2, folder.file("walk.png"), "")})}));
    ActionTimeline* action = cache()->loadAnimationActionWithFlatBuffersFile(path);
    ASSERT_NE(action, nullptr);
    const auto& frames = action->getTimelines().at(0)->getFrames();
    ASSERT_EQ(frames.size(), 5);
    const char* expected[] = {"walk.png", "", "frame.png", "", ""};
    for (int i = 0; i < 5; ++i) {
        const std::string name = static_cast<TextureFrame*>(frames.at(i))->getTextureName();
        if (std::string(expected[i]) == "walk.png") {
            // An existing type-0 file is stored under its resolved full path, not the path written
            // into the document.
            EXPECT_EQ(name, FileUtils::getInstance()->fullPathForFilename(folder.file("walk.png")));
        } else {
            EXPECT_EQ(name, expected[i]) << i;
        }
    }
}

TEST_F(ActionTimelineCacheFlatBuffersTest, FilesAreReadOnceAndEveryUserGetsACopy) {
    const std::string path = write("walk.csb", document(10, 1, {timeline("PositionFrame", 1, {point("position", 0, 0, 0)})}));
    // createAction hands out a copy, so first, second and the cached original are three separate
    // objects with separate timelines.
    ActionTimeline* first = ActionTimelineCache::createAction(path);
    // The file changes; the cached action still answers.
    write("walk.csb", document(99, 1, {}));
    ActionTimeline* second = ActionTimelineCache::createAction(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, cache()->loadAnimationActionWithFlatBuffersFile(path));
    EXPECT_EQ(second->getDuration(), 10);
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));
    // Removing a name that was never cached leaves the cached entry in place; only purge empties
    // the cache and lets the rewritten file be read.
    cache()->removeAction("never.csb");
    EXPECT_EQ(ActionTimelineCache::createAction(path)->getDuration(), 10);
    cache()->purge();
    EXPECT_EQ(ActionTimelineCache::createAction(path)->getDuration(), 99);
}

TEST_F(ActionTimelineCacheFlatBuffersTest, BadDocumentsGiveNoActionAndAreNotCached) {
    const auto none = fbb.CreateVectorOfStrings(std::vector<std::string>());
    fbb.Finish(flatbuffers::CreateCSParseBinary(fbb, none, none));
    const std::vector<uint8_t> withoutAction(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
    fbb.Clear();
    std::vector<uint8_t> truncated = document(3, 1, {timeline("PositionFrame", 1, {point("position", 0, 0, 0)})});
    // Halving the buffer leaves offsets that point past its end, which the verifier rejects.
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"noaction.csb", withoutAction, "has no action"},
        {"truncated.csb", truncated, "failed verification"},
        {"short.csb", {1, 0}, "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        test::LogCapture logs;
        EXPECT_EQ(cache()->createActionWithFlatBuffersFile(path), nullptr);
        EXPECT_TRUE(logs.contains(c.logged));
        // Not cached: a mended file loads.
        write(c.name, document(3, 1, {}));
        EXPECT_NE(cache()->createActionWithFlatBuffersFile(path), nullptr);
    }
    test::LogCapture logs;
    EXPECT_EQ(cache()->createActionWithFlatBuffersFile(folder.file("absent.csb")), nullptr);
    EXPECT_TRUE(logs.contains("cannot read"));
}

TEST_F(ActionTimelineCacheFlatBuffersTest, SimulatorActionsAreNewAndNeverCached) {
    test::LogCapture logs;
    // With no simulator source installed, the call fails and logs that there is no converter.
    EXPECT_EQ(cache()->createActionWithFlatBuffersForSimulator("scene.csd"), nullptr);
    EXPECT_TRUE(logs.contains("no editor XML converter"));
    const std::vector<uint8_t> bytes = document(6, 1, {timeline("PositionFrame", 1, {point("position", 0, 0, 0)})});
    int conversions = 0;
    ActionTimelineCache::setSimulatorSource([&](const std::string& name) {
        ++conversions;
        return name == "scene.csd" ? bytes : std::vector<uint8_t>();
    });
    ActionTimeline* first = cache()->createActionWithFlatBuffersForSimulator("scene.csd");
    ActionTimeline* second = cache()->createActionWithFlatBuffersForSimulator("scene.csd");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getDuration(), 6);
    // Two calls ran the source twice, so simulator results are neither cached nor shared.
    EXPECT_EQ(conversions, 2);
    // The source returns no bytes for any other name, which gives no action.
    EXPECT_EQ(cache()->createActionWithFlatBuffersForSimulator("other.csd"), nullptr);
    // Nothing under the simulator's file name is cached.
    EXPECT_EQ(ActionTimelineCache::createAction("scene.csd"), nullptr);
}

} // namespace
} // namespace kiln
