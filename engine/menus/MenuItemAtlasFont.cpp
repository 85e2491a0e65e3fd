/*
 * Builds a label menu item whose label is a LabelAtlas made from a character-map image, then hands
 * that label to the label item's setup, which adds the zoom and the disabled grey. The overload
 * without a callback forwards an empty one.
 */
#include "menus/MenuItemAtlasFont.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "text/LabelAtlas.h"

namespace kiln {

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap) {
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, MenuItemCallback());
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap,
                                             const MenuItemCallback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItemAtlasFont(), [&](MenuItemAtlasFont* item) {
        return item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, callback);
    });
}

bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const MenuItemCallback& callback) {
    // The cast makes a start character above 127 on a signed-char platform arrive as 128–255
    // rather than as a negative value.
    LabelAtlas* label = LabelAtlas::create(value, charMapFile, itemWidth, itemHeight,
                                           static_cast<unsigned char>(startCharMap));
    // A map that fails to load fails init here, before any label item state is set.
    if (!label) {
        return false;
    }
    return initWithLabel(label, callback);
}

} // namespace kiln
