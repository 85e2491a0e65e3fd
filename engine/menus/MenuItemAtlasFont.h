#pragma once

#include <string>

#include "menus/MenuItemLabel.h"

namespace kiln {

// A label item whose label is a LabelAtlas: text in fixed-size cells of a
// character-map image.
class MenuItemAtlasFont : public MenuItemLabel {
public:
    // Null when the character map can't be loaded.
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap);
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap, const MenuItemCallback& callback);

    bool initWithString(const std::string& value, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const MenuItemCallback& callback);

protected:
    MenuItemAtlasFont() = default;
    ~MenuItemAtlasFont() override = default;
};

} // namespace kiln
