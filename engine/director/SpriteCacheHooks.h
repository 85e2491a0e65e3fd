#pragma once

namespace kiln {

// Connects the sprite-frame and animation caches to the director: purging
// cached data drops unused sprite frames (when a GL view exists), and purging
// the director destroys both caches. Hooks installed before are kept and run
// first, so other caches can hook in the same way.
class SpriteCacheHooks {
public:
    static void install();
    static void uninstall();
    static bool isInstalled();
};

} // namespace kiln
