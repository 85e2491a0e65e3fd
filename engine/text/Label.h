#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "scene/SpriteBatchNode.h"
#include "text/FontAtlas.h"
#include "platform/FontDefinition.h"
#include "text/LabelProtocol.h"
#include "text/TTFConfig.h"

namespace kiln {

class EventListenerCustom;
class Sprite;

enum class LabelEffect { NORMAL = 0, OUTLINE = 1, GLOW = 3 };

// The engine's text node. It draws UTF-8 text with a TrueType font (glyphs in
// a shared font atlas, optionally as distance fields or outlined), a bitmap
// font, a character map, or a system font (the whole text rendered into one
// texture). Setters only mark the label dirty; it lays itself out again when
// it is next visited or measured.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    static const int DistanceFieldFontSize;

    enum class LabelType { TTF = 0, BMFONT = 1, CHARMAP = 2, SYSTEM_FONT = 3 };

    struct LetterInfo {
        FontLetterDefinition def;
        Vec2 position;
        Size contentSize;
        int atlasIndex = 0;
    };

    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   const TextHAlignment& alignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    // --- font selection (false leaves the label reset to the system font) ---
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    // --- text ---
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _originalUTF8String; }
    int getStringNumLines() const;
    int getStringLength() const { return static_cast<int>(_currentUTF16String.size()); }

    // --- effects (drawing in LabelEffects.cpp) ---
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();

    // --- layout ---
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setMaxLineWidth(unsigned int maxLineWidth);
    unsigned int getMaxLineWidth() const { return _maxLineWidth; }
    void setWidth(unsigned int width) { setDimensions(width, _labelHeight); }
    unsigned int getWidth() const { return _labelWidth; }
    void setHeight(unsigned int height) { setDimensions(_labelWidth, height); }
    unsigned int getHeight() const { return _labelHeight; }
    void setDimensions(unsigned int width, unsigned int height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }

    virtual void updateContent();
    // The sprite of the letter at that index of the laid-out text, made on
    // first request; null in system-font mode and for missing letters.
    virtual Sprite* getLetter(int lettetIndex);
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    LabelType getLabelType() const { return _currentLabelType; }
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowNode; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    float getFontScale() const { return _fontScale; }
    int getLetterCount() const { return _limitShowCount; }
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }

    // --- node overrides ---
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    // Children cannot be added from outside: the label makes its own.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using SpriteBatchNode::addChild;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override {}
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using SpriteBatchNode::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using SpriteBatchNode::draw;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void updateColor() override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

protected:
    friend class LabelTextFormatter;

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false, bool useA8Shader = false);
    ~Label() override;

    // A new label made ready by init, autoreleased; deleted when init fails.
    template <class Init>
    static Label* makeLabel(Init init);

    void reset();
    void onDraw(const Mat4& transform, bool transformUpdated);
    void drawShadowWithoutBlur();
    void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
    void createSpriteWithFontDefinition();
    void updateFont();
    void updateShaderProgram();
    // Runs the layout of an atlas label (LabelLayout.cpp).
    virtual void alignText();
    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    bool recordPlaceholderInfo(int spriteIndex);
    void updateQuads();
    void computeStringNumLines();
    bool computeHorizontalKernings(const std::u16string& stringToRender);
    void onPurgeTextures(FontAtlas* atlas);
    // Lays the letters out again over a purged atlas: the page batches and
    // letter sprites go, the quads are made from fresh letter definitions.
    void rebuildAfterPurge();
    // A purge this label did not hear (it was off stage) is caught up here,
    // before the label draws or hands out letters.
    void catchUpWithPurge();
    // Layout units per point of the label's width, height and maximum line
    // width: distance-field glyphs are laid out at their fixed size and
    // scaled by the node, so the limits are divided by that scale.
    float layoutScale() const { return _useDistanceField && _fontScale > 0 ? _fontScale : 1.0f; }
    // The font scale becomes fontScale while the scale scripts see stays.
    void applyFontScale(float fontScale, float userScaleX, float userScaleY);
    void markContentDirty() { _contentDirty = true; }
    void storeTTFConfig(const TTFConfig& config);

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12;
    LabelType _currentLabelType = LabelType::SYSTEM_FONT;

    std::vector<SpriteBatchNode*> _batchNodes;
    FontAtlas* _fontAtlas = nullptr;
    std::vector<LetterInfo> _lettersInfo;

    TTFConfig _fontConfig;
    // The stored configuration's custom glyph text lives here, not with the caller.
    std::string _customGlyphsText;

    Sprite* _textSprite = nullptr;
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;

    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _limitShowCount = 0;

    float _additionalKerning = 0;
    float _commonLineHeight = 0;
    bool _lineBreakWithoutSpaces = false;
    int* _horizontalKernings = nullptr;

    unsigned int _maxLineWidth = 0;
    Size _labelDimensions;
    unsigned int _labelWidth = 0;
    unsigned int _labelHeight = 0;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;

    int _currNumLines = -1;
    std::u16string _currentUTF16String;
    std::string _originalUTF8String;

    float _fontScale = 1.0f;
    bool _useDistanceField;
    bool _useA8Shader;

    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4B _effectColor = Color4B::BLACK;
    Color4F _effectColorF = Color4F::BLACK;
    int _uniformEffectColor = -1;
    int _uniformTextColor = -1;
    CustomCommand _customCommand;

    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor3B = Color3B::BLACK;
    float _shadowOpacity = 0;
    Sprite* _shadowNode = nullptr;

    int _outlineSize = 0;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;

    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    bool _insideBounds = true;

    EventListenerCustom* _purgeTextureListener = nullptr;
    // The atlas's purge count when the letters were last laid out over it.
    unsigned int _atlasPurgeCount = 0;
    // The text colour the text sprite was rendered with.
    Color3B _textSpriteColor = Color3B::WHITE;
};

} // namespace kiln
