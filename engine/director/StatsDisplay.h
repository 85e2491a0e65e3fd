#pragma once

namespace kiln {

class Director;

// The three labels the director draws over the scene while its statistics
// are on: frame rate with seconds per frame, draw calls and drawn vertices of
// the last frame. install() hands these functions to the director's hooks;
// the director then calls them from createStatsLabel, showStats,
// calculateMPF and purgeDirector.
class StatsDisplay {
public:
    // The texture-cache key of the glyph sheet.
    static const char* const TEXTURE_KEY;

    static void install();
    static void uninstall();

    // (Re)builds the labels, keeping their texts when they existed.
    static void createStatsLabel(Director* director);
    // Updates the texts and queues the labels after the scene.
    static void showStats(Director* director);
    // Smooths the time spent inside the frame that just ended.
    static void calculateMPF(Director* director);
    // Forgets the remembered values when the director goes.
    static void destroyStats(Director* director);
};

} // namespace kiln
