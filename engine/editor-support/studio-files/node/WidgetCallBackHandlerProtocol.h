#pragma once

#include <string>

#include "ui/Widget.h"

namespace kilnstudio {

// Implemented by the node class at the root of an editor document to hand
// out the widget callbacks the document names. An empty function means the
// name is unknown.
class WidgetCallBackHandlerProtocol {
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;

    virtual kiln::ui::Widget::ccWidgetTouchCallback findTouchCallback(const std::string& callBackName) = 0;
    virtual kiln::ui::Widget::ccWidgetClickCallback findClickCallback(const std::string& callBackName) = 0;
    virtual kiln::ui::Widget::ccWidgetEventCallback findEventCallback(const std::string& callBackName) = 0;
};

} // namespace kilnstudio
