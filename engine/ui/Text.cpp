/*
 * Shows one Label as the widget's protected child. Setters that change the label's measure
 * (string, font, size, area) push the label's size to the widget and set a dirty flag.
 * adaptRenderers then either leaves the label at its natural size or sets its dimensions to the
 * widget and scales it to fill, recording that scale as the base the press state grows from. A
 * font name that exists as a file is loaded as TrueType; any other name is used as a system font.
 */
#include "ui/Text.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "platform/FileUtils.h"

namespace kiln::ui {

Text::Text() = default;

Text::~Text() = default;

Text* Text::create() {
    return createAutoreleased(new (std::nothrow) Text(), [&](Text* text) { return text->init(); });
}

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize) {
    return createAutoreleased(new (std::nothrow) Text(), [&](Text* text) {
        return text->init(textContent, fontName, fontSize);
    });
}

Ref* Text::createInstance() { return create(); }

bool Text::init() { return Widget::init(); }

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize) {
    // The label is created during Widget::init, so it exists before the setters below.
    if (!Widget::init()) {
        return false;
    }
    // The string is set before the font; setFontName uses _fontSize, which stays at its default
    // until setFontSize runs next.
    setString(textContent);
    setFontName(fontName);
    // The size is truncated to an integer: 12.7 becomes 12.
    setFontSize(static_cast<int>(fontSize));
    return true;
}

std::string Text::getDescription() const { return "Label"; }

void Text::initRenderer() {
    _labelRenderer = Label::create();
    // The label is added only when Label::create returned one.
    if (_labelRenderer) {
        addProtectedChild(_labelRenderer, -1, -1);
    }
}

void Text::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // A label a script took out is let go: a blank one takes its place.
    if (child != _labelRenderer) {
        return;
    }
    // The qualified call runs this class's version even in a subclass.
    Text::initRenderer();
    updateContentSizeWithTextureSize(_labelRenderer ? _labelRenderer->getContentSize() : Size::ZERO);
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text) {
    // An unchanged string skips the remeasure and refit.
    if (text == _labelRenderer->getString()) {
        return;
    }
    _labelRenderer->setString(text);
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

const std::string& Text::getString() const { return _labelRenderer->getString(); }

ssize_t Text::getStringLength() const { return _labelRenderer->getStringLength(); }

void Text::setFontSize(int size) {
    // The path is chosen by the current font type; the size is stored either way, so a later
    // switch to TrueType in setFontName uses it.
    if (_type == Type::SYSTEM) {
        _labelRenderer->setSystemFontSize(static_cast<float>(size));
    } else {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    }
    _fontSize = size;
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setFontName(const std::string& name) {
    // The file check decides the type: a name found as a file becomes the TrueType path, and any
    // other name is passed on as a system font name.
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        // A refresh is requested only when leaving TrueType for a system font.
        if (_type == Type::TTF) {
            _labelRenderer->requestSystemFontRefresh();
        }
        _type = Type::SYSTEM;
    }
    _fontName = name;
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setTextAreaSize(const Size& size) {
    // The sizes are truncated to whole units; the area is remembered as the custom size only when
    // not ignoring size.
    _labelRenderer->setDimensions(static_cast<unsigned int>(size.width), static_cast<unsigned int>(size.height));
    if (!_ignoreSize) {
        _customSize = size;
    }
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

const Size& Text::getTextAreaSize() const { return _labelRenderer->getDimensions(); }

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const { return _labelRenderer->getHorizontalAlignment(); }

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const { return _labelRenderer->getVerticalAlignment(); }

void Text::setTextColor(const Color4B& color) { _labelRenderer->setTextColor(color); }

const Color4B& Text::getTextColor() const { return _labelRenderer->getTextColor(); }

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _labelRenderer->enableOutline(outlineColor, outlineSize);
}

void Text::enableGlow(const Color4B& glowColor) {
    // Glow is applied only to TrueType text; for system fonts the call does nothing.
    if (_type == Type::TTF) {
        _labelRenderer->enableGlow(glowColor);
    }
}

void Text::disableEffect() { _labelRenderer->disableEffect(); }

void Text::onPressStateChangedToNormal() {
    if (!_touchScaleChangeEnabled) {
        return;
    }
    // Restores the base scale recorded by the last fit.
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::onPressStateChangedToPressed() {
    if (!_touchScaleChangeEnabled) {
        return;
    }
    // The pressed scale is the base plus the offset: a base of 1 gives 1.5.
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

// Disabled text shows no change.
void Text::onPressStateChangedToDisabled() {}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    if (_labelRendererAdaptDirty) {
        labelScaleChangedWithSize();
        _labelRendererAdaptDirty = false;
    }
}

Size Text::getVirtualRendererSize() const { return _labelRenderer->getContentSize(); }

Node* Text::getVirtualRenderer() { return _labelRenderer; }

void Text::labelScaleChangedWithSize() {
    if (_ignoreSize) {
        // When ignoring size, zero dimensions let the label size itself, and the base scale
        // returns to 1.
        _labelRenderer->setDimensions(0, 0);
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = _normalScaleValueY = 1.0f;
    } else {
        // Otherwise the text area is the widget size, and the label is then scaled to fill it.
        _labelRenderer->setDimensions(static_cast<unsigned int>(_contentSize.width),
                                      static_cast<unsigned int>(_contentSize.height));
        const Size textureSize = _labelRenderer->getContentSize();
        // A label with no size cannot be scaled; it stays at scale 1, its base scale and position
        // are left unchanged, and it returns early.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _labelRenderer->setScale(1.0f);
            return;
        }
        const float scaleX = _contentSize.width / textureSize.width;
        const float scaleY = _contentSize.height / textureSize.height;
        _labelRenderer->setScaleX(scaleX);
        _labelRenderer->setScaleY(scaleY);
        // These become the base for the press-state scaling.
        _normalScaleValueX = scaleX;
        _normalScaleValueY = scaleY;
    }
    _labelRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Widget* Text::createCloneInstance() { return Text::create(); }

void Text::copySpecialProperties(Widget* widget) {
    auto* label = dynamic_cast<Text*>(widget);
    if (!label) {
        return;
    }
    // Font name, size and string are copied in that order, then the alignments and the text area;
    // the content size comes last, so the clone ends at the source's size.
    setFontName(label->_fontName);
    setFontSize(label->getFontSize());
    setString(label->getString());
    setTouchScaleChangeEnabled(label->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(label->_labelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(label->_labelRenderer->getVerticalAlignment());
    setTextAreaSize(label->_labelRenderer->getDimensions());
    setContentSize(label->getContentSize());
}

} // namespace kiln::ui
