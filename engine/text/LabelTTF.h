/*
 * Declares a system-font label node whose text, font, alignment, dimension and styling calls are
 * matched by a Label it owns, which getRenderLabel exposes. It implements LabelProtocol so menu
 * code can reach its text, and BlendProtocol for blending. It also overrides content size,
 * bounding box and visit. Because the constructor and destructor are protected, the static create
 * functions are the way to make one.
 */
#pragma once

#include <string>

#include "core/Geometry.h"
#include "scene/BlendProtocol.h"
#include "scene/Node.h"
#include "platform/FontDefinition.h"
#include "text/LabelProtocol.h"

namespace kiln {

class Label;

// The older system-font label: a node that owns one Label as its drawing
// child, forwards to it, and refreshes its own content size when visited.
class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    // Takes the definition by non-const reference, unlike setTextDefinition.
    static LabelTTF* createWithFontDefinition(const std::string& string, FontDefinition& textDefinition);

    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& string, FontDefinition& textDefinition);

    void setTextDefinition(const FontDefinition& theDefinition);
    const FontDefinition& getTextDefinition() const;

    // The update-texture arguments are accepted and ignored.
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);

    void setString(const std::string& label) override;
    const std::string& getString() const override;
    TextHAlignment getHorizontalAlignment() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    const Size& getDimensions() const;
    void setDimensions(const Size& dim);
    float getFontSize() const;
    void setFontSize(float fontSize);
    const std::string& getFontName() const;
    void setFontName(const std::string& fontName);

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // These flip setters are virtual, unlike the other setters, so subclasses can replace them.
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);
    Label* getRenderLabel() const { return _renderLabel; }

    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    std::string getDescription() const override;

protected:
    // Protected, so instances come from the create functions.
    LabelTTF();
    ~LabelTTF() override = default;

    Label* _renderLabel = nullptr;
    bool _contentDirty = false;
};

} // namespace kiln
