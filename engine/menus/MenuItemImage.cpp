/*
 * Builds sprite menu items from image file names and swaps their images from sprite frames. Each
 * file name becomes a sprite. The sprite item's setters then attach each sprite as a tagged child,
 * remove the one it replaces and refresh which image shows.
 */
#include "menus/MenuItemImage.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Sprite.h"

namespace kiln {

namespace {

// An empty name means no image for that state, so no load is tried.
Node* spriteForFile(const std::string& name) {
    return name.empty() ? nullptr : Sprite::create(name);
}

}  // namespace

MenuItemImage* MenuItemImage::create() {
    return createAutoreleased(new (std::nothrow) MenuItemImage(),
                              [](MenuItemImage* item) { return item->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage) {
    return create(normalImage, selectedImage, "", MenuItemCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage) {
    return create(normalImage, selectedImage, disabledImage, MenuItemCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const MenuItemCallback& callback) {
    return create(normalImage, selectedImage, "", callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const MenuItemCallback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItemImage(), [&](MenuItemImage* item) {
        return item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    });
}

// With all three names empty, the item starts with no images and an empty callback; images can be
// added later through the setters.
bool MenuItemImage::init() { return initWithNormalImage("", "", "", MenuItemCallback()); }

// Returns true even when every sprite is null, so a bad file name still yields an item, just
// without that image.
bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const MenuItemCallback& callback) {
    initWithNormalSprite(spriteForFile(normalImage), spriteForFile(selectedImage),
                         spriteForFile(disabledImage), callback);
    return true;
}

// Each frame setter makes a fresh sprite and passes it to the sprite item's setter, which removes
// the old image from the item.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

}  // namespace kiln
