#include "ui/RichElement.h"

#include <new>

#include "scene/Node.h"

namespace kiln::ui {

bool RichElement::init(int tag, const Color3B& color, GLubyte opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, GLubyte opacity, const std::string& text,
                                         const std::string& fontName, float fontSize) {
    auto* element = new (std::nothrow) RichElementText();
    if (element && element->init(tag, color, opacity, text, fontName, fontSize)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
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
    auto* element = new (std::nothrow) RichElementImage();
    if (element && element->init(tag, color, opacity, filePath)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

bool RichElementImage::init(int tag, const Color3B& color, GLubyte opacity, const std::string& filePath) {
    if (!RichElement::init(tag, color, opacity)) {
        return false;
    }
    _filePath = filePath;
    return true;
}

RichElementCustomNode::~RichElementCustomNode() {
    if (_customNode) {
        _customNode->release();
        _customNode = nullptr;
    }
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, GLubyte opacity,
                                                     Node* customNode) {
    auto* element = new (std::nothrow) RichElementCustomNode();
    if (element && element->init(tag, color, opacity, customNode)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

bool RichElementCustomNode::init(int tag, const Color3B& color, GLubyte opacity, Node* customNode) {
    // A custom element without a node has nothing to show.
    if (!customNode || !RichElement::init(tag, color, opacity)) {
        return false;
    }
    _customNode = customNode;
    _customNode->retain();
    return true;
}

} // namespace kiln::ui
