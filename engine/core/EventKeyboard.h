#pragma once

#include <cstdint>

#include "core/Event.h"

namespace kiln {

// A key press or release. Key codes are plain numbers. The engine itself
// compares against back, menu and the direction pad; the rest are what a
// desktop window's keyboard sends: a printable key is its unshifted ASCII
// character (letters as capitals), the others sit in the ranges between.
class EventKeyboard : public Event {
public:
    enum class KeyCode : int32_t {
        KEY_NONE = 0,
        KEY_BACK = 7,        // reported to scripts as "backClicked"; the Escape key
        KEY_BACKSPACE = 8,
        KEY_TAB = 9,
        KEY_RETURN = 13,
        KEY_MENU = 18,       // reported to scripts as "menuClicked"
        KEY_SPACE = 32,
        KEY_0 = 48,          // to KEY_0 + 9
        KEY_A = 65,          // to KEY_A + 25
        KEY_DELETE = 127,
        KEY_F1 = 128,        // to KEY_F1 + 11
        KEY_INSERT = 140,
        KEY_HOME = 141,
        KEY_END = 142,
        KEY_PG_UP = 143,
        KEY_PG_DOWN = 144,
        KEY_LEFT_SHIFT = 145,
        KEY_RIGHT_SHIFT = 146,
        KEY_LEFT_CTRL = 147,
        KEY_RIGHT_CTRL = 148,
        KEY_LEFT_ALT = 149,
        KEY_RIGHT_ALT = 150,
        KEY_CAPS_LOCK = 151,
        KEY_PAUSE = 152,
        KEY_PRINT = 153,
        KEY_SCROLL_LOCK = 154,
        KEY_NUM_LOCK = 155,
        KEY_LEFT_SUPER = 156,
        KEY_RIGHT_SUPER = 157,
        KEY_DPAD_LEFT = 159, // widget focus navigation; the arrow keys
        KEY_DPAD_RIGHT = 160,
        KEY_DPAD_UP = 161,
        KEY_DPAD_DOWN = 162,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace kiln
