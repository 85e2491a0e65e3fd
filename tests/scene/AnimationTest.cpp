/*
 * Checks how Animation sums the delay units of its AnimationFrames, how duration follows as that
 * total times the delay per unit, and which loop count and delay each factory method gives. It
 * also builds frames from sprite frames, from a whole PNG written to a temporary folder and from a
 * missing file. Finally it checks which parts clone() shares and which it copies. The fixture
 * keeps a sprite scene environment alive for each test and gives it a folder for image files.
 */
#include <gtest/gtest.h>

#include "director/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationFrame.h"
#include "scene/SpriteFrame.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

class AnimationTest : public ::testing::Test {
protected:
    // Makes a 4 x 4 sprite frame with no texture at x; x only tells frames apart and plays no part
    // in any delay.
    SpriteFrame* frame(float x) { return SpriteFrame::createWithTexture(nullptr, Rect(x, 0, 4, 4)); }

    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
};

TEST_F(AnimationTest, DelaysAddUpToTheDuration) {
    struct Case {
        const char* label;
        std::vector<float> units;
        float delayPerUnit;
        float total;
        float duration;
    };
    // Expected values trace as sums: 1 + 2 + 3 = 6 units, times 0.1 gives 0.6 seconds; 0.5 + 0.25
    // = 0.75 units, times 2 gives 1.5; no frames give 0 for both.
    const Case cases[] = {
        {"1, 2 and 3 units", {1, 2, 3}, 0.1f, 6, 0.6f},
        {"no frames", {}, 0.5f, 0, 0},
        {"fractional units", {0.5f, 0.25f}, 2, 0.75f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Vector<AnimationFrame*> frames;
        for (float units : c.units) {
            frames.pushBack(AnimationFrame::create(frame(units), units, ValueMap()));
        }
        Animation* animation = Animation::create(frames, c.delayPerUnit, 3);
        ASSERT_NE(animation, nullptr);
        EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), c.total);
        EXPECT_FLOAT_EQ(animation->getDuration(), c.duration);
        EXPECT_EQ(animation->getLoops(), 3u);
        EXPECT_EQ(animation->getFrames().size(), static_cast<ssize_t>(c.units.size()));
    }
}

TEST_F(AnimationTest, SpriteFramesBecomeOneUnitEach) {
    Animation* empty = Animation::create();
    EXPECT_EQ(empty->getLoops(), 1u);
    EXPECT_FLOAT_EQ(empty->getDelayPerUnit(), 0);
    // Each sprite frame added this way counts as one delay unit, so two additions give a total of
    // 2.
    empty->addSpriteFrame(frame(0));
    empty->addSpriteFrameWithTexture(nullptr, Rect(0, 0, 2, 2));
    EXPECT_FLOAT_EQ(empty->getTotalDelayUnits(), 2);

    Vector<SpriteFrame*> frames;
    frames.pushBack(frame(0));
    frames.pushBack(frame(4));
    // Two frames of one unit each at 0.25 per unit: 2 * 0.25 = 0.5 seconds, with one loop and
    // empty user info.
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.25f);
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.5f);
    EXPECT_EQ(animation->getFrames().at(1)->getSpriteFrame(), frames.at(1));
    EXPECT_FLOAT_EQ(animation->getFrames().at(1)->getDelayUnits(), 1);
    EXPECT_TRUE(animation->getFrames().at(1)->getUserInfo().empty());

    // setFrames keeps the old total.
    animation->setFrames(Vector<AnimationFrame*>());
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2);

    // A whole image as one frame; a missing image adds nothing.
    ASSERT_TRUE(test::writePng(folder.file("whole.png"), 8, 4));
    // Captures log output from here to the end of the test, so the line naming the missing file
    // can be found.
    test::LogCapture logs;
    Animation* fromFiles = Animation::create();
    fromFiles->addSpriteFrameWithFile(folder.file("whole.png"));
    fromFiles->addSpriteFrameWithFile(folder.file("missing.png"));
    ASSERT_EQ(fromFiles->getFrames().size(), 1);
    EXPECT_TRUE(fromFiles->getFrames().at(0)->getSpriteFrame()->getRect().equals(Rect(0, 0, 8, 4)));
    EXPECT_TRUE(logs.contains("missing.png"));
}

TEST_F(AnimationTest, ClonesShareOrCopyAsDocumented) {
    ValueMap info;
    info["event"] = Value("step");
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(frame(0), 2, info));
    Animation* animation = Animation::create(frames, 0.2f, 4);
    animation->setRestoreOriginalFrame(true);

    // The clone is expected to be a new Animation that shares the same AnimationFrame objects and
    // keeps the delay, loops, restore flag and total units.
    Animation* copy = animation->clone();
    ASSERT_NE(copy, animation);
    EXPECT_EQ(copy->getFrames().at(0), animation->getFrames().at(0));  // shared
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(copy->getLoops(), 4u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 2);

    // An AnimationFrame clone, by contrast, gets its own sprite frame with the same rect, along
    // with the delay units and user info.
    AnimationFrame* frameCopy = frames.at(0)->clone();
    ASSERT_NE(frameCopy, frames.at(0));
    EXPECT_NE(frameCopy->getSpriteFrame(), frames.at(0)->getSpriteFrame());  // copied
    EXPECT_TRUE(frameCopy->getSpriteFrame()->getRect().equals(frames.at(0)->getSpriteFrame()->getRect()));
    EXPECT_FLOAT_EQ(frameCopy->getDelayUnits(), 2);
    EXPECT_EQ(frameCopy->getUserInfo().at("event").asString(), "step");
}

} // namespace
} // namespace kiln
