/*
 * Shows one sub-item at a time as its only tagged child and moves to the next one on each
 * activation, wrapping after the last. The factories and initWithItem reset the index to UINT_MAX
 * before calling setSelectedIndex(0), so the first sub-item becomes the child and gives the toggle
 * its size. selected and unselected reach only the shown sub-item, while setEnabled reaches every
 * sub-item.
 */
#include "menus/MenuItemToggle.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

// Tag under which the shown sub-item is added as a child, so setSelectedIndex can find the one
// shown before and remove it.
const int MenuItemToggle::CURRENT_ITEM_TAG = static_cast<int>(0xC0C05001u);

// Makes a toggle with no sub-items. The index stays UINT_MAX, so a later addSubItem followed by
// setSelectedIndex(0) or activate shows the first item.
MenuItemToggle* MenuItemToggle::create() { return create(nullptr); }

MenuItemToggle* MenuItemToggle::create(MenuItem* item) {
    return createAutoreleased(new (std::nothrow) MenuItemToggle(),
                              [&](MenuItemToggle* toggle) { return toggle->initWithItem(item); });
}

MenuItemToggle* MenuItemToggle::createWithCallback(const MenuItemCallback& callback,
                                                   const Vector<MenuItem*>& menuItems) {
    auto* toggle = new (std::nothrow) MenuItemToggle();
    if (toggle == nullptr) {
        return nullptr;
    }
    toggle->MenuItem::initWithCallback(callback);
    // The vector is copied as given, and its first item becomes the shown child below.
    toggle->_subItems = menuItems;
    // This is the same reset as in initWithItem. With an empty menuItems the index stays UINT_MAX,
    // and getSelectedItem returns null.
    toggle->_selectedIndex = UINT_MAX;
    toggle->setSelectedIndex(0);
    toggle->setCascadeColorEnabled(true);
    toggle->setCascadeOpacityEnabled(true);
    toggle->autorelease();
    return toggle;
}

// Every sub-item gets cleanup, whether it is shown as the child at the moment or not.
MenuItemToggle::~MenuItemToggle() {
    for (MenuItem* item : _subItems) {
        item->cleanup();
    }
}

bool MenuItemToggle::initWithItem(MenuItem* item) {
    MenuItem::initWithCallback(MenuItemCallback());
    if (item != nullptr) {
        _subItems.pushBack(item);
    }
    // Makes the following setSelectedIndex(0) take effect.
    _selectedIndex = UINT_MAX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (item != nullptr) {
        _subItems.pushBack(item);
    }
}

void MenuItemToggle::setSelectedIndex(unsigned int index) {
    // Ignores the current index, an empty list and out-of-range values, so a bad index keeps the
    // shown item. UINT_MAX can never pass this test, which is why setting it first forces the next
    // call to take effect.
    if (index == _selectedIndex || _subItems.empty() || index >= static_cast<unsigned int>(_subItems.size())) {
        return;
    }
    _selectedIndex = index;
    if (Node* current = getChildByTag(CURRENT_ITEM_TAG)) {
        // Passing false takes the old sub-item off display without cleaning it up, so it can be
        // shown again later.
        current->removeFromParentAndCleanup(false);
    }
    MenuItem* item = _subItems.at(static_cast<ssize_t>(_selectedIndex));
    addChild(item, 0, CURRENT_ITEM_TAG);
    // The toggle takes the shown sub-item's size and centres it. For example, a 40x20 item sits at
    // (20, 10).
    const Size& s = item->getContentSize();
    setContentSize(s);
    item->setPosition(Vec2(s.width / 2, s.height / 2));
}

MenuItem* MenuItemToggle::getSelectedItem() {
    // Covers the UINT_MAX reset and an index left past the end after setSubItems shrinks the list.
    if (_selectedIndex >= static_cast<unsigned int>(_subItems.size())) {
        return nullptr;
    }
    return _subItems.at(static_cast<ssize_t>(_selectedIndex));
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) {
        item->selected();
    }
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) {
        item->unselected();
    }
}

void MenuItemToggle::activate() {
    // Only an enabled toggle with sub-items moves on. With 3 items, index 2 becomes (2+1)%3 = 0,
    // and UINT_MAX wraps to 0 as well. The base activate runs either way, after the index has
    // moved.
    if (_enabled && !_subItems.empty()) {
        const auto count = static_cast<unsigned int>(_subItems.size());
        setSelectedIndex((_selectedIndex + 1) % count);
    }
    MenuItem::activate();
}

void MenuItemToggle::setEnabled(bool enabled) {
    // Only a real change is passed on, and it reaches every sub-item, shown or not.
    if (_enabled != enabled) {
        MenuItem::setEnabled(enabled);
        for (MenuItem* item : _subItems) {
            item->setEnabled(enabled);
        }
    }
}

}  // namespace kiln
