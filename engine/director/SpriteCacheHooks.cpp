#include "director/SpriteCacheHooks.h"

#include "director/Director.h"
#include "scene/AnimationCache.h"
#include "scene/SpriteFrameCache.h"

namespace kiln {

namespace {

using Hook = void (*)(Director*);

Hook s_previousPurgeCachedData = nullptr;
Hook s_previousPurgeDirector = nullptr;

void purgeCachedData(Director* director) {
    if (s_previousPurgeCachedData) {
        s_previousPurgeCachedData(director);
    }
    if (director->getOpenGLView()) {
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    }
}

void purgeDirector(Director* director) {
    if (s_previousPurgeDirector) {
        s_previousPurgeDirector(director);
    }
    // Animations hold sprite frames: let them go first.
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
}

} // namespace

void SpriteCacheHooks::install() {
    Director::Hooks& hooks = Director::hooks();
    if (hooks.purgeCachedData != &purgeCachedData) {
        s_previousPurgeCachedData = hooks.purgeCachedData;
        hooks.purgeCachedData = &purgeCachedData;
    }
    if (hooks.purgeDirector != &purgeDirector) {
        s_previousPurgeDirector = hooks.purgeDirector;
        hooks.purgeDirector = &purgeDirector;
    }
}

void SpriteCacheHooks::uninstall() {
    Director::Hooks& hooks = Director::hooks();
    if (hooks.purgeCachedData == &purgeCachedData) {
        hooks.purgeCachedData = s_previousPurgeCachedData;
    }
    if (hooks.purgeDirector == &purgeDirector) {
        hooks.purgeDirector = s_previousPurgeDirector;
    }
    s_previousPurgeCachedData = nullptr;
    s_previousPurgeDirector = nullptr;
}

bool SpriteCacheHooks::isInstalled() {
    const Director::Hooks& hooks = Director::hooks();
    return hooks.purgeCachedData == &purgeCachedData && hooks.purgeDirector == &purgeDirector;
}

} // namespace kiln
