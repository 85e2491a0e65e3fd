#pragma once

#include <string>

#include "core/math/Vec2.h"
#include "scene/BlendProtocol.h"
#include "scene/Node.h"
#include "text/LabelProtocol.h"

namespace kiln {

class Label;
class Sprite;

// The older bitmap-font label: a node that owns one Label as its drawing
// child and keeps its own content size in step with it.
class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelBMFont* create();
    // Null when the .fnt file can't be used.
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    void setString(const std::string& newString) override;
    const std::string& getString() const override;
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // The label's letter sprite at that index.
    virtual Sprite* getLetter(int index);

    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }
    Label* getRenderLabel() const { return _label; }

    // Answers the label's letter at index tag, not a tagged child.
    Node* getChildByTag(int tag) const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;
    std::string getDescription() const override;

protected:
    LabelBMFont();
    ~LabelBMFont() override = default;

    std::string _fntFile;
    Label* _label = nullptr;
};

} // namespace kiln
