/*
 * Creates and initialises the rich-text element kinds. Each create allocates without throwing and
 * hands the object, with its init, to createAutoreleased. Each subclass init first runs
 * RichElement::init for the shared tag, colour and opacity, then stores its own data. The
 * custom-node element holds one retain on its node, and gives it back on a new init and in the
 * destructor.
 */
#include "ui/RichElement.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln::ui {

// Cannot fail, so subclass inits pass this check whatever the tag, colour or opacity.
bool RichElement::init(int tag, const Color3B& color, GLubyte opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, GLubyte opacity, const std::string& text,
                                         const std::string& fontName, float fontSize) {
    return createAutoreleased(new (std::nothrow) RichElementText(), [&](RichElementText* element) {
        return element->init(tag, color, opacity, text, fontName, fontSize);
    });
}

bool RichElementText::init(int tag, const Color3B& color, GLubyte opacity, const std::string& text,
                           const std::string& fontName, float fontSize) {
    if (!RichElement::init(tag, color, opacity)) {
        return false;
    }
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, GLubyte opacity,
                                           const std::string& filePath) {
    return createAutoreleased(new (std::nothrow) RichElementImage(), [&](RichElementImage* element) {
        return element->init(tag, color, opacity, filePath);
    });
}

bool RichElementImage::init(int tag, const Color3B& color, GLubyte opacity, const std::string& filePath) {
    if (!RichElement::init(tag, color, opacity)) {
        return false;
    }
    _filePath = filePath;
    return true;
}

// Gives back the retain taken by init, and clears the pointer after the release.
RichElementCustomNode::~RichElementCustomNode() {
    if (_customNode) {
        _customNode->release();
        _customNode = nullptr;
    }
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, GLubyte opacity,
                                                     Node* customNode) {
    return createAutoreleased(new (std::nothrow) RichElementCustomNode(), [&](RichElementCustomNode* element) {
        return element->init(tag, color, opacity, customNode);
    });
}

// A null node fails before the base init runs, so the tag, colour and opacity stay unset.
bool RichElementCustomNode::init(int tag, const Color3B& color, GLubyte opacity, Node* customNode) {
    // A custom element without a node has nothing to show.
    if (!customNode || !RichElement::init(tag, color, opacity)) {
        return false;
    }
    // A script may init an element again: the node it held is let go.
    customNode->retain();
    // Retaining the new node before releasing the old one keeps it alive when a script inits the
    // element again with the node it already holds.
    if (_customNode) {
        _customNode->release();
    }
    _customNode = customNode;
    return true;
}

} // namespace kiln::ui
