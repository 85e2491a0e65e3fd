#pragma once

#include "core/Event.h"

namespace kiln {

namespace ui {
class Widget;
}

// A focus move between two widgets; either may be null. The widgets are only
// carried, never retained or read.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }
    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace kiln
