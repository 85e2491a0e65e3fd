#pragma once

namespace kilnstudio {

// Data of this version or later stores key frames and skins relative to the
// bone's setup transform.
constexpr float VERSION_COMBINED = 0.3f;
// Below it: frames give lengths, tracks get a closing frame.
constexpr float VERSION_CHANGE_ROTATION_RANGE = 1.0f;
constexpr float VERSION_COLOR_READING = 1.1f;

// Position scale of every armature reader.
constexpr float s_PositionReadScale = 1.0f;

// What a bone display shows.
enum DisplayType {
    CS_DISPLAY_SPRITE,
    CS_DISPLAY_ARMATURE,
    CS_DISPLAY_PARTICLE,
    CS_DISPLAY_MAX
};

} // namespace kilnstudio
