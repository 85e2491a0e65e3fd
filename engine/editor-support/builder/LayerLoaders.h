/*
 * Declares a small loader hierarchy: LayerLoader derives from NodeLoader, and the colour, gradient
 * and menu loaders derive from LayerLoader. Because the subclasses do not override the check
 * handler, they all get the touch and accelerometer switches, and their own handlers forward
 * unmatched names to LayerLoader first. Each class has a static loader() factory that calls
 * newLoader with its own type.
 */
#pragma once

#include "editor-support/builder/NodeLoader.h"

namespace kilnbuilder {

// Layers: touch and accelerometer switches.
class LayerLoader : public NodeLoader {
public:
    // Each subclass hides this factory with its own loader(), so calling it through a subclass
    // name returns that subclass.
    static LayerLoader* loader() { return newLoader<LayerLoader>(); }

protected:
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    // Handles touch and accelerometer, consumes the mouse and keyboard names, and forwards the
    // rest.
    void onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
};

// Colour layers: colour, opacity and blending.
class LayerColorLoader : public LayerLoader {
public:
    // Factory that delegates to newLoader with this class as the type.
    static LayerColorLoader* loader() { return newLoader<LayerColorLoader>(); }

protected:
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Color3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                   kiln::BlendFunc blendFunc, CCBReader* reader) override;
};

// Gradient layers: both ends' colours and opacities, the direction, blending.
class LayerGradientLoader : public LayerLoader {
public:
    // Factory that delegates to newLoader with this class as the type.
    static LayerGradientLoader* loader() { return newLoader<LayerGradientLoader>(); }

protected:
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Color3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypePoint(kiln::Node* node, kiln::Node* parent, const char* propertyName, const kiln::Vec2& point,
                               CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                   kiln::BlendFunc blendFunc, CCBReader* reader) override;
};

// Menus start with no content size; their properties are a layer's.
class MenuLoader : public LayerLoader {
public:
    static MenuLoader* loader() { return newLoader<MenuLoader>(); }

protected:
    // Only createNode is overridden; every property handler comes from LayerLoader or NodeLoader.
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
};

} // namespace kilnbuilder
