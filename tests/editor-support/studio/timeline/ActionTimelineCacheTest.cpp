/*
 * Tests the singleton cache that turns JSON node files into timeline actions. It covers each frame
 * loader and its key defaults, texture names resolved against cached sprite frames or a path
 * prefix, copies handed out from one cached action, and unreadable input giving null or a
 * pared-down action. Every test starts and ends with the singleton destroyed and the path-prefix
 * source cleared, so no cached action or prefix carries over into the next test. A helper wraps an
 * action object in a node file in the fixture's folder, and two string builders compose the
 * timeline and action JSON.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor-support/studio/support/TimelineFixtures.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kiln {
namespace {

using namespace kilnstudio::timeline;

class ActionTimelineCacheTest : public test::TimelineTest {
protected:
    // Destroying the instance before each test drops any action cached by an earlier one, since
    // several tests reuse the same file names.
    void SetUp() override { ActionTimelineCache::destroyInstance(); }
    void TearDown() override {
        ActionTimelineCache::destroyInstance();
        // The prefix source is global state set by the texture test; clearing it keeps later loads
        // from prefixing loose texture names.
        ActionTimelineCache::setJsonPathSource(nullptr);
    }

    // Goes through getInstance on every call, so after SetUp's destroyInstance the first call
    // reaches a fresh cache.
    ActionTimelineCache* cache() { return ActionTimelineCache::getInstance(); }

    // A JSON node file holding only its action.
    std::string writeAction(const std::string& name, const std::string& action) {
        const std::string path = folder.file(name);
        // The file is one object whose only key is "action", e.g. writeAction("a.json", "{}")
        // writes {"action": {}}.
        test::writeText(path, "{\"action\": " + action + "}");
        return path;
    }

    template <class T>
    T* onlyFrame(ActionTimeline* action, int timeline = 0) {
        const auto& frames = action->getTimelines().at(timeline)->getFrames();
        // Expects exactly one frame in the chosen timeline; the dynamic_cast below gives null when
        // the loader built a frame of another kind.
        EXPECT_EQ(frames.size(), 1);
        return dynamic_cast<T*>(frames.at(0));
    }
};

// Builds one timeline object, e.g. timelineJson("ZOrderFrame", "{}") gives {"frameType":
// "ZOrderFrame", "actionTag": 1, "frames": [{}]}. The frame text is pasted raw, so several frames
// go in as one comma-separated string.
std::string timelineJson(const std::string& type, const std::string& frame, int tag = 1) {
    return "{\"frameType\": \"" + type + "\", \"actionTag\": " + std::to_string(tag) + ", \"frames\": [" + frame +
           "]}";
}

std::string actionJson(const std::vector<std::string>& timelines, const std::string& extra = "") {
    std::string body;
    for (const auto& t : timelines) {
        // Commas go between timelines only, never before the first.
        body += (body.empty() ? "" : ",") + t;
    }
    // extra is pasted raw before "timelines", so it must end with ", " as the callers'
    // "\"duration\": 24, " does.
    return "{" + extra + "\"timelines\": [" + body + "]}";
}

// Every frame loader, with its keys present and with them missing.
TEST_F(ActionTimelineCacheTest, JsonFramesTakeTheirKeysOrTheKeyDefaults) {
    // Twelve timelines, one per index checked below; the last repeats EventFrame with no keys to
    // show the empty event string.
    const std::string path = writeAction(
        "all.json",
        actionJson({timelineJson("VisibleFrame", "{\"frameIndex\": 3, \"tween\": true, \"value\": true}"),
                    timelineJson("PositionFrame", "{\"x\": 1.5, \"y\": -2}"),
                    timelineJson("ScaleFrame", "{}"),
                    timelineJson("RotationFrame", "{\"rotation\": 45}"),
                    timelineJson("SkewFrame", "{\"x\": 3, \"y\": 4}"),
                    timelineJson("RotationSkewFrame", "{\"x\": 5, \"y\": 6}"),
                    timelineJson("AnchorPointFrame", "{\"x\": 0.25}"),
                    timelineJson("InnerActionFrame", "{\"innerActionType\": 2, \"startFrame\": 7}"),
                    timelineJson("ColorFrame", "{\"red\": 10, \"green\": 20, \"blue\": 30}"),
                    timelineJson("EventFrame", "{\"value\": \"boom\"}"),
                    timelineJson("ZOrderFrame", "{\"value\": -3}"),
                    timelineJson("EventFrame", "{}")},
                   "\"duration\": 24, "));
    ActionTimeline* action = cache()->loadAnimationActionWithFile(path);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 24);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1);  // no "speed"
    // The checks below take the timelines in the order of the JSON array, which the index
    // arguments to onlyFrame rely on.
    ASSERT_EQ(action->getTimelines().size(), 12);

    auto* visible = onlyFrame<VisibleFrame>(action, 0);
    ASSERT_NE(visible, nullptr);
    EXPECT_TRUE(visible->isVisible());
    EXPECT_EQ(visible->getFrameIndex(), 3u);
    EXPECT_TRUE(visible->isTween());
    auto* position = onlyFrame<PositionFrame>(action, 1);
    EXPECT_EQ(position->getPosition(), Vec2(1.5f, -2));
    EXPECT_FALSE(position->isTween());  // no "tween": not tweened
    auto* scale = onlyFrame<ScaleFrame>(action, 2);
    EXPECT_EQ(scale->getScaleX(), 0);  // key defaults replace the frame's own 1, 1
    EXPECT_EQ(scale->getScaleY(), 0);
    EXPECT_EQ(onlyFrame<RotationFrame>(action, 3)->getRotation(), 45);
    EXPECT_EQ(onlyFrame<SkewFrame>(action, 4)->getSkewY(), 4);
    auto* rotationSkew = onlyFrame<RotationSkewFrame>(action, 5);
    ASSERT_NE(rotationSkew, nullptr);
    EXPECT_EQ(rotationSkew->getSkewX(), 5);
    // The missing y reads as 0, not the 0.5 an anchor frame has when created.
    EXPECT_EQ(onlyFrame<AnchorPointFrame>(action, 6)->getAnchorPoint(), Vec2(0.25f, 0));
    EXPECT_EQ(onlyFrame<InnerActionFrame>(action, 7)->getStartFrameIndex(), 7);
    auto* colour = onlyFrame<ColorFrame>(action, 8);
    EXPECT_EQ(colour->getAlpha(), 0);  // a missing alpha gives 0
    EXPECT_EQ(colour->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(onlyFrame<EventFrame>(action, 9)->getEvent(), "boom");
    EXPECT_EQ(onlyFrame<ZOrderFrame>(action, 10)->getZOrder(), -3);
    EXPECT_EQ(onlyFrame<EventFrame>(action, 11)->getEvent(), "");
}

TEST_F(ActionTimelineCacheTest, TextureNamesKeepCachedSpriteFramesAndPrefixFiles) {
    const std::string png = folder.file("sheet.png");
    test::writePng(png, 4, 4);
    Sprite* source = Sprite::create(png);
    // Registering a sprite frame under "cached.png" lets that name resolve from the cache;
    // "loose.png" has no entry and so gets the prefix.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(source->getTexture(), Rect(0, 0, 4, 4)),
                                                    "cached.png");
    // Set before the load so the loose name below is read as "ui/loose.png".
    ActionTimelineCache::setJsonPathSource([] { return std::string("ui/"); });
    const std::string path = writeAction(
        "tex.json", actionJson({timelineJson("TextureFrame", "{\"value\": \"cached.png\"}, {\"value\": \"loose.png\"}, {}")}));
    ActionTimeline* action = cache()->loadAnimationActionWithFile(path);
    ASSERT_NE(action, nullptr);
    const auto& frames = action->getTimelines().at(0)->getFrames();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(static_cast<TextureFrame*>(frames.at(0))->getTextureName(), "cached.png");
    EXPECT_EQ(static_cast<TextureFrame*>(frames.at(1))->getTextureName(), "ui/loose.png");
    // A frame with no "value" keeps an empty name and gets no prefix.
    EXPECT_EQ(static_cast<TextureFrame*>(frames.at(2))->getTextureName(), "");
}

TEST_F(ActionTimelineCacheTest, CreateActionHandsOutCopiesOfOneCachedAction) {
    const std::string path = writeAction(
        "walk.json",
        actionJson({timelineJson("PositionFrame", "{\"frameIndex\": 0, \"x\": 0}, {\"frameIndex\": 10, \"x\": 100, \"tween\": true}")},
                   "\"duration\": 10, \"speed\": 0.5, "));
    ActionTimeline* first = ActionTimelineCache::createAction(path);
    // The file changes, but the cached action answers.
    test::writeText(path, "{\"action\": {\"duration\": 99}}");
    ActionTimeline* second = ActionTimelineCache::createAction(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // loadAnimationActionWithFile hands back the cached action itself, which differs from the copy
    // createAction gave.
    EXPECT_NE(first, cache()->loadAnimationActionWithFile(path));
    EXPECT_EQ(second->getDuration(), 10);
    EXPECT_FLOAT_EQ(second->getTimeSpeed(), 0.5f);
    // Copies hold their own timelines rather than sharing the cached ones.
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));
    // A copy starts stopped until gotoFrameAndPlay is called on it.
    EXPECT_FALSE(first->isPlaying());

    // After removal (or a purge) the file is read again.
    cache()->removeAction("never-loaded.json");
    EXPECT_EQ(ActionTimelineCache::createAction(path)->getDuration(), 10);
    // Removing the real path drops its entry, so the next createAction rereads the file and sees
    // 99.
    cache()->removeAction(path);
    EXPECT_EQ(ActionTimelineCache::createAction(path)->getDuration(), 99);
    test::writeText(path, "{\"action\": {\"duration\": 5}}");
    // purge empties the whole cache, so the duration 5 just written is read.
    cache()->purge();
    EXPECT_EQ(ActionTimelineCache::createAction(path)->getDuration(), 5);

    // A copy plays on its own node.
    Node* root = Node::create();
    Node* child = test::taggedNode(1);
    root->addChild(child);
    // The first frame is tweened towards frame 10, so at frame 4 the child is at 0 + (100 − 0) × 4
    // / 10 = 40.
    test::writeText(path, "{\"action\": " +
                              actionJson({timelineJson("PositionFrame",
                                                       "{\"frameIndex\": 0, \"x\": 0, \"tween\": true}, "
                                                       "{\"frameIndex\": 10, \"x\": 100}")},
                                         "\"duration\": 10, ") +
                              "}");
    // Purging again makes the rewritten two-frame action the one that gets copied.
    cache()->purge();
    ActionTimeline* played = ActionTimelineCache::createAction(path);
    root->runAction(played);
    // startWithTarget binds the copy's tag-1 timeline to the tagged child under root.
    played->startWithTarget(root);
    played->gotoFrameAndPause(4);
    EXPECT_FLOAT_EQ(child->getPositionX(), 40);
}

TEST_F(ActionTimelineCacheTest, BadInputGivesNullOrSkipsTheBadPart) {
    test::LogCapture log;
    struct Case {
        const char* label;
        std::string name;
        std::string text;  // empty: the file is not written
    };
    // Cases with empty text are never written, so "absent.json" does not exist. The last two hold
    // valid JSON yet still give null, so content alone does not make them load.
    const std::vector<Case> failing = {
        {"missing file", "absent.json", ""},
        {"not json", "broken.json", "{\"action\": {\"duration\": "},
        {"not an object", "array.json", "[1, 2, 3]"},
        {"unknown suffix", "scene.xml", "{}"},
        {"binary node file", "scene.csb", "{}"},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.label);
        const std::string path = folder.file(c.name);
        if (!c.text.empty()) {
            test::writeText(path, c.text);
        }
        EXPECT_EQ(ActionTimelineCache::createAction(path), nullptr);
    }
    // At least one log line per failing case.
    EXPECT_GE(log.size(), failing.size());

    // A failed parse is not cached as an empty action.
    const std::string broken = folder.file("broken.json");
    // broken.json failed above; valid text now loading with duration 8 shows the failure left
    // nothing cached under that path.
    test::writeText(broken, "{\"action\": {\"duration\": 8}}");
    ActionTimeline* mended = ActionTimelineCache::createAction(broken);
    ASSERT_NE(mended, nullptr);
    EXPECT_EQ(mended->getDuration(), 8);

    // Without "action": an empty action, cached like any other; odd
    // timelines and frames are skipped, their siblings kept.
    ActionTimeline* empty = cache()->loadAnimationActionWithContent("none", "{\"other\": 1}");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getDuration(), 0);
    EXPECT_FLOAT_EQ(empty->getTimeSpeed(), 1);
    // The same name returns the same pointer, so the second content is never parsed.
    EXPECT_EQ(cache()->loadAnimationActionWithContent("none", "{}"), empty);
    // Of five timelines two survive: the unknown frame type, the one with no frameType and the
    // bare 7 are dropped. The ZOrderFrame keeps only its object frame, and the RotationFrame whose
    // frames is not an array keeps none.
    ActionTimeline* odd = cache()->loadAnimationActionWithContent(
        "odd", "{\"action\": {\"timelines\": [{\"frameType\": \"NoSuchFrame\", \"frames\": [{}]}, {\"frames\": []}, 7, "
               "{\"frameType\": \"ZOrderFrame\", \"frames\": [3, {\"value\": 2}, \"x\"]}, "
               "{\"frameType\": \"RotationFrame\", \"frames\": {\"not\": \"an array\"}}]}}");
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(odd->getTimelines().size(), 2);
    EXPECT_EQ(odd->getTimelines().at(0)->getFrames().size(), 1);
    EXPECT_TRUE(odd->getTimelines().at(1)->getFrames().empty());
}

} // namespace
} // namespace kiln
