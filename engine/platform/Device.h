#pragma once

#include <cstdint>

#include "core/Data.h"

namespace kiln {

struct FontDefinition;

// Questions about the device and the platform services behind them: screen
// density, the accelerometer, keeping the screen awake, and rendering text
// with system fonts into RGBA bitmaps.
class Device {
public:
    // High hex digit: vertical placement (1 top, 2 bottom, 3 centre); low
    // digit: horizontal alignment (1 left, 2 right, 3 centre).
    enum class TextAlign : uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Dots per inch, computed once from the screen scale and device idiom.
    static int getDPI();

    static void setAccelerometerEnabled(bool isEnabled);
    // Seconds between accelerometer samples.
    static void setAccelerometerInterval(float interval);

    // Pixels of the text, RGBA premultiplied, rows top-down; empty on failure,
    // and then the out-parameters are untouched. Font names resolve through
    // fontconfig.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    // Keeps the display from dimming and locking while true.
    static void setKeepScreenOn(bool value);
    static bool isKeepScreenOn();

    // Screen stand-in: scale factor and idiom (0 phone, 1 tablet, other
    // values other devices, -1 when the device does not answer). Clears the
    // cached density. The default is a phone at scale 1.
    static void setScreenTraits(float scale, int idiom);

    Device() = delete;
};

} // namespace kiln
