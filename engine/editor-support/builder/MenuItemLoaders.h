#pragma once

#include "editor-support/builder/NodeLoader.h"

namespace kilnbuilder {

// What every menu item takes: its handler and its enabled switch.
class MenuItemLoader : public NodeLoader {
protected:
    void onHandlePropTypeBlock(kiln::Node* node, kiln::Node* parent, const char* propertyName, BlockData* blockData,
                               CCBReader* reader) override;
    void onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
};

// Image menu items: their normal, selected and disabled frames.
class MenuItemImageLoader : public MenuItemLoader {
public:
    static MenuItemImageLoader* loader() { return newLoader<MenuItemImageLoader>(); }

protected:
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                     kiln::SpriteFrame* spriteFrame, CCBReader* reader) override;
};

} // namespace kilnbuilder
