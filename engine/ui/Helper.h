#pragma once

#include <string>

namespace kiln {
class Node;
}

namespace kiln::ui {

class Widget;

// Searches of a widget tree, a substring by characters, and the switch of
// the layout-component system.
class Helper {
public:
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);
    // Characters from start (counted in UTF-8 characters), length of them;
    // the all-ones length takes the rest. Malformed text gives "".
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);
    static void changeLayoutSystemActiveState(bool active);
    static void doLayout(Node* rootNode);

    Helper() = delete;

private:
    static bool _activeLayout;
};

} // namespace kiln::ui
