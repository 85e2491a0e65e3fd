#pragma once

#include <rapidjson/document.h>

namespace kiln::ui {
class Widget;
}

namespace kilnstudio {

class CsbLoader;
struct stExpCsbNode;

// What the old-format drivers (GUI files, JSON node files) ask of a widget
// reader. Slot order matters to nothing in C++, but is kept stable: the old
// JSON operation first, then the old binary one.
class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() {}
    // Applies an old JSON options object to a widget the driver created.
    virtual void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) = 0;
    // Applies an old binary options node to such a widget.
    virtual void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) = 0;
};

} // namespace kilnstudio
