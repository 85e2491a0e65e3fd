#include "core/Types.h"

namespace kiln {

const std::string STD_STRING_EMPTY;

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

// Truncate toward zero and keep the low eight bits, without rounding or clamping.
// Values outside the int range (and NaN) give 0 rather than an undefined cast.
static uint8_t channelByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
        return 0;
    }
    return static_cast<uint8_t>(static_cast<int>(scaled) & 0xFF);
}

Color3B::Color3B(const Color4F& color)
    : r(channelByte(color.r)), g(channelByte(color.g)), b(channelByte(color.b)) {}

Color4B::Color4B(const Color4F& color)
    : r(channelByte(color.r)), g(channelByte(color.g)), b(channelByte(color.b)), a(channelByte(color.a)) {}

}  // namespace kiln
