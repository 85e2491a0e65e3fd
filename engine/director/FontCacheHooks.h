#pragma once

namespace kiln {

// Connects the font caches to the director: its cache purge purges the
// parsed bitmap fonts and shrinks the TrueType atlases (labels then render
// their letters again); its own purge also lets FreeType go. Hooks installed
// before are kept and run first.
class FontCacheHooks {
public:
    static void install();
    static void uninstall();
    static bool isInstalled();
};

} // namespace kiln
