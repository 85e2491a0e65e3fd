/*
 * Builds menu items whose label is a character-map LabelAtlas. The overload without a callback
 * passes an empty callback. Allocation uses nothrow new, the item is autoreleased on success, and
 * it is deleted with a null result when allocation, label creation or label setup fails.
 */
#include "text/MenuItemAtlasFont.h"

#include <new>

#include "text/LabelAtlas.h"

namespace kiln {

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap) {
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, MenuItemCallback());
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap,
                                             const MenuItemCallback& callback) {
    auto* item = new (std::nothrow) MenuItemAtlasFont();
    if (item && item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const MenuItemCallback& callback) {
    LabelAtlas* label = LabelAtlas::create(value, charMapFile, itemWidth, itemHeight,
                                           static_cast<unsigned char>(startCharMap));
    if (!label) {
        return false;
    }
    return initWithLabel(label, callback);
}

} // namespace kiln
