/*
 * Makes sprites and applies the five properties that sprites handle themselves. Each handler
 * claims one property name and passes every other name on to NodeLoader, so the node-wide and
 * custom properties of a sprite are still applied.
 */
#include "editor-support/builder/SpriteLoader.h"

#include <string>

#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace kilnbuilder {

// Ignores parent and reader; the static_casts in the handlers below rely on this node being a
// Sprite.
kiln::Node* SpriteLoader::createNode(kiln::Node*, CCBReader*) { return kiln::Sprite::create(); }

void SpriteLoader::onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                               kiln::SpriteFrame* spriteFrame, CCBReader* reader) {
    if (std::string(propertyName) == "displayFrame") {
        // A null frame leaves the sprite's current frame in place rather than clearing it.
        if (spriteFrame != nullptr) {
            static_cast<kiln::Sprite*>(node)->setSpriteFrame(spriteFrame);
        }
    } else {
        NodeLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

void SpriteLoader::onHandlePropTypeFlip(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool* flip,
                                        CCBReader* reader) {
    if (std::string(propertyName) == "flip") {
        // Index 0 is the X flag and index 1 the Y flag, so the parsed array needs at least two
        // entries.
        static_cast<kiln::Sprite*>(node)->setFlippedX(flip[0]);
        static_cast<kiln::Sprite*>(node)->setFlippedY(flip[1]);
    } else {
        NodeLoader::onHandlePropTypeFlip(node, parent, propertyName, flip, reader);
    }
}

void SpriteLoader::onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                          kiln::Color3B color, CCBReader* reader) {
    if (std::string(propertyName) == "color") {
        // setColor, and setOpacity below, are called on Node itself, so these two handlers need no
        // cast.
        node->setColor(color);
    } else {
        NodeLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void SpriteLoader::onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                        unsigned char value, CCBReader* reader) {
    if (std::string(propertyName) == "opacity") {
        node->setOpacity(value);
    } else {
        NodeLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void SpriteLoader::onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                             kiln::BlendFunc blendFunc, CCBReader* reader) {
    if (std::string(propertyName) == "blendFunc") {
        // The blend function is set through the Sprite type, hence the cast, which holds only for
        // nodes from createNode above.
        static_cast<kiln::Sprite*>(node)->setBlendFunc(blendFunc);
    } else {
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

} // namespace kilnbuilder
