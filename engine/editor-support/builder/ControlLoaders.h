/*
 * Declares the loaders that turn document properties into settings on extension controls and
 * scroll views. ControlLoader adds the switches and the handler every control shares, and
 * ControlButtonLoader builds on it for buttons. ScrollViewLoader derives straight from NodeLoader,
 * so enabled, selected and ccControl are not handled for scroll views here. Each handler is
 * protected and overrides a NodeLoader hook, handling some names and passing the rest up.
 */
#pragma once

#include "editor-support/builder/NodeLoader.h"

namespace kilnbuilder {

// What every extension control takes: its switches and its handler.
class ControlLoader : public NodeLoader {
protected:
    // ControlLoader declares no createNode or loader here; it only adds handling for loaders that
    // derive from it.
    void onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
    void onHandlePropTypeBlockControl(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                      BlockControlData* blockControlData, CCBReader* reader) override;
};

// Control buttons: zoom, label anchor, preferred size and the per-state
// titles, fonts, sizes, backgrounds and colours ("name|1" normal, "|2"
// highlighted, "|3" disabled).
class ControlButtonLoader : public ControlLoader {
public:
    // Made through newLoader for this class.
    static ControlButtonLoader* loader() { return newLoader<ControlButtonLoader>(); }

protected:
    // Returns a new ControlButton; the handlers below cast the node to that type.
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
    // String, font, float-scale, sprite-frame and colour names carry a "|n" state suffix; check,
    // point and size names do not.
    void onHandlePropTypeString(kiln::Node* node, kiln::Node* parent, const char* propertyName, const char* text,
                                CCBReader* reader) override;
    void onHandlePropTypeFontTTF(kiln::Node* node, kiln::Node* parent, const char* propertyName, const char* fontTTF,
                                 CCBReader* reader) override;
    void onHandlePropTypeFloatScale(kiln::Node* node, kiln::Node* parent, const char* propertyName, float value,
                                    CCBReader* reader) override;
    void onHandlePropTypePoint(kiln::Node* node, kiln::Node* parent, const char* propertyName, const kiln::Vec2& point,
                               CCBReader* reader) override;
    void onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName, const kiln::Size& size,
                              CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                     kiln::SpriteFrame* spriteFrame, CCBReader* reader) override;
    void onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Color3B color,
                                CCBReader* reader) override;
};

// Extension scroll views: view size, container document, clipping, bounce,
// scale and direction.
class ScrollViewLoader : public NodeLoader {
public:
    static ScrollViewLoader* loader() { return newLoader<ScrollViewLoader>(); }

protected:
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName, const kiln::Size& size,
                              CCBReader* reader) override;
    // fileNode is the node read for a CCB file property, used as the scroll view's container.
    void onHandlePropTypeCCBFile(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Node* fileNode,
                                 CCBReader* reader) override;
    void onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
    void onHandlePropTypeFloat(kiln::Node* node, kiln::Node* parent, const char* propertyName, float value,
                               CCBReader* reader) override;
    // Direction arrives as a labeled integer and is range-checked before the cast.
    void onHandlePropTypeIntegerLabeled(kiln::Node* node, kiln::Node* parent, const char* propertyName, int value,
                                        CCBReader* reader) override;
};

} // namespace kilnbuilder
