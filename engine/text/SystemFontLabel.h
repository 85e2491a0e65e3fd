#pragma once

#include <string>

#include "scene/Sprite.h"
#include "text/LabelProtocol.h"

namespace kiln {

// A one-line text sprite drawn with a system font: the text node of font
// menu items. Its content size follows the rendered text at once.
class SystemFontLabel : public Sprite, public LabelProtocol {
public:
    static SystemFontLabel* create(const std::string& text, const std::string& fontName, float fontSize);

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _text; }

    // Each re-renders when the value differs from the current one.
    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return _fontName; }
    void setSystemFontSize(float fontSize);
    float getSystemFontSize() const { return _fontSize; }

protected:
    SystemFontLabel() = default;
    ~SystemFontLabel() override = default;

    bool initWithText(const std::string& text, const std::string& fontName, float fontSize);
    // Renders the text into a new texture and shows it; an empty text or a
    // failed render shows nothing (zero size).
    void render();

    std::string _text;
    std::string _fontName;
    float _fontSize = 0.0f;
};

}  // namespace kiln
