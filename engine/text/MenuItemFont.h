#pragma once

#include <string>

#include "scene/MenuItemLabel.h"

namespace kiln {

// A label item drawn with a system font; new items take the process-wide
// default font name and size.
class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create();
    static MenuItemFont* create(const std::string& value);
    static MenuItemFont* create(const std::string& value, const MenuItemCallback& callback);

    bool initWithString(const std::string& value, const MenuItemCallback& callback);

    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    MenuItemFont() = default;
    ~MenuItemFont() override = default;

    int _fontSize = 0;
    std::string _fontName;
};

}  // namespace kiln
