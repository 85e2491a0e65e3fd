/*
 * Declares a button widget that keeps one nine-slice sprite renderer per state (normal, pressed,
 * disabled) and an optional title label. For each state it records the image name, texture type,
 * cap insets, texture size, and loaded and adapt-dirty flags. The constructor and destructor are
 * protected, so outside code gets instances through the static create functions or createInstance.
 * Size changes, press-state changes and renderer fitting come in as overrides of Widget hooks.
 * Cloning is split between createCloneInstance and copySpecialProperties.
 */
#pragma once

#include <string>

#include "ui/Widget.h"

namespace kiln {
// Label lives in the outer kiln namespace, not kiln::ui; only pointers to it appear here, so a
// forward declaration is enough.
class Label;
}

namespace kiln::ui {

// Forward declared because this header only stores and returns pointers to it.
class Scale9Sprite;

// A widget showing a normal, pressed or disabled image with an optional
// title, nine-slice stretching and a zoom while pressed.
class Button : public Widget {
public:
    static Button* create();
    // Only the normal image is required; the other two images and the texture type have defaults,
    // so create("a.png") is a valid call.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    // The disabled image may be left out; one texture type applies to every image in the call.
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled = "",
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    // The cap-inset getters return references into the button, valid only while it lives.
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const;
    void setTitleFontSize(float size);
    // The size is held as an int, so this always returns a whole number.
    float getTitleFontSize() const { return static_cast<float>(_fontSize); }
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return _fontName; }
    // Can be null: the member starts as nullptr.
    Label* getTitleRenderer() const { return _titleRenderer; }

    virtual Size getNormalSize() const;
    // Whether an image was loaded for each state.
    bool isNormalImageLoaded() const { return _normalTextureLoaded; }
    bool isPressedImageLoaded() const { return _pressedTextureLoaded; }
    bool isDisabledImageLoaded() const { return _disabledTextureLoaded; }
    // These return the stored pointers, which start as nullptr.
    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage = "",
                      const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

protected:
    Button();
    ~Button() override;

    void initRenderer() override;
    // A fresh renderer of one state, added as a part.
    Scale9Sprite* makeStateRenderer();
    // A fresh title renderer, added as a part.
    void makeTitleRenderer();
    void onProtectedChildRemoved(Node* child) override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();
    void updateContentSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    // Starts at 0.1; setZoomScale stores any value without a range check.
    float _zoomScale = 0.1f;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _pressedActionEnabled = false;
    // Per-axis scale factors start at 1.0; only the normal and pressed states have such a pair,
    // and the disabled state keeps none.
    float _normalTextureScaleXInSize = 1.0f;
    float _normalTextureScaleYInSize = 1.0f;
    float _pressedTextureScaleXInSize = 1.0f;
    float _pressedTextureScaleYInSize = 1.0f;
    // All three loaded flags are initialized false.
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    // Adapt-dirty flags start true, unlike the loaded flags.
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    // Default title font name and size; the size is stored as an int even though setTitleFontSize
    // takes a float.
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    // Enumerators are SYSTEM = 0 and TTF; _type starts as SYSTEM.
    enum class FontType { SYSTEM = 0, TTF };
    FontType _type = FontType::SYSTEM;
};

} // namespace kiln::ui
