/*
 * Builds a TOUCH event with room reserved up front for MAX_TOUCHES touch pointers.
 */
#include "core/EventTouch.h"

namespace kiln {

EventTouch::EventTouch() : Event(Type::TOUCH) {
    _touches.reserve(MAX_TOUCHES);
}

} // namespace kiln
