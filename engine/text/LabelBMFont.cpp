/*
 * Wraps a bitmap-font Label that is created in the constructor and kept as this node's only drawn
 * child. Almost every setter forwards to that label and then copies the label's content size back
 * into this node, so layout queries on the wrapper match what is drawn. Reading the content size
 * also refreshes it from the label. Blend, colour and string reads are answered by the label
 * itself, and letter lookups, including getChildByTag, return the label's letter sprites.
 */
#include "text/LabelBMFont.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/StringUtils.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace kiln {

LabelBMFont* LabelBMFont::create() {
    // A failed nothrow allocation returns null without calling autorelease.
    auto* label = new (std::nothrow) LabelBMFont();
    if (label) {
        label->autorelease();
    }
    return label;
}

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    return createAutoreleased(new (std::nothrow) LabelBMFont(), [&](LabelBMFont* label) {
        return label->initWithString(str, fntFile, width, alignment, imageOffset);
    });
}

LabelBMFont::LabelBMFont() {
    // The child exists from construction, so every method can use _label without a null check.
    _label = Label::create();
    // The child is anchored bottom-left at the wrapper's origin, so it fills the wrapper's content
    // box. The wrapper itself anchors in the middle.
    _label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Node::addChild(_label);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Opacity set on the wrapper cascades down to the label.
    setCascadeOpacityEnabled(true);
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    // If the font file cannot be used, _fntFile and the text are left untouched and creation
    // yields null.
    if (!_label->setBMFontFilePath(fntFile, imageOffset)) {
        return false;
    }
    _fntFile = fntFile;
    // A fractional width is truncated to whole units before it reaches the label.
    _label->setMaxLineWidth(static_cast<unsigned int>(width));
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(str);
    // The content size is taken only after the string is set, because the label's size depends on
    // the laid-out text.
    setContentSize(_label->getContentSize());
    return true;
}

void LabelBMFont::setString(const std::string& newString) {
    _label->setString(newString);
    setContentSize(_label->getContentSize());
}

const std::string& LabelBMFont::getString() const { return _label->getString(); }

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setWidth(float width) {
    _label->setMaxLineWidth(static_cast<unsigned int>(width));
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    setContentSize(_label->getContentSize());
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) { _label->setBlendFunc(blendFunc); }

const BlendFunc& LabelBMFont::getBlendFunc() const { return _label->getBlendFunc(); }

Sprite* LabelBMFont::getLetter(int index) { return _label->getLetter(index); }

Node* LabelBMFont::getChildByTag(int tag) const { return _label->getLetter(tag); }

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
    // Only the file name is compared. Calling again with the same file and a different offset does
    // nothing.
    if (fntFile != _fntFile) {
        _fntFile = fntFile;
        _label->setBMFontFilePath(fntFile, imageOffset);
    }
}

const Size& LabelBMFont::getContentSize() const {
    // Refreshes from the label on every read, so changes made directly through getRenderLabel()
    // are reflected here as well.
    const_cast<LabelBMFont*>(this)->setContentSize(_label->getContentSize());
    return Node::getContentSize();
}

Rect LabelBMFont::getBoundingBox() const { return Node::getBoundingBox(); }

void LabelBMFont::setColor(const Color3B& color) { _label->setColor(color); }

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    _label->setOpacityModifyRGB(isOpacityModifyRGB);
    // _children includes _label, so the label receives the setting a second time here along with
    // any other children.
    for (Node* child : _children) {
        child->setOpacityModifyRGB(isOpacityModifyRGB);
    }
}

bool LabelBMFont::isOpacityModifyRGB() const { return _label->isOpacityModifyRGB(); }

std::string LabelBMFont::getDescription() const {
    return StringUtils::format("<LabelBMFont | Tag = %d, Label = '%s'>", _tag, _label->getString().c_str());
}

} // namespace kiln
