/*
 * Declares the Text widget: a label in a system or TrueType font with setters for text, font,
 * area, alignment, colour and effects. It also holds the base scale and offset that press-state
 * scaling uses, and the font type the setters branch on.
 */
#pragma once

#include <string>

#include "text/Label.h"
#include "ui/Widget.h"

namespace kiln::ui {

// A widget showing one label in a system font or a TrueType file, with an
// optional area, alignment, colour and effects, growing while pressed when
// asked to.
class Text : public Widget {
public:
    // SYSTEM uses a named system font; TTF uses a font file path.
    enum class Type { SYSTEM = 0, TTF };

    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    static Ref* createInstance();

    void setString(const std::string& text);
    const std::string& getString() const;
    ssize_t getStringLength() const;
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    Type getType() const { return _type; }
    // Enables growth by _onSelectedScaleOffset while pressed.
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    // By default a black shadow is offset 2 right and 2 down, with no blur.
    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    // The default outline size of -1 is passed on to the label as is.
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    void enableGlow(const Color4B& glowColor);
    void disableEffect();

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;
    bool init() override;
    // Sets string, font name and size after the base init.
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);

protected:
    Text();
    ~Text() override;

    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void labelScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    bool _touchScaleChangeEnabled = false;
    // Base scales, updated by each fit and restored when the press ends.
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    // Recorded name only; the label's font is set once setFontName runs.
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    // Added to both base scales while pressed.
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    // Chosen by setFontName; it decides the path setFontSize takes and whether glow applies.
    Type _type = Type::SYSTEM;
};

} // namespace kiln::ui
