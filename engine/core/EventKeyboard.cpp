/*
 * Builds a KEYBOARD event from a key code and a flag saying whether the key was pressed.
 */
#include "core/EventKeyboard.h"

namespace kiln {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

} // namespace kiln
