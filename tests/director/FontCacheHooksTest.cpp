/*
 * Checks that FontCacheHooks, once installed on the director's hook table, adds font-cache
 * clearing to the director's purges while still calling whatever hooks were set before it. The
 * first test sets a counting hook and installs the font hooks twice. It then builds a label whose
 * atlas spans several textures and loads an FNT configuration. A purge must run the earlier hook,
 * send the atlas purge event and drop the parsed FNT. FreeType stays initialized until the
 * environment's own teardown purge, and the second test checks that a purge leaves the statistics
 * labels in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/AutoreleasePool.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "director/Director.h"
#include "director/FontCacheHooks.h"
#include "director/StatsDisplay.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "support/DirectorHooksGuard.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/BMFontConfiguration.h"
#include "text/FontAtlas.h"
#include "text/FontFreeType.h"
#include "text/Label.h"

namespace kiln {
namespace {

// Counts calls to earlierPurge; the first test expects 1 after purgeCachedData and 2 after
// teardown, so it relies on starting at zero.
int s_earlier = 0;
void earlierPurge(Director*) { ++s_earlier; }

TEST(FontCacheHooksTest, TheDirectorsPurgesReachTheFontCaches) {
    test::DirectorHooksGuard hooks;
    test::TempFolder folder;
    test::writeText(folder.file("f.fnt"), test::fntText(test::cellFont(u"a")));
    {
        test::DirectorTestEnv env;
        // Both hooks point at the same counter, so each purge path that still reaches the earlier
        // hook adds one.
        Director::hooks().purgeCachedData = &earlierPurge;
        Director::hooks().purgeDirector = &earlierPurge;
        FontCacheHooks::install();
        FontCacheHooks::install();  // a second install must not chain to itself
        EXPECT_TRUE(FontCacheHooks::isInstalled());

        int events = 0;
        auto* listener =
            EventListenerCustom::create(FontAtlas::EVENT_PURGE_TEXTURES, [&](EventCustom*) { ++events; });
        env.director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        Label* label = Label::createWithTTF("ABCDEFGHIJKLMNOP", test::systemFontFile(), 150);
        ASSERT_NE(label, nullptr);
        Scene* scene = Scene::create();
        scene->addChild(label);
        env.director()->runWithScene(scene);
        env.step();
        // The purge must have more than one atlas texture to drop, so the test stops here unless
        // the label's atlas spans at least two.
        ASSERT_GE(label->getFontAtlas()->getTextures().size(), 2u);
        BMFontConfiguration* parsed = FNTConfigLoadFile(folder.file("f.fnt"));
        ASSERT_NE(parsed, nullptr);
        // The retain keeps the old object alive, so its address cannot be reused, and the
        // comparison after the purge really shows a fresh parse.
        parsed->retain();

        env.director()->purgeCachedData();
        EXPECT_EQ(s_earlier, 1) << "the earlier hook still runs";
        EXPECT_EQ(events, 1) << "\"__cc_FontAtlasPurgeTextures\" was sent";
        EXPECT_NE(FNTConfigLoadFile(folder.file("f.fnt")), parsed) << "parsed again after the purge";
        parsed->release();
        env.step();
        // purgeCachedData clears the caches but keeps FreeType running while the director lives;
        // only the director's own purge shuts it down.
        EXPECT_TRUE(FontFreeType::isFreeTypeInitialized());
        env.director()->getEventDispatcher()->removeEventListener(listener);
    }
    // The director's own purge (at the end of the environment) lets FreeType go.
    EXPECT_EQ(s_earlier, 2);
    EXPECT_FALSE(FontFreeType::isFreeTypeInitialized());
    FontCacheHooks::uninstall();
    // Uninstalling puts the hook that was in place before install back into the table.
    EXPECT_EQ(Director::hooks().purgeCachedData, &earlierPurge);
    // Drains autoreleased objects from this test so they do not outlive it.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(FontCacheHooksTest, StatisticsStillShow) {
    test::DirectorHooksGuard hooks;
    StatsDisplay::install();
    FontCacheHooks::install();
    test::DirectorTestEnv env;
    // Display stats must be on, and the steps must run, before the FPS and draw-batch labels exist
    // to be checked.
    env.director()->setDisplayStats(true);
    env.director()->runWithScene(Scene::create());
    env.step();
    env.step();
    EXPECT_NE(env.director()->_FPSLabel, nullptr);
    EXPECT_NE(env.director()->_drawnBatchesLabel, nullptr);
    env.director()->purgeCachedData();
    env.step();
    EXPECT_NE(env.director()->_FPSLabel, nullptr) << "a font purge leaves the statistics labels alone";
    FontCacheHooks::uninstall();
    StatsDisplay::uninstall();
}

} // namespace
} // namespace kiln
