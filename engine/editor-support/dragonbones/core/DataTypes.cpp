/*
 * Turns a blend-mode name from skeleton data into its enumeration value, with NORMAL for unknown
 * names.
 */
#include "editor-support/dragonbones/core/DataTypes.h"

namespace dragonBones {

BlendMode getBlendModeByString(const std::string& name) {
    if (name == "normal") {
        return BlendMode::NORMAL;
    }
    static const char* const kNames[] = {
        "add",   "alpha",    "darken", "difference", "erase",  "hardLight", "invert", "layer",
        "lighten", "multiply", "normal", "overlay",    "screen", "shader",    "subtract",
    };
    // Each name sits at its enumerator's value, so "hardLight" at index 5 casts to HARD_LIGHT;
    // matching is case-sensitive.
    for (int i = 0; i < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])); ++i) {
        if (name == kNames[i]) {
            return static_cast<BlendMode>(i);
        }
    }
    return BlendMode::NORMAL;
}

} // namespace dragonBones
