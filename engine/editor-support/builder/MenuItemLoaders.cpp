/*
 * Wires menu items to their callbacks and enabled state, and gives image menu items their three
 * sprite frames. MenuItemLoader turns a block property into a callback that calls a member
 * function on a target. MenuItemImageLoader creates the image item and forwards unknown
 * sprite-frame names to MenuItemLoader's handler.
 */
#include "editor-support/builder/MenuItemLoaders.h"

#include <string>

#include "menus/MenuItem.h"
#include "menus/MenuItemImage.h"

namespace kilnbuilder {

void MenuItemLoader::onHandlePropTypeBlock(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                           BlockData* blockData, CCBReader* reader) {
    // Any name other than block goes to NodeLoader before the block data is looked at.
    if (std::string(propertyName) != "block") {
        NodeLoader::onHandlePropTypeBlock(node, parent, propertyName, blockData, reader);
        return;
    }
    // Missing data, handler or target drops the block silently; it is not forwarded.
    if (blockData == nullptr || blockData->mSELMenuHandler == nullptr || blockData->_target == nullptr) {
        return;
    }
    kiln::Ref* target = blockData->_target;
    MenuHandler handler = blockData->mSELMenuHandler;
    // The lambda copies the target pointer and the member-function pointer, then calls the handler
    // on the target with the sender.
    static_cast<kiln::MenuItem*>(node)->setCallback([target, handler](kiln::Ref* sender) { (target->*handler)(sender); });
}

void MenuItemLoader::onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                                           CCBReader* reader) {
    if (std::string(propertyName) == "isEnabled") {
        // Unchecked cast; the node must be a MenuItem.
        static_cast<kiln::MenuItem*>(node)->setEnabled(check);
    } else {
        NodeLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
    }
}

kiln::Node* MenuItemImageLoader::createNode(kiln::Node*, CCBReader*) { return kiln::MenuItemImage::create(); }

void MenuItemImageLoader::onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                      kiln::SpriteFrame* spriteFrame, CCBReader* reader) {
    std::string name = propertyName;
    auto* item = static_cast<kiln::MenuItemImage*>(node);
    if (name == "normalSpriteFrame") {
        // Null frames are skipped for all three states, so the item keeps its current frame.
        if (spriteFrame != nullptr) {
            item->setNormalSpriteFrame(spriteFrame);
        }
    } else if (name == "selectedSpriteFrame") {
        if (spriteFrame != nullptr) {
            item->setSelectedSpriteFrame(spriteFrame);
        }
    } else if (name == "disabledSpriteFrame") {
        if (spriteFrame != nullptr) {
            item->setDisabledSpriteFrame(spriteFrame);
        }
    } else {
        MenuItemLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

} // namespace kilnbuilder
