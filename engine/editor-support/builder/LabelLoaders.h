/*
 * Declares the two label loaders, each a NodeLoader subclass with a static loader() factory and a
 * createNode that makes a plain Label. The bitmap-font loader adds the font file and text
 * handlers; the system-font loader adds font name, font size, alignment and dimensions. The
 * colour, opacity and blending handlers appear in both classes and share one helper.
 */
#pragma once

#include "editor-support/builder/NodeLoader.h"

namespace kilnbuilder {

// Labels of bitmap fonts: colour, opacity, blending, the font file and the text.
class LabelBMFontLoader : public NodeLoader {
public:
    // Factory that delegates to newLoader with this class as the type.
    static LabelBMFontLoader* loader() { return newLoader<LabelBMFontLoader>(); }

protected:
    // Returns a new Label; the parent and reader arguments are unused.
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Color3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                   kiln::BlendFunc blendFunc, CCBReader* reader) override;
    // Applies fntFile; other names go to NodeLoader.
    void onHandlePropTypeFntFile(kiln::Node* node, kiln::Node* parent, const char* propertyName, const char* fntFile,
                                 CCBReader* reader) override;
    void onHandlePropTypeText(kiln::Node* node, kiln::Node* parent, const char* propertyName, const char* text,
                              CCBReader* reader) override;
};

// Labels of system fonts: colour, opacity, blending, font, size, text,
// alignments and dimensions.
class LabelTTFLoader : public NodeLoader {
public:
    // Factory that delegates to newLoader with this class as the type.
    static LabelTTFLoader* loader() { return newLoader<LabelTTFLoader>(); }

protected:
    // Returns a new Label, the same type the bitmap-font loader makes.
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Color3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                   kiln::BlendFunc blendFunc, CCBReader* reader) override;
    void onHandlePropTypeFontTTF(kiln::Node* node, kiln::Node* parent, const char* propertyName, const char* fontTTF,
                                 CCBReader* reader) override;
    void onHandlePropTypeText(kiln::Node* node, kiln::Node* parent, const char* propertyName, const char* text,
                              CCBReader* reader) override;
    // Receives fontSize.
    void onHandlePropTypeFloatScale(kiln::Node* node, kiln::Node* parent, const char* propertyName, float value,
                                    CCBReader* reader) override;
    // Sets horizontal or vertical alignment from values 0 to 2; other values for these two names
    // are ignored.
    void onHandlePropTypeIntegerLabeled(kiln::Node* node, kiln::Node* parent, const char* propertyName, int value,
                                        CCBReader* reader) override;
    // Sets whole-number dimensions, with non-positive sides becoming 0.
    void onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName, const kiln::Size& size,
                              CCBReader* reader) override;
};

} // namespace kilnbuilder
