/*
 * Implements a widget that shows text through a bitmap-font Label held as a protected child. Text
 * set before any font file is only stored. setFntFile loads the font, marks it ready and then
 * pushes the stored text to the label, which resizes the widget. Size and text changes only set a
 * dirty flag, and adaptRenderers later rescales and centres the label. If a script removes the
 * label, a new one is built and the font and text are applied again.
 */
#include "ui/TextBMFont.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "text/Label.h"

namespace kiln::ui {

TextBMFont::TextBMFont() = default;

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create() {
    return createAutoreleased(new (std::nothrow) TextBMFont(), [&](TextBMFont* widget) { return widget->init(); });
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename) {
    return createAutoreleased(new (std::nothrow) TextBMFont(), [&](TextBMFont* widget) {
        if (!widget->init()) {
            return false;
        }
        // The font goes in before the text, because setString leaves the label untouched until a
        // font file has been set.
        widget->setFntFile(filename);
        widget->setString(text);
        return true;
    });
}

Ref* TextBMFont::createInstance() { return create(); }

std::string TextBMFont::getDescription() const { return "TextBMFont"; }

void TextBMFont::initRenderer() {
    _labelBMFontRenderer = Label::create();
    if (_labelBMFontRenderer) {
        addProtectedChild(_labelBMFontRenderer, -1, -1);
    }
}

void TextBMFont::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // A label a script took out is let go: a fresh one, with this widget's
    // font and text, takes its place.
    if (child != _labelBMFontRenderer) {
        return;
    }
    // The qualified call builds the new label through this class's initRenderer, even when a
    // subclass overrides it.
    TextBMFont::initRenderer();
    _labelBMFontRendererAdaptDirty = true;
    if (_labelBMFontRenderer && _fntFileHasInit) {
        setFntFile(_fntFileName);
    }
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty()) {
        return;
    }
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
    _fntFileHasInit = true;
    // The stored text is shown now; the label may still hold another string.
    const std::string text = _stringValue;
    // Both copies are cleared first, so setString's equal-to-label early return cannot skip the
    // refresh when the label already holds the same text.
    _stringValue.clear();
    _labelBMFontRenderer->setString("");
    setString(text);
}

void TextBMFont::setString(const std::string& value) {
    // The text is compared with the label's string, not _stringValue, so text stored before a font
    // was set still reaches the label later.
    if (value == _labelBMFontRenderer->getString()) {
        return;
    }
    _stringValue = value;
    if (!_fntFileHasInit) {
        return;
    }
    _labelBMFontRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

ssize_t TextBMFont::getStringLength() const { return _labelBMFontRenderer->getStringLength(); }

void TextBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (_labelBMFontRendererAdaptDirty) {
        labelBMFontScaleChangedWithSize();
        _labelBMFontRendererAdaptDirty = false;
    }
}

Size TextBMFont::getVirtualRendererSize() const { return _labelBMFontRenderer->getContentSize(); }

Node* TextBMFont::getVirtualRenderer() { return _labelBMFontRenderer; }

void TextBMFont::labelBMFontScaleChangedWithSize() {
    // With size ignored, the label stays unscaled. Otherwise it is stretched to fill the widget: a
    // 200x50 widget over a 100x25 label gives scale 2 on both axes. An empty label keeps scale 1
    // and is not moved, which avoids dividing by zero.
    if (_ignoreSize) {
        _labelBMFontRenderer->setScale(1.0f);
    } else {
        const Size textureSize = _labelBMFontRenderer->getContentSize();
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _labelBMFontRenderer->setScale(1.0f);
            return;
        }
        _labelBMFontRenderer->setScaleX(_contentSize.width / textureSize.width);
        _labelBMFontRenderer->setScaleY(_contentSize.height / textureSize.height);
    }
    _labelBMFontRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Widget* TextBMFont::createCloneInstance() { return TextBMFont::create(); }

void TextBMFont::copySpecialProperties(Widget* widget) {
    auto* label = dynamic_cast<TextBMFont*>(widget);
    if (!label) {
        return;
    }
    setFntFile(label->_fntFileName);
    setString(label->_stringValue);
}

} // namespace kiln::ui
