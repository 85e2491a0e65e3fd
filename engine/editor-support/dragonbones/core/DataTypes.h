#pragma once

#include <cstdint>
#include <string>

// The enumerations of skeleton data.
namespace dragonBones {

enum class DisplayType : int32_t {
    IMAGE = 0,
    ARMATURE = 1,
    FRAME = 2,
    TEXT = 3,
};

enum class BlendMode : int32_t {
    ADD = 0,
    ALPHA = 1,
    DARKEN = 2,
    DIFFERENCE = 3,
    ERASE = 4,
    HARD_LIGHT = 5,
    INVERT = 6,
    LAYER = 7,
    LIGHTEN = 8,
    MULTIPLY = 9,
    NORMAL = 10,
    OVERLAY = 11,
    SCREEN = 12,
    SHADER = 13,
    SUBTRACT = 14,
};

// The blend mode a file names ("add", "hardLight", ...); NORMAL for any other.
BlendMode getBlendModeByString(const std::string& name);

enum class FrameType : int32_t {
    FRAME = 0,
    TRANSFORM_FRAME = 1,
};

enum class AreaType : int32_t {
    ELLIPSE = 0,
    RECTANGLE = 1,
};

enum class AlignHType : int32_t {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
    JUSTIFY = 3,
};

enum class AlignVType : int32_t {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

} // namespace dragonBones
