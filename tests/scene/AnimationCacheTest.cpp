/*
 * Tests AnimationCache loading animation lists that the test writes as plist files into a
 * temporary folder, using the plist text builders. The fixture writes a 32 by 8 sheet image and
 * its frame list with frames a, b and c under sheets/. A list's "properties" names sheets relative
 * to the list's own folder, and "format" selects how animations are read: version 1 (frame names
 * plus one delay), version 2 (delay units, loops, restore flag, per-frame notification info) or
 * any other value (sheets loaded, no animations). Other tests check replacement and removal by
 * name, refused sheet paths, and the log text for bad lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "director/Director.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/AnimationFrame.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

using namespace test::plist;

// Builds the "properties" key and dictionary. For example, properties(1, {"s"}) gives format 1 and
// a spritesheets array holding the single string "s".
std::string properties(int format, const std::vector<std::string>& sheets) {
    std::string list;
    for (const std::string& sheet : sheets) {
        list += str(sheet);
    }
    return key("properties") + dict(key("format") + integer(format) + key("spritesheets") + array(list));
}

// One version 2 frame entry. extra is placed inside the same dictionary, which is how a frame gets
// its "notification" entry.
std::string v2frame(const std::string& name, float units, const std::string& extra = "") {
    return dict(key("spriteframe") + str(name) + key("delayUnits") + real(units) + extra);
}

class AnimationCacheTest : public ::testing::Test {
protected:
    // Each frame is 8 by 8, at x = 0, 8 and 16 for a, b and c, and together they fill the
    // 32-pixel-wide image.
    void SetUp() override {
        // One sprite-frame list (format 0) with frames a, b and c, in a sub-folder.
        std::filesystem::create_directories(folder.file("sheets"));
        ASSERT_TRUE(test::writePng(folder.file("sheets/hero.png"), 32, 8));
        std::string framesBody;
        for (int i = 0; i < 3; ++i) {
            const std::string name = std::string(1, char('a' + i)) + ".png";
            framesBody += key(name) + dict(key("x") + real(8 * i) + key("y") + real(0) + key("width") +
                                           real(8) + key("height") + real(8));
        }
        test::writeText(folder.file("sheets/hero.plist"), test::plistDocument(key("frames") + dict(framesBody)));
    }

    std::string writeList(const std::string& name, const std::string& body) {
        test::writeText(folder.file(name), test::plistDocument(body));
        return folder.file(name);
    }

    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
    // The singleton pointer is stored per fixture, and one test swaps it after destroyInstance.
    AnimationCache* cache = AnimationCache::getInstance();
};

// In a version 1 list an unknown name such as zzz.png is skipped, so walk keeps 2 of its 3 frames.
// An animation with no known frame (ghost) or no frames at all (empty) isn't stored. Loops default
// to 1 and restoring the original frame to false.
TEST_F(AnimationCacheTest, VersionOneListsNeedAtLeastOneKnownFrame) {
    cache->addAnimationsWithFile(writeList(
        "v1.plist",
        properties(1, {"sheets/hero.plist"}) +
            key("animations") +
            dict(key("walk") + dict(key("frames") + array(str("a.png") + str("zzz.png") + str("c.png")) +
                                    key("delay") + real(0.2)) +
                 key("ghost") + dict(key("frames") + array(str("zzz.png")) + key("delay") + real(0.1)) +
                 key("empty") + dict(key("frames") + array("") + key("delay") + real(0.1)))));

    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames().size(), 2);
    EXPECT_EQ(walk->getFrames().at(0)->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"));
    EXPECT_EQ(walk->getFrames().at(1)->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("c.png"));
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr);
    EXPECT_EQ(cache->getAnimation("empty"), nullptr);

    // Without "properties" the list is version 1 and loads no sheets itself.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    cache->addAnimationsWithFile(writeList(
        "bare.plist", key("animations") + dict(key("run") + dict(key("frames") + array(str("a.png")) +
                                                                  key("delay") + real(0.1)))));
    EXPECT_EQ(cache->getAnimation("run"), nullptr);
}

// For attack, the unknown zzz.png frame and its 5 units are dropped, leaving units 1 + 2 + 3 = 6
// and a duration of 6 * 0.1 = 0.6. The c.png frame with its notification therefore ends up at
// index 2.
TEST_F(AnimationCacheTest, VersionTwoListsCarryUnitsLoopsAndNotifications) {
    cache->addAnimationsWithFile(writeList(
        "v2.plist",
        properties(2, {"sheets/hero.plist"}) + key("animations") +
            dict(key("attack") + dict(key("delayPerUnit") + real(0.1) + key("loops") + integer(3) +
                                      key("restoreOriginalFrame") + boolean(true) + key("frames") +
                                      array(v2frame("a.png", 1) + v2frame("zzz.png", 5) + v2frame("b.png", 2) +
                                            v2frame("c.png", 3, key("notification") + dict(key("hit") + integer(7))))) +
                 key("idle") + dict(key("delayPerUnit") + real(0.5) + key("frames") + array(v2frame("a.png", 1))) +
                 key("still") + dict(key("delayPerUnit") + real(0.5) + key("loops") + integer(0) + key("frames") +
                                     array(v2frame("b.png", 1))) +
                 key("lost") + dict(key("delayPerUnit") + real(0.5) + key("frames") + array(v2frame("zzz.png", 4))))));

    struct Case {
        const char* name;
        ssize_t frames;
        float totalUnits;
        float duration;
        unsigned int loops;
        bool restore;
    };
    // Unlike version 1, a version 2 animation is stored even when none of its frames is found.
    const Case cases[] = {
        {"attack", 3, 6, 0.6f, 3, true},
        {"idle", 1, 1, 0.5f, 1, false},   // no "loops": plays once
        {"still", 1, 1, 0.5f, 0, false},  // "loops" 0 is kept
        {"lost", 0, 0, 0, 1, false},      // stored even with no frame found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animation* animation = cache->getAnimation(c.name);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->getFrames().size(), c.frames);
        EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), c.totalUnits);
        EXPECT_NEAR(animation->getDuration(), c.duration, 1e-6);
        EXPECT_EQ(animation->getLoops(), c.loops);
        EXPECT_EQ(animation->getRestoreOriginalFrame(), c.restore);
    }
    const AnimationFrame* hit = cache->getAnimation("attack")->getFrames().at(2);
    EXPECT_EQ(hit->getUserInfo().at("hit").asInt(), 7);
    EXPECT_TRUE(cache->getAnimation("attack")->getFrames().at(0)->getUserInfo().empty());
}

// Format 3 still loads the listed sheet, so b.png becomes known, but it adds no animation and logs
// the format number.
TEST_F(AnimationCacheTest, OtherVersionsLoadSheetsButNoAnimations) {
    test::LogCapture logs;
    cache->addAnimationsWithFile(writeList(
        "v3.plist", properties(3, {"sheets/hero.plist"}) + key("animations") +
                        dict(key("walk") + dict(key("frames") + array(str("a.png")) + key("delay") + real(0.1)))));
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("b.png"), nullptr);
    EXPECT_TRUE(logs.contains("format 3"));
}

// Both a relative path climbing out of lists/ and an absolute path are refused, so no frame gets
// loaded. At least two log lines appear, one naming the relative path.
TEST_F(AnimationCacheTest, SheetsOutsideTheListsFolderAreRefused) {
    // The sheet exists one folder up from the list, and at an absolute path.
    std::filesystem::create_directories(folder.file("lists"));
    test::LogCapture logs;
    cache->addAnimationsWithFile(writeList(
        "lists/escape.plist",
        properties(1, {"../sheets/hero.plist", folder.file("sheets/hero.plist")}) + key("animations") +
            dict(key("walk") + dict(key("frames") + array(str("a.png")) + key("delay") + real(0.1)))));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"), nullptr);
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);
    EXPECT_GE(logs.lines().size(), 2u);
    EXPECT_TRUE(logs.contains("../sheets/hero.plist"));
}

// Adding under a name already in use replaces the stored animation. Removing an empty name leaves
// the cache unchanged.
TEST_F(AnimationCacheTest, NamesAreReplacedAndRemoved) {
    Animation* first = Animation::create();
    Animation* second = Animation::create();
    cache->addAnimation(first, "jump");
    cache->addAnimation(second, "jump");
    EXPECT_EQ(cache->getAnimation("jump"), second);
    cache->removeAnimation("");
    EXPECT_EQ(cache->getAnimation("jump"), second);
    cache->removeAnimation("jump");
    EXPECT_EQ(cache->getAnimation("jump"), nullptr);

    // A fresh instance after destroyInstance starts empty.
    cache->addAnimation(first, "kept");
    // The fixture's pointer is refreshed because the old instance has been destroyed.
    AnimationCache::destroyInstance();
    cache = AnimationCache::getInstance();
    EXPECT_EQ(cache->getAnimation("kept"), nullptr);
}

TEST_F(AnimationCacheTest, BadListsAddNothingAndSayWhy) {
    // Only the animation list fails in each case. The "truncated" case cuts the last 30 characters
    // from a list that would otherwise load.
    const std::string good = test::plistDocument(
        key("animations") + dict(key("walk") + dict(key("frames") + array(str("a.png")) + key("delay") + real(0.1))));
    struct Case {
        const char* label;
        std::string document;
        const char* logPart;
    };
    const Case cases[] = {
        {"malformed", "<plist><dict><key>animations</key>", "malformed"},
        {"truncated", good.substr(0, good.size() - 30), "malformed"},
        {"no animations", test::plistDocument(key("other") + integer(1)), "animations"},
        {"animations not a dictionary", test::plistDocument(key("animations") + str("walk")), "animations"},
        {"frames not an array", test::plistDocument(key("animations") + dict(key("walk") + dict(key("frames") + str("a.png")))),
         "no frames"},
        {"animation not a dictionary", test::plistDocument(key("animations") + dict(key("walk") + integer(3))),
         "no frames"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case writes its own file, and each log check expects the given text in some
        // captured line. On failure the last line, if any, is printed.
        const std::string list = folder.file("bad" + std::to_string(index++) + ".plist");
        test::writeText(list, c.document);
        test::LogCapture logs;
        cache->addAnimationsWithFile(list);
        EXPECT_EQ(cache->getAnimation("walk"), nullptr);
        EXPECT_TRUE(logs.contains(c.logPart)) << (logs.lines().empty() ? "no log" : logs.lines().back());
    }
    // A list file that doesn't exist is reported by its path.
    test::LogCapture logs;
    cache->addAnimationsWithFile(folder.file("absent.plist"));
    EXPECT_TRUE(logs.contains("absent.plist"));
}

} // namespace
} // namespace kiln
