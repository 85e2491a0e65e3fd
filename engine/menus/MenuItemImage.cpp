#include "menus/MenuItemImage.h"

#include <new>

#include "scene/Sprite.h"

namespace kiln {

namespace {

Node* spriteForFile(const std::string& name) {
    return name.empty() ? nullptr : Sprite::create(name);
}

}  // namespace

MenuItemImage* MenuItemImage::create() {
    auto* item = new (std::nothrow) MenuItemImage();
    if (item == nullptr) {
        return nullptr;
    }
    if (!item->init()) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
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
    auto* item = new (std::nothrow) MenuItemImage();
    if (item == nullptr) {
        return nullptr;
    }
    item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    item->autorelease();
    return item;
}

bool MenuItemImage::init() { return initWithNormalImage("", "", "", MenuItemCallback()); }

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const MenuItemCallback& callback) {
    initWithNormalSprite(spriteForFile(normalImage), spriteForFile(selectedImage),
                         spriteForFile(disabledImage), callback);
    return true;
}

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
