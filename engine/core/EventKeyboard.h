#pragma once

#include <cstdint>

#include "core/Event.h"

namespace kiln {

// A key press or release. Key codes are plain numbers; only the ones the
// engine itself compares against are named.
class EventKeyboard : public Event {
public:
    enum class KeyCode : int32_t {
        KEY_NONE = 0,
        KEY_BACK = 7,        // reported to scripts as "backClicked"
        KEY_MENU = 18,       // reported to scripts as "menuClicked"
        KEY_DPAD_LEFT = 159, // widget focus navigation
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
