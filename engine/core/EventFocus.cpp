/*
 * The losing widget comes first in the parameters, although the fields are declared in the other
 * order.
 */
#include "core/EventFocus.h"

namespace kiln {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

} // namespace kiln
