/*
 * Text sprite that renders its whole string into a new texture whenever the text, font name or
 * font size changes. create builds it through createAutoreleased, which runs initWithText.
 * initWithText sets up the sprite, stores the three values and renders once. Each setter compares
 * with the stored value first, so setting an unchanged value costs nothing.
 */
#include "text/SystemFontLabel.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/Texture2D.h"

namespace kiln {

SystemFontLabel* SystemFontLabel::create(const std::string& text, const std::string& fontName,
                                         float fontSize) {
    return createAutoreleased(new (std::nothrow) SystemFontLabel(), [&](SystemFontLabel* label) {
        return label->initWithText(text, fontName, fontSize);
    });
}

bool SystemFontLabel::initWithText(const std::string& text, const std::string& fontName, float fontSize) {
    if (!Sprite::init()) {
        return false;
    }
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    // render runs only after all three fields are stored, because it reads every one of them.
    render();
    return true;
}

void SystemFontLabel::render() {
    Texture2D* texture = nullptr;
    if (!_text.empty()) {
        texture = new (std::nothrow) Texture2D();
        if (texture != nullptr &&
            !texture->initWithString(_text.c_str(), _fontName, _fontSize, Size::ZERO, TextHAlignment::LEFT,
                                     TextVAlignment::TOP)) {
            texture->release();
            texture = nullptr;
        }
    }
    if (texture == nullptr) {
        // Only the texture rect is zeroed here; setTexture is not called, so the sprite's texture
        // pointer is left as it was.
        setTextureRect(Rect::ZERO);
        return;
    }
    setTexture(texture);
    const Size size = texture->getContentSize();
    // The rect spans the whole texture, so a 120x24 render gives the rect (0, 0, 120, 24).
    setTextureRect(Rect(0, 0, size.width, size.height));
    // The sprite holds the texture now.
    texture->release();
}

void SystemFontLabel::setString(const std::string& text) {
    // Equal text returns at once without making a new texture.
    if (text != _text) {
        _text = text;
        render();
    }
}

void SystemFontLabel::setSystemFontName(const std::string& fontName) {
    if (fontName != _fontName) {
        _fontName = fontName;
        render();
    }
}

void SystemFontLabel::setSystemFontSize(float fontSize) {
    if (fontSize != _fontSize) {
        _fontSize = fontSize;
        render();
    }
}

}  // namespace kiln
