/*
 * Builds Label nodes for bitmap-font and system-font labels and applies the named properties the
 * reader passes in. Colour, opacity and blending are shared by both loaders through handleShared,
 * which each handler calls with only its own value set and the other two pointers null; the
 * remaining handlers each match one name and forward every other name to NodeLoader. The
 * system-font loader also maps alignment integers and size dimensions onto the label, checking
 * ranges before it casts.
 */
#include "editor-support/builder/LabelLoaders.h"

#include <string>

#include "text/Label.h"

namespace kilnbuilder {

namespace {
// Unchecked cast; valid only for nodes made by these loaders' createNode, both of which return a
// Label.
kiln::Label* label(kiln::Node* node) { return static_cast<kiln::Label*>(node); }

// The properties both label loaders share; false when the name is not one of them.
bool handleShared(kiln::Node* node, const std::string& name, const kiln::Color3B* color, const unsigned char* opacity,
                  const kiln::BlendFunc* blend) {
    // A null pointer means the caller's value type is not this one, so its name is skipped: a
    // colour property named opacity fails the first test, finds opacity null, and returns false so
    // the caller forwards it.
    if (color != nullptr && name == "color") {
        node->setColor(*color);
        return true;
    }
    if (opacity != nullptr && name == "opacity") {
        node->setOpacity(*opacity);
        return true;
    }
    if (blend != nullptr && name == "blendFunc") {
        // Only blending needs the Label cast; colour and opacity are Node setters.
        label(node)->setBlendFunc(*blend);
        return true;
    }
    // False tells the caller to forward the property to NodeLoader.
    return false;
}
} // namespace

// Both loaders create the same Label type; the properties applied afterwards decide which kind of
// font it uses.
kiln::Node* LabelBMFontLoader::createNode(kiln::Node*, CCBReader*) { return kiln::Label::create(); }

void LabelBMFontLoader::onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                               kiln::Color3B color, CCBReader* reader) {
    if (!handleShared(node, propertyName, &color, nullptr, nullptr)) {
        NodeLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void LabelBMFontLoader::onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                             unsigned char value, CCBReader* reader) {
    if (!handleShared(node, propertyName, nullptr, &value, nullptr)) {
        NodeLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void LabelBMFontLoader::onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                  kiln::BlendFunc blendFunc, CCBReader* reader) {
    if (!handleShared(node, propertyName, nullptr, nullptr, &blendFunc)) {
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void LabelBMFontLoader::onHandlePropTypeFntFile(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                const char* fntFile, CCBReader* reader) {
    if (std::string(propertyName) == "fntFile") {
        // The file path is applied with a zero Vec2 as the second argument; the path is not
        // checked here.
        label(node)->setBMFontFilePath(fntFile, kiln::Vec2::ZERO);
    } else {
        NodeLoader::onHandlePropTypeFntFile(node, parent, propertyName, fntFile, reader);
    }
}

void LabelBMFontLoader::onHandlePropTypeText(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                             const char* text, CCBReader* reader) {
    // The text arrives under the property name string.
    if (std::string(propertyName) == "string") {
        label(node)->setString(text);
    } else {
        NodeLoader::onHandlePropTypeText(node, parent, propertyName, text, reader);
    }
}

kiln::Node* LabelTTFLoader::createNode(kiln::Node*, CCBReader*) { return kiln::Label::create(); }

void LabelTTFLoader::onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                            kiln::Color3B color, CCBReader* reader) {
    if (!handleShared(node, propertyName, &color, nullptr, nullptr)) {
        NodeLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                          unsigned char value, CCBReader* reader) {
    if (!handleShared(node, propertyName, nullptr, &value, nullptr)) {
        NodeLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                               kiln::BlendFunc blendFunc, CCBReader* reader) {
    if (!handleShared(node, propertyName, nullptr, nullptr, &blendFunc)) {
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeFontTTF(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                             const char* fontTTF, CCBReader* reader) {
    if (std::string(propertyName) == "fontName") {
        label(node)->setSystemFontName(fontTTF);
    } else {
        NodeLoader::onHandlePropTypeFontTTF(node, parent, propertyName, fontTTF, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeText(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                          const char* text, CCBReader* reader) {
    if (std::string(propertyName) == "string") {
        label(node)->setString(text);
    } else {
        NodeLoader::onHandlePropTypeText(node, parent, propertyName, text, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeFloatScale(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                float value, CCBReader* reader) {
    if (std::string(propertyName) == "fontSize") {
        // fontSize arrives through the scaled-float handler and is passed to the label unchanged.
        label(node)->setSystemFontSize(value);
    } else {
        NodeLoader::onHandlePropTypeFloatScale(node, parent, propertyName, value, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeIntegerLabeled(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                    int value, CCBReader* reader) {
    std::string name = propertyName;
    // Alignments the label has no case for leave it as it is.
    bool known = value >= 0 && value <= 2;
    // The range test is computed for every name but applied only to the two alignment names: value
    // 3 for horizontalAlignment returns without forwarding, while value 3 for any other name still
    // goes to NodeLoader.
    if (name == "horizontalAlignment" || name == "verticalAlignment") {
        if (!known) {
            return;
        }
    }
    if (name == "horizontalAlignment") {
        // setAlignment takes both axes, so the current vertical alignment is read back to keep it;
        // this lets the two alignment properties arrive in either order.
        label(node)->setAlignment(static_cast<kiln::TextHAlignment>(value), label(node)->getVerticalAlignment());
    } else if (name == "verticalAlignment") {
        label(node)->setAlignment(label(node)->getHorizontalAlignment(), static_cast<kiln::TextVAlignment>(value));
    } else {
        NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propertyName, value, reader);
    }
}

void LabelTTFLoader::onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                          const kiln::Size& size, CCBReader* reader) {
    if (std::string(propertyName) == "dimensions") {
        // Turns each side into a whole unsigned count: positive values are truncated, so 120.7
        // becomes 120, and zero, negative or NaN values become 0 instead of casting a negative
        // float to unsigned.
        auto whole = [](float v) { return v > 0 ? static_cast<unsigned int>(v) : 0u; };
        label(node)->setDimensions(whole(size.width), whole(size.height));
    } else {
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
    }
}

} // namespace kilnbuilder
