#pragma once

#include "director/Director.h"
#include "director/FontCacheHooks.h"
#include "director/SpriteCacheHooks.h"

namespace kiln::test {

// Leaves the director's hooks as a test found them: the cache hooks the test
// linked in (a launch links both) are taken out again, the sprite caches'
// first as they link after the fonts', then every hook is put back. Declare
// it before the test's director so that the director's purge still finds the
// test's hooks.
class DirectorHooksGuard {
public:
    DirectorHooksGuard()
        : _saved(Director::hooks()),
          _fonts(FontCacheHooks::isInstalled()),
          _sprites(SpriteCacheHooks::isInstalled()) {}
    ~DirectorHooksGuard() {
        if (!_sprites && SpriteCacheHooks::isInstalled()) {
            SpriteCacheHooks::uninstall();
        }
        if (!_fonts && FontCacheHooks::isInstalled()) {
            FontCacheHooks::uninstall();
        }
        Director::hooks() = _saved;
    }
    DirectorHooksGuard(const DirectorHooksGuard&) = delete;
    DirectorHooksGuard& operator=(const DirectorHooksGuard&) = delete;

private:
    Director::Hooks _saved;
    bool _fonts;
    bool _sprites;
};

} // namespace kiln::test
