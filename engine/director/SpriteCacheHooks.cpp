#include "director/SpriteCacheHooks.h"

#include "director/Director.h"
#include "scene/AnimationCache.h"
#include "scene/SpriteFrameCache.h"

namespace kiln {

namespace {

using Hook = void (*)(Director*);

Hook s_previousPurgeCachedData = nullptr;
Hook s_previousPurgeDirector = nullptr;
// Other hooks chain to these too (the script engine's does): once linked,
// these stay in the chain and are only switched off, so that installing
// again can never link a chain into a circle.
bool s_linked = false;
bool s_active = false;

void purgeCachedData(Director* director) {
    if (s_previousPurgeCachedData) {
        s_previousPurgeCachedData(director);
    }
    if (s_active && director->getOpenGLView()) {
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    }
}

void purgeDirector(Director* director) {
    if (s_previousPurgeDirector) {
        s_previousPurgeDirector(director);
    }
    if (s_active) {
        // Animations hold sprite frames: let them go first.
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
    }
}

} // namespace

void SpriteCacheHooks::install() {
    s_active = true;
    if (s_linked) {
        return;
    }
    s_linked = true;
    Director::Hooks& hooks = Director::hooks();
    s_previousPurgeCachedData = hooks.purgeCachedData;
    hooks.purgeCachedData = &purgeCachedData;
    s_previousPurgeDirector = hooks.purgeDirector;
    hooks.purgeDirector = &purgeDirector;
}

void SpriteCacheHooks::uninstall() {
    s_active = false;
    Director::Hooks& hooks = Director::hooks();
    // Unlinked only when nothing chained to them since.
    if (hooks.purgeCachedData == &purgeCachedData && hooks.purgeDirector == &purgeDirector) {
        hooks.purgeCachedData = s_previousPurgeCachedData;
        hooks.purgeDirector = s_previousPurgeDirector;
        s_previousPurgeCachedData = nullptr;
        s_previousPurgeDirector = nullptr;
        s_linked = false;
    }
}

bool SpriteCacheHooks::isInstalled() { return s_linked && s_active; }

} // namespace kiln
