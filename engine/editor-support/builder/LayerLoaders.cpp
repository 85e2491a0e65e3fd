/*
 * Creates layers, colour layers, gradient layers and menus and applies their named properties.
 * LayerLoader handles the touch and accelerometer switches; the colour and gradient loaders handle
 * their own names and forward the rest to LayerLoader, which sends whatever it does not know on to
 * NodeLoader. Each handler casts the node to the type its own createNode returns.
 */
#include "editor-support/builder/LayerLoaders.h"

#include <string>

#include "menus/Menu.h"
#include "scene/Layer.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"

namespace kilnbuilder {

kiln::Node* LayerLoader::createNode(kiln::Node*, CCBReader*) { return kiln::Layer::create(); }

void LayerLoader::onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                                        CCBReader* reader) {
    std::string name = propertyName;
    // Unchecked cast, valid only for nodes made by this loader or its subclasses, whose createNode
    // results are layers.
    auto* layer = static_cast<kiln::Layer*>(node);
    if (name == "isTouchEnabled") {
        layer->setTouchEnabled(check);
    } else if (name == "isAccelerometerEnabled") {
        layer->setAccelerometerEnabled(check);
    } else if (name == "isMouseEnabled" || name == "isKeyboardEnabled") {
        // Desktop-only switches of the editor: nothing to apply here.
    } else {
        NodeLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
    }
}

kiln::Node* LayerColorLoader::createNode(kiln::Node*, CCBReader*) { return kiln::LayerColor::create(); }

void LayerColorLoader::onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                              kiln::Color3B color, CCBReader* reader) {
    // Colour and opacity use the Node setters directly; only blending needs the LayerColor cast.
    if (std::string(propertyName) == "color") {
        node->setColor(color);
    } else {
        // Forwarded to LayerLoader rather than NodeLoader, so the whole chain of handlers stays in
        // play.
        LayerLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void LayerColorLoader::onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                            unsigned char value, CCBReader* reader) {
    if (std::string(propertyName) == "opacity") {
        node->setOpacity(value);
    } else {
        LayerLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void LayerColorLoader::onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                 kiln::BlendFunc blendFunc, CCBReader* reader) {
    if (std::string(propertyName) == "blendFunc") {
        static_cast<kiln::LayerColor*>(node)->setBlendFunc(blendFunc);
    } else {
        LayerLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

kiln::Node* LayerGradientLoader::createNode(kiln::Node*, CCBReader*) { return kiln::LayerGradient::create(); }

void LayerGradientLoader::onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                 kiln::Color3B color, CCBReader* reader) {
    std::string name = propertyName;
    auto* gradient = static_cast<kiln::LayerGradient*>(node);
    // A plain color name is not taken here; it falls through to LayerLoader, which does not
    // override this handler, and so reaches NodeLoader.
    if (name == "startColor") {
        gradient->setStartColor(color);
    } else if (name == "endColor") {
        gradient->setEndColor(color);
    } else {
        LayerLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void LayerGradientLoader::onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                               unsigned char value, CCBReader* reader) {
    std::string name = propertyName;
    auto* gradient = static_cast<kiln::LayerGradient*>(node);
    // Each end's opacity is set separately; a plain opacity name goes on up the chain.
    if (name == "startOpacity") {
        gradient->setStartOpacity(value);
    } else if (name == "endOpacity") {
        gradient->setEndOpacity(value);
    } else {
        LayerLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void LayerGradientLoader::onHandlePropTypePoint(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                const kiln::Vec2& point, CCBReader* reader) {
    // vector sets the gradient's direction as a 2D point.
    if (std::string(propertyName) == "vector") {
        static_cast<kiln::LayerGradient*>(node)->setVector(point);
    } else {
        LayerLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
    }
}

void LayerGradientLoader::onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                    kiln::BlendFunc blendFunc, CCBReader* reader) {
    if (std::string(propertyName) == "blendFunc") {
        static_cast<kiln::LayerGradient*>(node)->setBlendFunc(blendFunc);
    } else {
        LayerLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

kiln::Node* MenuLoader::createNode(kiln::Node*, CCBReader*) {
    kiln::Menu* menu = kiln::Menu::create();
    if (menu != nullptr) {
        // The content size is reset to Size::ZERO right after create; the null check skips that
        // when create fails.
        menu->setContentSize(kiln::Size::ZERO);
    }
    return menu;
}

} // namespace kilnbuilder
