#include "director/FontCacheHooks.h"

#include "director/Director.h"
#include "platform/SystemTextRenderer.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"

namespace kiln {

namespace {

using FontHook = void (*)(Director*);

FontHook s_fontPreviousPurgeCachedData = nullptr;
FontHook s_fontPreviousPurgeDirector = nullptr;
// Other hooks chain to these too (the sprite caches' do): once linked, these
// stay in the chain and are only switched off, so that installing again can
// never link a chain into a circle.
bool s_fontHooksLinked = false;
bool s_fontHooksActive = false;

void purgeFontCachedData(Director* director) {
    if (s_fontPreviousPurgeCachedData) {
        s_fontPreviousPurgeCachedData(director);
    }
    if (s_fontHooksActive) {
        FontFNT::purgeCachedData();
        FontAtlasCache::purgeCachedData();
    }
}

void purgeFontsWithDirector(Director* director) {
    if (s_fontPreviousPurgeDirector) {
        s_fontPreviousPurgeDirector(director);
    }
    if (s_fontHooksActive) {
        FontFNT::purgeCachedData();
        FontFreeType::shutdownFreeType();
        SystemTextRenderer::shutdown();
    }
}

} // namespace

void FontCacheHooks::install() {
    s_fontHooksActive = true;
    if (s_fontHooksLinked) {
        return;
    }
    s_fontHooksLinked = true;
    Director::Hooks& hooks = Director::hooks();
    if (hooks.purgeCachedData != &purgeFontCachedData) {
        s_fontPreviousPurgeCachedData = hooks.purgeCachedData;
        hooks.purgeCachedData = &purgeFontCachedData;
    }
    if (hooks.purgeDirector != &purgeFontsWithDirector) {
        s_fontPreviousPurgeDirector = hooks.purgeDirector;
        hooks.purgeDirector = &purgeFontsWithDirector;
    }
}

void FontCacheHooks::uninstall() {
    s_fontHooksActive = false;
    Director::Hooks& hooks = Director::hooks();
    // Unlinked only when nothing chained to them since.
    if (hooks.purgeCachedData == &purgeFontCachedData && hooks.purgeDirector == &purgeFontsWithDirector) {
        hooks.purgeCachedData = s_fontPreviousPurgeCachedData;
        hooks.purgeDirector = s_fontPreviousPurgeDirector;
        s_fontPreviousPurgeCachedData = nullptr;
        s_fontPreviousPurgeDirector = nullptr;
        s_fontHooksLinked = false;
    }
}

bool FontCacheHooks::isInstalled() { return s_fontHooksLinked && s_fontHooksActive; }

} // namespace kiln
