/*
 * Declares the sprite loader: loader() gives a new autoreleased instance through newLoader,
 * createNode makes a Sprite, and five handler overrides claim sprite property names.
 */
#pragma once

#include "editor-support/builder/NodeLoader.h"

namespace kilnbuilder {

// Sprites: frame, flips, colour, opacity and blending.
class SpriteLoader : public NodeLoader {
public:
    // Null when allocation fails; NodeLoaderLibrary registers this under "CCSprite", and
    // registerNodeLoader ignores a null loader.
    static SpriteLoader* loader() { return newLoader<SpriteLoader>(); }

protected:
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                     kiln::SpriteFrame* spriteFrame, CCBReader* reader) override;
    void onHandlePropTypeFlip(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool* flip,
                              CCBReader* reader) override;
    void onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Color3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                   kiln::BlendFunc blendFunc, CCBReader* reader) override;
};

} // namespace kilnbuilder
