/*
 * Declares the reference-counted pieces that RichText lays out. A base holds a tag, colour,
 * opacity and a Type tag, and subclasses add a text run, an image file or a custom node. Each
 * subclass constructor sets its own Type. RichText is a friend of every class here and reads the
 * protected fields directly.
 */
#pragma once

#include <string>

#include "core/Ref.h"
#include <GLES2/gl2.h>

#include "core/Types.h"

namespace kiln {
class Node;
}

namespace kiln::ui {

// One piece of rich text: a coloured text run, an image or any node.
class RichElement : public Ref {
public:
    // A bare RichElement keeps the default TEXT, so the kind alone does not prove the object is a
    // RichElementText.
    enum class Type { TEXT = 0, IMAGE, CUSTOM };

    RichElement() = default;
    ~RichElement() override = default;

    bool init(int tag, const Color3B& color, GLubyte opacity);
    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    GLubyte getOpacity() const { return _opacity; }

protected:
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color;
    // Full opacity on the 0 to 255 scale of a GLubyte.
    GLubyte _opacity = 255;

    friend class RichText;
};

class RichElementText : public RichElement {
public:
    RichElementText() { _type = Type::TEXT; }

    static RichElementText* create(int tag, const Color3B& color, GLubyte opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    bool init(int tag, const Color3B& color, GLubyte opacity, const std::string& text, const std::string& fontName,
              float fontSize);

protected:
    std::string _text;
    std::string _fontName;
    // Zero until init; RichText leaves out any text whose size is not above zero.
    float _fontSize = 0.0f;

    friend class RichText;
};

class RichElementImage : public RichElement {
public:
    RichElementImage() { _type = Type::IMAGE; }

    static RichElementImage* create(int tag, const Color3B& color, GLubyte opacity, const std::string& filePath);
    bool init(int tag, const Color3B& color, GLubyte opacity, const std::string& filePath);

protected:
    std::string _filePath;

    friend class RichText;
};

class RichElementCustomNode : public RichElement {
public:
    RichElementCustomNode() { _type = Type::CUSTOM; }
    ~RichElementCustomNode() override;

    static RichElementCustomNode* create(int tag, const Color3B& color, GLubyte opacity, Node* customNode);
    bool init(int tag, const Color3B& color, GLubyte opacity, Node* customNode);

protected:
    Node* _customNode = nullptr;

    friend class RichText;
};

} // namespace kiln::ui
