/*
 * Tests SpriteCacheHooks, whose install hooks into the director's purge slots so that director
 * purges also empty SpriteFrameCache and AnimationCache and still call the functions that were
 * there before. Before each test both slots hold earlierPurge, which only counts its calls. The
 * count shows the earlier hooks run exactly once per purge, even after a double install, and that
 * uninstall restores both earlier pointers.
 */
#include <gtest/gtest.h>

#include "director/Director.h"
#include "director/SpriteCacheHooks.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/DirectorHooksGuard.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

// Counts earlierPurge calls through either slot; SetUp resets it to zero.
int s_earlierPurges = 0;

void earlierPurge(Director*) { ++s_earlierPurges; }

class SpriteCacheHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before install, so the install has earlier hooks to chain to.
        Director::hooks().purgeCachedData = &earlierPurge;
        Director::hooks().purgeDirector = &earlierPurge;
        s_earlierPurges = 0;
    }
    test::DirectorHooksGuard hooks;
    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
};

TEST_F(SpriteCacheHooksTest, DirectorPurgesReachTheCaches) {
    SpriteCacheHooks::install();
    // Chaining to itself would call the hooks again on each purge, which the count of 1 below
    // would catch.
    SpriteCacheHooks::install();  // a second install must not chain to itself
    ASSERT_TRUE(SpriteCacheHooks::isInstalled());

    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    SpriteFrame* used = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1));
    // The extra reference makes "used" a frame that something besides the cache still holds.
    used->retain();
    frames->addSpriteFrame(used, "used.png");
    frames->addSpriteFrame(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1)), "unused.png");
    Animation* animation = Animation::create();
    animation->retain();
    AnimationCache::getInstance()->addAnimation(animation, "walk");
    // After the pool drains, "unused.png" is held by the cache alone, so a purge can drop it.
    sceneEnv.env().step();  // the autorelease pool lets go

    director->purgeCachedData();
    EXPECT_EQ(s_earlierPurges, 1);
    // purgeCachedData removes only frames that nothing else holds, keeping "used.png".
    EXPECT_EQ(frames->getSpriteFrameByName("unused.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("used.png"), used);

    Director::hooks().purgeDirector(director);
    EXPECT_EQ(s_earlierPurges, 2);
    // A count of 1 is the test's own retain: both caches have let go of their entries.
    EXPECT_EQ(used->getReferenceCount(), 1u);
    EXPECT_EQ(animation->getReferenceCount(), 1u);
    used->release();
    animation->release();

    SpriteCacheHooks::uninstall();
    EXPECT_FALSE(SpriteCacheHooks::isInstalled());
    // Uninstall restores the exact earlier function pointers, not nulls.
    EXPECT_EQ(Director::hooks().purgeCachedData, &earlierPurge);
    EXPECT_EQ(Director::hooks().purgeDirector, &earlierPurge);
}

} // namespace
} // namespace kiln
