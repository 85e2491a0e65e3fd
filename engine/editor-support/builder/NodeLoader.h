/*
 * Declares the loader that turns one record of a builder document into a node. The loader makes
 * the node in createNode, reads each property with a parsePropType method and passes the value to
 * the matching onHandlePropType method. Subclasses override createNode and the handlers for their
 * own property names, and send every other name back to the base, as SpriteLoader does. Two free
 * helpers turn editor positions and scales into engine values. newLoader builds the autoreleased
 * instance that SpriteLoader::loader returns.
 */
#pragma once

#include <new>
#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Types.h"
#include "core/Value.h"
#include "core/math/Vec2.h"
#include "editor-support/builder/CCBInterfaces.h"

namespace kiln {
class Animation;
class Node;
class SpriteFrame;
class Texture2D;
} // namespace kiln

namespace kilnbuilder {

// Only declared here; every method takes the reader as a pointer, so the full class is not needed
// in this header.
class CCBReader;

// Where a point of `positionType` lands in a container of `containerSize`.
kiln::Vec2 getAbsolutePosition(const kiln::Vec2& point, int positionType, const kiln::Size& containerSize,
                               const std::string& propertyName);
// Scales `node`, by the resolution scale as well when `scaleType` asks for it.
void setRelativeScale(kiln::Node* node, float scaleX, float scaleY, int scaleType, const std::string& propertyName);

// A new autoreleased loader of type T, or null.
template <class T>
T* newLoader() {
    // Nothrow new yields null instead of throwing when allocation fails, so the caller of a loader
    // factory must check for null.
    T* made = new (std::nothrow) T();
    if (made != nullptr) {
        // Autoreleased only when made; whoever keeps the loader, such as a NodeLoaderLibrary map,
        // must hold its own reference to it.
        made->autorelease();
    }
    return made;
}

// Makes the nodes of one class and applies their properties. Parsing reads a
// value (always, so the stream advances); handling applies it by name. The
// base applies what every node has and keeps unknown scalars as custom
// properties; loaders of other classes override createNode and their handlers.
class NodeLoader : public kiln::Ref {
public:
    // Factory for the plain node loader, which NodeLoaderLibrary::registerDefaultNodeLoaders
    // registers under "CCNode".
    static NodeLoader* loader();
    ~NodeLoader() override;

    // Virtual entry point for one record; parent is passed on because createNode and every parse
    // and handle method take it as well.
    virtual kiln::Node* loadNode(kiln::Node* parent, CCBReader* reader);
    // Virtual, so a subclass can wrap the whole property pass; the per-property reading and
    // applying goes through the private parseOne.
    virtual void parseProperties(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    // The map lives in the loader, not in a node, and a library keeps one loader per class name,
    // so the returned reference is valid only while the loader lives.
    virtual const kiln::ValueMap& getCustomProperties() const { return _customProperties; }

protected:
    // Subclass handlers may static_cast node to the type this returns, as SpriteLoader does with
    // Sprite, so overriding one means the other must match; both arguments may go unused.
    virtual kiln::Node* createNode(kiln::Node* parent, CCBReader* reader);

    // Position is the only point type whose parser takes the property name, like
    // getAbsolutePosition, which places the point inside a container size.
    virtual kiln::Vec2 parsePropTypePosition(kiln::Node* node, kiln::Node* parent, CCBReader* reader,
                                             const char* propertyName);
    virtual kiln::Vec2 parsePropTypePoint(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual kiln::Vec2 parsePropTypePointLock(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual kiln::Size parsePropTypeSize(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    // Pointer results here and in FloatVar, FloatXY, Color4FVar and Flip carry several values that
    // the matching handler reads by index.
    virtual float* parsePropTypeScaleLock(kiln::Node* node, kiln::Node* parent, CCBReader* reader,
                                          const char* propertyName);
    virtual float parsePropTypeFloat(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    // Degrees, Check, SpriteFrame, Byte and Color3 parsers also take the property name, so what
    // they read can depend on which property it is.
    virtual float parsePropTypeDegrees(kiln::Node* node, kiln::Node* parent, CCBReader* reader,
                                       const char* propertyName);
    virtual float parsePropTypeFloatScale(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual int parsePropTypeInteger(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual int parsePropTypeIntegerLabeled(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual float* parsePropTypeFloatVar(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual bool parsePropTypeCheck(kiln::Node* node, kiln::Node* parent, CCBReader* reader, const char* propertyName);
    virtual kiln::SpriteFrame* parsePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, CCBReader* reader,
                                                        const char* propertyName);
    virtual kiln::Animation* parsePropTypeAnimation(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual kiln::Texture2D* parsePropTypeTexture(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual unsigned char parsePropTypeByte(kiln::Node* node, kiln::Node* parent, CCBReader* reader,
                                            const char* propertyName);
    virtual kiln::Color3B parsePropTypeColor3(kiln::Node* node, kiln::Node* parent, CCBReader* reader,
                                              const char* propertyName);
    virtual kiln::Color4F* parsePropTypeColor4FVar(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    // The returned array holds the X flag then the Y flag, the order
    // SpriteLoader::onHandlePropTypeFlip reads them in.
    virtual bool* parsePropTypeFlip(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual kiln::BlendFunc parsePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual std::string parsePropTypeFntFile(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual std::string parsePropTypeString(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual std::string parsePropTypeText(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual std::string parsePropTypeFontTTF(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual BlockData* parsePropTypeBlock(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual BlockControlData* parsePropTypeBlockControl(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual kiln::Node* parsePropTypeCCBFile(kiln::Node* node, kiln::Node* parent, CCBReader* reader);
    virtual float* parsePropTypeFloatXY(kiln::Node* node, kiln::Node* parent, CCBReader* reader);

    // Handlers get the parsed value and the property name; an override should compare the name and
    // pass any name it does not claim to the NodeLoader version, so base and custom properties are
    // still applied.
    virtual void onHandlePropTypePosition(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                          const kiln::Vec2& position, CCBReader* reader);
    virtual void onHandlePropTypePoint(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                       const kiln::Vec2& point, CCBReader* reader);
    virtual void onHandlePropTypePointLock(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                           const kiln::Vec2& point, CCBReader* reader);
    virtual void onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                      const kiln::Size& size, CCBReader* reader);
    virtual void onHandlePropTypeScaleLock(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                           float* scaleLock, CCBReader* reader);
    virtual void onHandlePropTypeFloat(kiln::Node* node, kiln::Node* parent, const char* propertyName, float value,
                                       CCBReader* reader);
    virtual void onHandlePropTypeDegrees(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                         float degrees, CCBReader* reader);
    virtual void onHandlePropTypeFloatScale(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                            float value, CCBReader* reader);
    virtual void onHandlePropTypeInteger(kiln::Node* node, kiln::Node* parent, const char* propertyName, int value,
                                         CCBReader* reader);
    virtual void onHandlePropTypeIntegerLabeled(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                int value, CCBReader* reader);
    virtual void onHandlePropTypeFloatVar(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                          float* floatVar, CCBReader* reader);
    virtual void onHandlePropTypeFloatXY(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                         float* pFoatVar, CCBReader* reader);
    virtual void onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                                       CCBReader* reader);
    virtual void onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                             kiln::SpriteFrame* spriteFrame, CCBReader* reader);
    virtual void onHandlePropTypeAnimation(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                           kiln::Animation* animation, CCBReader* reader);
    virtual void onHandlePropTypeTexture(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                         kiln::Texture2D* texture, CCBReader* reader);
    virtual void onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                      unsigned char value, CCBReader* reader);
    virtual void onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                        kiln::Color3B color, CCBReader* reader);
    virtual void onHandlePropTypeColor4FVar(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                            kiln::Color4F* colorVar, CCBReader* reader);
    virtual void onHandlePropTypeFlip(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool* flip,
                                      CCBReader* reader);
    virtual void onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                           kiln::BlendFunc blendFunc, CCBReader* reader);
    // The string parsers return std::string but these handlers take const char*, so a handler that
    // keeps the text should copy it rather than keep the pointer.
    virtual void onHandlePropTypeFntFile(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                         const char* fntFile, CCBReader* reader);
    virtual void onHandlePropTypeString(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                        const char* text, CCBReader* reader);
    virtual void onHandlePropTypeText(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                      const char* text, CCBReader* reader);
    virtual void onHandlePropTypeFontTTF(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                         const char* fontTTF, CCBReader* reader);
    virtual void onHandlePropTypeBlock(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                       BlockData* blockData, CCBReader* reader);
    virtual void onHandlePropTypeBlockControl(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                              BlockControlData* blockControlData, CCBReader* reader);
    virtual void onHandlePropTypeCCBFile(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                         kiln::Node* fileNode, CCBReader* reader);

private:
    // Reads one value of `type` and, when `apply`, hands it to its handler.
    void parseOne(int type, kiln::Node* node, kiln::Node* parent, const std::string& name, bool apply,
                  CCBReader* reader);
    // Const, so finding the container size changes no loader state; its kiln::Size result is the
    // type getAbsolutePosition takes as containerSize.
    kiln::Size containerSize(kiln::Node* parent, CCBReader* reader) const;
    // Static and given only the property name, so any parser can call it without loader state.
    static void unexpected(const char* propertyName);

    // Private, so subclasses reach it only through getCustomProperties, which returns it by const
    // reference.
    kiln::ValueMap _customProperties;
};

} // namespace kilnbuilder
