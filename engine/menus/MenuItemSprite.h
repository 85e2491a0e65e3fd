/*
 * Declares a menu item built from three image nodes, kept as tagged children and shown one at a
 * time according to the enabled and selected state. The normal image sets the item's size. A
 * missing selected or disabled image falls back to the normal look.
 */
#pragma once

#include "menus/MenuItem.h"

namespace kiln {

// A menu item with three image nodes for its normal, selected and disabled
// looks; any of them may be missing.
class MenuItemSprite : public MenuItem {
public:
    // Child tags under which the images are added to the item.
    static const int NORMAL_TAG = 1;
    static const int SELECTED_TAG = 2;
    static const int DISABLED_TAG = 3;

    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite = nullptr);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const MenuItemCallback& callback);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, const MenuItemCallback& callback);

    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const MenuItemCallback& callback);

    Node* getNormalImage() const { return _normalImage; }
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage; }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // Called by each image setter, and by setEnabled when the flag changes.
    virtual void updateImagesVisibility();

protected:
    MenuItemSprite() = default;
    ~MenuItemSprite() override = default;

    // Each one is a child of the item while it is set; replacing it removes the old child.
    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

}  // namespace kiln
