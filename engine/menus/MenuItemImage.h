/*
 * Declares a sprite menu item whose three looks come from image file names or sprite frames. The
 * create overloads fill in an empty disabled name or an empty callback where one is not given. All
 * of them reach a single initializer.
 */
#pragma once

#include <string>

#include "menus/MenuItemSprite.h"

namespace kiln {

class SpriteFrame;

// A sprite item built from image files or sprite frames; a missing or
// unreadable file leaves that image empty.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const MenuItemCallback& callback);
    // The overload that all the others forward to.
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const MenuItemCallback& callback);

    // Makes an item with no images and no callback.
    bool init() override;
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const MenuItemCallback& callback);

    // Each replaces the current image for that state with a new sprite made from the frame.
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage() = default;
    ~MenuItemImage() override = default;
};

}  // namespace kiln
