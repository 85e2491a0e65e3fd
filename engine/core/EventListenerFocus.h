/*
 * Declares the focus listener: one public callback taking the widget that lost focus and the one
 * that gained it.
 */
#pragma once

#include <functional>

#include "core/EventListener.h"

namespace kiln {

namespace ui {
class Widget;
}

// Told which widget lost focus and which gained it.
class EventListenerFocus : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    using FocusCallback = std::function<void(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)>;

    static EventListenerFocus* create();

    EventListenerFocus();
    ~EventListenerFocus() override;
    bool init();

    EventListenerFocus* clone() override;
    bool checkAvailable() override;

    // Set after create and read on each event. It must be non-empty for the listener to be
    // registered.
    FocusCallback onFocusChanged;
};

} // namespace kiln
