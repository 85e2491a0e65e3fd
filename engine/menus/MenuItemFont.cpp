/*
 * Builds label menu items from text drawn in a system font, taking the font name and size from
 * process-wide defaults that the static setters change. Each item copies those defaults when it is
 * initialized, so changing them affects only items made afterwards. The per-item setters change
 * one item's font and resize the item to fit the new label.
 */
#include "menus/MenuItemFont.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "text/Label.h"

namespace kiln {

namespace {

int s_globalFontSize = 32;

// A function-local static is built on first use, so the name is ready even when it is asked for
// during other static initialization.
std::string& globalFontName() {
    static std::string name = "Marker Felt";
    return name;
}

}  // namespace

void MenuItemFont::setFontSize(int size) { s_globalFontSize = size; }

int MenuItemFont::getFontSize() { return s_globalFontSize; }

void MenuItemFont::setFontName(const std::string& name) { globalFontName() = name; }

const std::string& MenuItemFont::getFontName() { return globalFontName(); }

MenuItemFont* MenuItemFont::create() { return create("", MenuItemCallback()); }

MenuItemFont* MenuItemFont::create(const std::string& value) { return create(value, MenuItemCallback()); }

MenuItemFont* MenuItemFont::create(const std::string& value, const MenuItemCallback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItemFont(), [&](MenuItemFont* item) {
        return item->initWithString(value, callback);
    });
}

bool MenuItemFont::initWithString(const std::string& value, const MenuItemCallback& callback) {
    _fontName = globalFontName();
    _fontSize = s_globalFontSize;
    Node* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                              TextHAlignment::LEFT, TextVAlignment::TOP);
    initWithLabel(label, callback);
    return true;
}

// Only a Label gets the new size; for any other label node the stored value changes but the item
// is not resized.
void MenuItemFont::setFontSizeObj(int size) {
    _fontSize = size;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(static_cast<float>(_fontSize));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name) {
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontName(_fontName);
        setContentSize(label->getContentSize());
    }
}

}  // namespace kiln
