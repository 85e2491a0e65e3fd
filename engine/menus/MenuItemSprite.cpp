/*
 * Implements a menu item that shows one of three image children for its normal, selected and
 * disabled looks. Each setter attaches its image under a tag, removes the image it replaces and
 * calls updateImagesVisibility, which picks the shown image from the enabled flag. Selection and
 * unselection then switch between the normal and selected images. The item's content size follows
 * the normal image.
 */
#include "menus/MenuItemSprite.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite) {
    return create(normalSprite, selectedSprite, disabledSprite, MenuItemCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite,
                                       const MenuItemCallback& callback) {
    return create(normalSprite, selectedSprite, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const MenuItemCallback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItemSprite(), [&](MenuItemSprite* item) {
        return item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
    });
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const MenuItemCallback& callback) {
    MenuItem::initWithCallback(callback);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (_normalImage != nullptr) {
        setContentSize(_normalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == _normalImage) {
        return;
    }
    // An image the tree refused (one with a parent, or an ancestor of the
    // item) is not kept: nothing would hold it.
    if (image != nullptr) {
        if (!linkChild(image, "MenuItemSprite::setNormalImage", [&] { addChild(image, 0, NORMAL_TAG); })) {
            return;
        }
        // Anchoring at (0, 0) lines the image up with the item's own bottom-left origin.
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (_normalImage != nullptr) {
        removeChild(_normalImage, true);
    }
    _normalImage = image;
    // The item's size follows the new normal image; a null image leaves the old size in place.
    if (_normalImage != nullptr) {
        setContentSize(_normalImage->getContentSize());
    }
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    // A node already used as the normal image is ignored, so one node never fills two slots.
    // Passing null removes the current selected image.
    if (image == _normalImage || image == _selectedImage) {
        return;
    }
    if (image != nullptr) {
        if (!linkChild(image, "MenuItemSprite::setSelectedImage", [&] { addChild(image, 0, SELECTED_TAG); })) {
            return;
        }
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (_selectedImage != nullptr) {
        removeChild(_selectedImage, true);
    }
    _selectedImage = image;
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == _normalImage || image == _disabledImage) {
        return;
    }
    if (image != nullptr) {
        if (!linkChild(image, "MenuItemSprite::setDisabledImage", [&] { addChild(image, 0, DISABLED_TAG); })) {
            return;
        }
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (_disabledImage != nullptr) {
        removeChild(_disabledImage, true);
    }
    _disabledImage = image;
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    // Without a normal image only the flag changes, and no image is shown or hidden.
    if (_normalImage == nullptr) {
        return;
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(false);
    }
    // With no selected image the normal one stays visible, so pressing the item shows no change.
    if (_selectedImage != nullptr) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (_normalImage == nullptr) {
        return;
    }
    _normalImage->setVisible(true);
    if (_selectedImage != nullptr) {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(false);
    }
}

void MenuItemSprite::setEnabled(bool enabled) {
    // Visibility is recomputed only on a real change, so enabling an item that is already enabled
    // leaves a shown selected image in place.
    if (_enabled != enabled) {
        MenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

void MenuItemSprite::updateImagesVisibility() {
    // A disabled item shows only its disabled image. A disabled item with no disabled image falls
    // through and shows its normal image, so it looks enabled.
    if (!_enabled && _disabledImage != nullptr) {
        if (_normalImage != nullptr) {
            _normalImage->setVisible(false);
        }
        if (_selectedImage != nullptr) {
            _selectedImage->setVisible(false);
        }
        _disabledImage->setVisible(true);
        return;
    }
    // Every other case resets to the normal look, which also clears a selected look.
    if (_normalImage != nullptr) {
        _normalImage->setVisible(true);
    }
    if (_selectedImage != nullptr) {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(false);
    }
}

}  // namespace kiln
