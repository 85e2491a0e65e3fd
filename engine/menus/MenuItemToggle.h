#pragma once

#include <climits>

#include "core/Vector.h"
#include "menus/MenuItem.h"

namespace kiln {

// An item that shows one of its sub-items and moves to the next on each
// activation.
class MenuItemToggle : public MenuItem {
public:
    static const int CURRENT_ITEM_TAG;

    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    static MenuItemToggle* createWithCallback(const MenuItemCallback& callback,
                                              const Vector<MenuItem*>& menuItems);

    bool initWithItem(MenuItem* item);

    void addSubItem(MenuItem* item);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(unsigned int index);
    // Null when there is no sub-item at the selected index.
    MenuItem* getSelectedItem();
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    Vector<MenuItem*>& getSubItems() { return _subItems; }
    void setSubItems(const Vector<MenuItem*>& items) { _subItems = items; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemToggle() = default;
    ~MenuItemToggle() override;

    unsigned int _selectedIndex = 0;
    Vector<MenuItem*> _subItems;
};

}  // namespace kiln
