/*
 * Declares the loaders for nine-slice sprites and quad particle systems, both subclasses of
 * NodeLoader. Each has a static loader() factory built on newLoader, a createNode override that
 * makes the node, and property-handler overrides for the value types that node needs; names a
 * handler does not know are passed on to NodeLoader.
 */
#pragma once

#include "editor-support/builder/NodeLoader.h"

namespace kilnbuilder {

// Nine-slice sprites: frame, colour, opacity, preferred size and insets.
class Scale9SpriteLoader : public NodeLoader {
public:
    // Factory that delegates to newLoader with this class as the type.
    static Scale9SpriteLoader* loader() { return newLoader<Scale9SpriteLoader>(); }

protected:
    // Makes the sprite with its anchor at (0, 0); the parent and reader arguments are unused.
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                     kiln::SpriteFrame* spriteFrame, CCBReader* reader) override;
    void onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Color3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    // Swallows the blendFunc name without applying it; other names are forwarded.
    void onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                   kiln::BlendFunc blendFunc, CCBReader* reader) override;
    // Applies preferedSize and consumes contentSize without effect, so only the preferred size
    // reaches the sprite.
    void onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName, const kiln::Size& size,
                              CCBReader* reader) override;
    // Sets the four insets by name.
    void onHandlePropTypeFloat(kiln::Node* node, kiln::Node* parent, const char* propertyName, float value,
                               CCBReader* reader) override;
};

// Quad particle systems: the emitter's mode, shape, rates, ranges, colours,
// blending and texture.
class ParticleSystemQuadLoader : public NodeLoader {
public:
    // Factory that delegates to newLoader with this class as the type.
    static ParticleSystemQuadLoader* loader() { return newLoader<ParticleSystemQuadLoader>(); }

protected:
    // Makes the particle system with create() and no further setup.
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    // Accepts emitterMode only as 0 or 1.
    void onHandlePropTypeIntegerLabeled(kiln::Node* node, kiln::Node* parent, const char* propertyName, int value,
                                        CCBReader* reader) override;
    void onHandlePropTypePoint(kiln::Node* node, kiln::Node* parent, const char* propertyName, const kiln::Vec2& point,
                               CCBReader* reader) override;
    void onHandlePropTypeFloat(kiln::Node* node, kiln::Node* parent, const char* propertyName, float value,
                               CCBReader* reader) override;
    void onHandlePropTypeInteger(kiln::Node* node, kiln::Node* parent, const char* propertyName, int value,
                                 CCBReader* reader) override;
    // Handles the twelve value/variance pairs of the range table, each read from a two-float
    // array.
    void onHandlePropTypeFloatVar(kiln::Node* node, kiln::Node* parent, const char* propertyName, float* floatVar,
                                  CCBReader* reader) override;
    // Handles startColor and endColor, each from a two-colour array of colour and variance.
    void onHandlePropTypeColor4FVar(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                    kiln::Color4F* colorVar, CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                   kiln::BlendFunc blendFunc, CCBReader* reader) override;
    // Also switches on additive blending whenever a non-null texture is set.
    void onHandlePropTypeTexture(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                 kiln::Texture2D* texture, CCBReader* reader) override;
};

} // namespace kilnbuilder
