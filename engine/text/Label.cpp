/*
 * Creates labels, switches them between TTF, bitmap-font, character-map and system-font sources,
 * and keeps them laid out lazily. Each factory runs setters inside makeLabel, and a false return
 * from its init lambda discards the label. Setters only flag _contentDirty or _systemFontDirty;
 * getContentSize, getStringNumLines and visiting run updateFont and then updateContent, which
 * either lays out atlas glyphs through alignText or renders the whole text into one sprite. The
 * label holds one cache reference to its font atlas and hears purge events for it. For
 * distance-field fonts it folds a font scale into the node scale while its scale getters keep
 * returning what scripts set.
 */
#include "text/Label.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"
#include "scene/Sprite.h"
#include "text/ContentScale.h"
#include "text/FontAtlasCache.h"

namespace kiln {

// Size the distance-field glyphs are laid out at; setTTFConfig scales the node by fontSize / 50,
// so a 25-point font at content scale 1 gets a font scale of 0.5.
const int Label::DistanceFieldFontSize = 50;

template <class Init>
Label* Label::makeLabel(Init init) {
    return createAutoreleased(new (std::nothrow) Label(), init);
}

// --- creation ---

Label* Label::create() {
    // Nothing to set up: the label keeps the system-font defaults that reset() gave it in the
    // constructor.
    return makeLabel([](Label*) { return true; });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // These setters only store values and mark the label dirty; the text texture is rendered at
    // the first measurement or visit.
    return makeLabel([&](Label* label) {
        label->setAlignment(hAlignment, vAlignment);
        label->setSystemFontName(font);
        label->setSystemFontSize(fontSize);
        label->setDimensions(static_cast<unsigned int>(dimensions.width),
                             static_cast<unsigned int>(dimensions.height));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return makeLabel([&](Label* label) {
        label->setAlignment(hAlignment, vAlignment);
        // Checked before asking the atlas cache, so a missing file fails creation with a log line
        // instead of a reset label.
        if (!FileUtils::getInstance()->isFileExist(fontFile)) {
            log("Label: no font file '%s'", fontFile.c_str());
            return false;
        }
        // The size is truncated to an integer, so 12.7 becomes 12; DYNAMIC means glyphs are added
        // to the atlas as the text needs them.
        TTFConfig config(fontFile.c_str(), static_cast<int>(fontSize), GlyphCollection::DYNAMIC);
        if (!label->setTTFConfig(config)) {
            return false;
        }
        // setDimensions also sets the maximum line width to the given width, so a nonzero width
        // wraps the text.
        label->setDimensions(static_cast<unsigned int>(dimensions.width),
                             static_cast<unsigned int>(dimensions.height));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment alignment,
                            int maxLineWidth) {
    return makeLabel([&](Label* label) {
        label->setAlignment(alignment, TextVAlignment::TOP);
        if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath)) {
            log("Label: no font file '%s'", ttfConfig.fontFilePath.c_str());
            return false;
        }
        if (!label->setTTFConfig(ttfConfig)) {
            return false;
        }
        // Takes effect here because no label width has been set; setMaxLineWidth ignores its
        // argument while a fixed width is in place.
        label->setMaxLineWidth(static_cast<unsigned int>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               const TextHAlignment& alignment, int maxLineWidth, const Vec2& imageOffset) {
    return makeLabel([&](Label* label) {
        label->setAlignment(alignment, TextVAlignment::TOP);
        // On failure setBMFontFilePath has already reset the label, and returning false drops it.
        if (!label->setBMFontFilePath(bmfontFilePath, imageOffset)) {
            return false;
        }
        label->setMaxLineWidth(static_cast<unsigned int>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return makeLabel([&](Label* label) { return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return makeLabel([&](Label* label) { return label->setCharMap(texture, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    return makeLabel([&](Label* label) { return label->setCharMap(plistFile); });
}

// Any atlas passed in is handed to reset() in the body below, which returns it to the cache and
// clears the pointer.
Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas),
      _hAlignment(hAlignment),
      _vAlignment(vAlignment),
      _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    reset();
    // The purge listener is registered only when scene services and a dispatcher exist; it is
    // bound to this node with scene-graph priority, and onPurgeTextures ignores events for other
    // atlases.
    if (SceneServices* director = SceneServices::peek()) {
        if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
            _purgeTextureListener = EventListenerCustom::create(FontAtlas::EVENT_PURGE_TEXTURES, [this](EventCustom* event) {
                onPurgeTextures(static_cast<FontAtlas*>(event->getUserData()));
            });
            dispatcher->addEventListenerWithSceneGraphPriority(_purgeTextureListener, this);
        }
    }
}

// Frees the kerning array, gives back the atlas reference and drops the retain taken on the reused
// letter sprite in setFontAtlas.
Label::~Label() {
    delete[] _horizontalKernings;
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    if (_reusedLetter) {
        _reusedLetter->setBatchNode(nullptr);
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
}

void Label::reset() {
    // getScaleX divides by the font scale only while _useDistanceField is set, so the user scale
    // is read before the flag is cleared: with a font scale of 0.5 and a raw node scale of 1, the
    // user scale is 2, and after applyFontScale(1) the node scale is 2.
    if (_useDistanceField || _fontScale != 1.0f) {
        // Without a distance-field font the node keeps only the scale set on it.
        const float userScaleX = getScaleX();
        const float userScaleY = getScaleY();
        _useDistanceField = false;
        applyFontScale(1.0f, userScaleX, userScaleY);
    }
    // Also clears the stored copy of any custom glyph text.
    storeTTFConfig(TTFConfig());
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12;
    // The label itself is always the first batch node; extra page batches follow it.
    _batchNodes.clear();
    _batchNodes.push_back(this);
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _currentLabelType = LabelType::SYSTEM_FONT;
    _currLabelEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    // Children go through the batch or the plain node path depending on _textureAtlas; the text
    // and shadow sprites were children, so their pointers are only cleared.
    removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    if (_reusedLetter) {
        _reusedLetter->setBatchNode(nullptr);
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
}

// Copies the custom glyph text into _customGlyphsText and points the stored configuration at that
// copy, so the caller's buffer may go away; a null pointer stays null.
void Label::storeTTFConfig(const TTFConfig& config) {
    _fontConfig = config;
    _customGlyphsText = config.customGlyphs ? config.customGlyphs : "";
    _fontConfig.customGlyphs = config.customGlyphs ? _customGlyphsText.c_str() : nullptr;
}

// --- font selection ---

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // Taken under the old font scale: a new configuration keeps what scripts set.
    const float userScaleX = getScaleX();
    // Read before setFontAtlas below can change _useDistanceField or _fontScale, since getScaleY
    // depends on both.
    const float userScaleY = getScaleY();
    // A non-null atlas comes with one reference that setFontAtlas takes over; on failure the whole
    // label falls back to the system-font defaults.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (!atlas) {
        reset();
        return false;
    }
    _systemFontDirty = false;
    _currentLabelType = LabelType::TTF;
    // setFontAtlas may reset the font scale to 1 when the configuration is not a distance-field
    // one, using the scale it reads at that point.
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    storeTTFConfig(ttfConfig);
    // An outline wins over a distance field: both the distance-field flag and the A8 shader are
    // turned off, even if setFontAtlas just turned them on.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
    // Leaving the distance field (an outline, a plain configuration) brings
    // the node back to the scale scripts set.
    if (_fontConfig.distanceFieldEnabled) {
        // Example: a 100-point distance-field font at content scale 1 gives a font scale of 2, so
        // a user scale of 1 becomes a node scale of 2.
        applyFontScale((static_cast<float>(_fontConfig.fontSize) / DistanceFieldFontSize) * textContentScale(),
                       userScaleX, userScaleY);
    } else if (_fontScale != 1.0f) {
        applyFontScale(1.0f, userScaleX, userScaleY);
    }
    return true;
}

// Callers set _useDistanceField to match before or after this, because the scale getters divide by
// _fontScale only while it is set. Example: user scale 1.5 and font scale 0.5 give a raw node
// scale of 0.75.
void Label::applyFontScale(float fontScale, float userScaleX, float userScaleY) {
    _fontScale = fontScale;
    Node::setScale(userScaleX * fontScale, userScaleY * fontScale);
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    // The path is kept only when the atlas loaded, so a failed call leaves the previous path.
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// All three character-map overloads differ only in how the cache finds the atlas; none of them use
// distance fields or the A8 shader.
bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

// The caller passes one cache reference; the label keeps exactly one reference to its current
// atlas.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    const float userScaleX = getScaleX();
    const float userScaleY = getScaleY();
    // A repeated atlas returns early, so the distance-field and shader flags passed in are not
    // applied in this case.
    if (atlas == _fontAtlas) {
        // The caller's extra reference goes back to the cache.
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _fontAtlas = atlas;
    // Snapshot of the purge count; catchUpWithPurge compares against it to spot a purge the
    // listener missed.
    _atlasPurgeCount = _fontAtlas ? _fontAtlas->getPurgeCount() : 0;
    Texture2D* page = _fontAtlas ? _fontAtlas->getTexture(0) : nullptr;
    // Once the batch exists only its texture is swapped to page 0; a blend function set by the
    // user (_blendFuncDirty) is kept.
    if (_textureAtlas) {
        _textureAtlas->setTexture(page);
        if (!_blendFuncDirty) {
            updateBlendFunc();
        }
    } else if (page) {
        // The first atlas initialises the batch node on its first page with room for 30 quads.
        SpriteBatchNode::initWithTexture(page, 30);
    }
    // The reused letter sprite is created once, retained, and kept until reset or destruction.
    if (!_reusedLetter) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter) {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        }
    }
    if (_reusedLetter && _textureAtlas) {
        _reusedLetter->setBatchNode(this);
    }
    if (_fontAtlas) {
        // The atlas's line height replaces any value set earlier with setLineHeight.
        _commonLineHeight = _fontAtlas->getCommonLineHeight();
        _contentDirty = true;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // Leaving the distance field brings the node scale back to what scripts set.
    if (!_useDistanceField && _fontScale != 1.0f) {
        applyFontScale(1.0f, userScaleX, userScaleY);
    }
    // TTF labels choose their effect and shader in setTTFConfig after this returns; the other font
    // types always start with no effect.
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// Only a real change marks the font dirty; updateFont then runs at the next measurement and gives
// up any font atlas.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont != _systemFont) {
        _systemFont = systemFont;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize) {
    if (_systemFontSize != fontSize) {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

// --- text and geometry ---

void Label::setString(const std::string& text) {
    // Identical text returns early, leaving the layout untouched.
    if (text == _originalUTF8String) {
        return;
    }
    _originalUTF8String = text;
    _contentDirty = true;
    std::u16string utf16;
    // If the conversion fails, the UTF-16 copy keeps its previous text while the UTF-8 string is
    // replaced.
    if (StringUtils::UTF8ToUTF16(_originalUTF8String, utf16)) {
        _currentUTF16String = utf16;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(unsigned int maxLineWidth) {
    // Ignored while a fixed width is set: after setDimensions(200, 0), setMaxLineWidth(100) leaves
    // 200.
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(unsigned int width, unsigned int height) {
    if (height != _labelHeight || width != _labelWidth) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions.width = static_cast<float>(width);
        _labelDimensions.height = static_cast<float>(height);
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace != _lineBreakWithoutSpaces) {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        _contentDirty = true;
    }
}

void Label::setLineHeight(float height) {
    if (_commonLineHeight != height) {
        _commonLineHeight = height;
        _contentDirty = true;
    }
}

// A system-font label draws one prebuilt sprite and reports a line height of 0.
float Label::getLineHeight() const { return _textSprite ? 0.0f : _commonLineHeight; }

void Label::setAdditionalKerning(float space) {
    if (_additionalKerning != space) {
        _additionalKerning = space;
        _contentDirty = true;
    }
}

// Lays the label out on demand, casting away const, so the count reflects the latest setters.
int Label::getStringNumLines() const {
    if (_contentDirty) {
        const_cast<Label*>(this)->updateContent();
    }
    return _currNumLines;
}

// updateFont runs first because it marks the content dirty; the other order would lay out with the
// old font.
const Size& Label::getContentSize() const {
    auto* self = const_cast<Label*>(this);
    if (_systemFontDirty) {
        self->updateFont();
    }
    if (_contentDirty) {
        self->updateContent();
    }
    return Node::getContentSize();
}

// Called for its side effect of bringing the size up to date before the box is taken.
Rect Label::getBoundingBox() const {
    getContentSize();
    return Node::getBoundingBox();
}

std::string Label::getDescription() const {
    std::string utf8;
    StringUtils::UTF16ToUTF8(_currentUTF16String, utf8);
    return StringUtils::format("<Label | Tag = %d, Label = '%s'>", _tag, utf8.c_str());
}

void Label::updateContent() {
    std::u16string utf16;
    // Converted again from the UTF-8 source, so the UTF-16 copy follows it whenever the conversion
    // succeeds.
    if (StringUtils::UTF8ToUTF16(_originalUTF8String, utf16)) {
        _currentUTF16String = utf16;
    }
    computeStringNumLines();
    if (_fontAtlas) {
        // Kerning needs an atlas font; system-font text is spaced by the texture renderer.
        computeHorizontalKernings(_currentUTF16String);
    }
    // The previous system-font sprite and its shadow are removed before any new layout is built.
    if (_textSprite) {
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
        if (_shadowNode) {
            Node::removeChild(_shadowNode, true);
            _shadowNode = nullptr;
        }
    }
    if (_fontAtlas) {
        alignText();
    } else {
        // In compatible mode the definition given to setFontDefinition is used unchanged.
        if (!_compatibleMode) {
            _fontDefinition._fontName = _systemFont;
            _fontDefinition._fontSize = static_cast<int>(_systemFontSize);
            _fontDefinition._alignment = _hAlignment;
            _fontDefinition._vertAlignment = _vAlignment;
            _fontDefinition._dimensions.width = static_cast<float>(_labelWidth);
            _fontDefinition._dimensions.height = static_cast<float>(_labelHeight);
            _fontDefinition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
            _fontDefinition._shadow._shadowEnabled = false;
            // A stroke is drawn only for the outline effect with a positive size.
            if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
                _fontDefinition._stroke._strokeEnabled = true;
                _fontDefinition._stroke._strokeSize = static_cast<float>(_outlineSize);
                _fontDefinition._stroke._strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
            } else {
                _fontDefinition._stroke._strokeEnabled = false;
            }
        }
        createSpriteWithFontDefinition();
    }
    // Cleared last, after both layout paths have run.
    _contentDirty = false;
}

void Label::updateFont() {
    if (_fontAtlas) {
        // Extra page batches go with the atlas they drew from.
        for (size_t i = 1; i < _batchNodes.size(); ++i) {
            Node::removeChild(_batchNodes[i], true);
        }
        _batchNodes.clear();
        _batchNodes.push_back(this);
        if (_reusedLetter) {
            _reusedLetter->setBatchNode(_textureAtlas ? this : nullptr);
        }
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
        if (_textureAtlas) {
            _textureAtlas->removeAllQuads();
        }
    }
    _contentDirty = true;
    _systemFontDirty = false;
}

void Label::createSpriteWithFontDefinition() {
    // Reached only without an atlas, so the label is treated as a system-font label from here on.
    _currentLabelType = LabelType::SYSTEM_FONT;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return;
    }
    // The reference made by new is released on every path below.
    if (!texture->initWithString(_originalUTF8String.c_str(), _fontDefinition)) {
        // Nothing to show (empty text or no font): the label stays empty.
        texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    texture->release();
    if (!_textSprite) {
        return;
    }
    // Remembered so later colour changes can compare against the colour baked into the texture.
    _textSpriteColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    _textSprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(_textSprite->getContentSize());
    // A blend function set by the user carries over to each new text sprite.
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    // Node::addChild is called directly because Label's own addChild overrides ignore every child.
    Node::addChild(_textSprite, 0, Node::INVALID_TAG);
    // The new child has not been through a colour update yet, so the label's displayed colour and
    // opacity are passed down now.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _fontDefinition = textDefinition;
    // The definition's shadow becomes the label's own shadow effect and is cleared from the stored
    // copy; an opacity of 0.5 gives alpha 127.
    if (_fontDefinition._shadow._shadowEnabled) {
        _fontDefinition._shadow._shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(textDefinition._shadow._shadowOpacity * 255)),
                     _fontDefinition._shadow._shadowOffset, static_cast<int>(_fontDefinition._shadow._shadowBlur));
    }
    _compatibleMode = true;
    // The text sprite shows the definition: a new one is rendered once, at
    // the next update, instead of every frame.
    _contentDirty = true;
}

// Only a TTF label laid out over the purged atlas rebuilds; other labels ignore the event.
void Label::onPurgeTextures(FontAtlas* atlas) {
    if (atlas != _fontAtlas || _currentLabelType != LabelType::TTF) {
        return;
    }
    rebuildAfterPurge();
}

void Label::catchUpWithPurge() {
    // Runs the rebuild when the atlas was purged since the last layout and no event reached this
    // label.
    if (_fontAtlas && _fontAtlas->getPurgeCount() != _atlasPurgeCount && _currentLabelType == LabelType::TTF) {
        rebuildAfterPurge();
    }
}

void Label::rebuildAfterPurge() {
    // The count is taken first so catchUpWithPurge does not rebuild a second time for the same
    // purge.
    _atlasPurgeCount = _fontAtlas->getPurgeCount();
    // Removes the page batches and letter sprites built from the purged textures; the reused
    // letter is then attached to the label again.
    removeAllChildrenWithCleanup(true);
    _batchNodes.clear();
    _batchNodes.push_back(this);
    if (_reusedLetter) {
        _reusedLetter->setBatchNode(this);
    }
    // A pending content change needs the full update; otherwise only the letters are placed again.
    if (_contentDirty) {
        updateContent();
    } else {
        alignText();
    }
}

// --- scale: distance-field labels draw their fixed-size glyphs scaled ---

void Label::setScale(float scale) {
    // The user's scale is multiplied by the font scale, and getScale divides it back out: with a
    // font scale of 0.5, setScale(2) stores 1 and getScale returns 2.
    if (_useDistanceField) {
        scale *= _fontScale;
    }
    Node::setScale(scale);
}

void Label::setScale(float scaleX, float scaleY) {
    if (_useDistanceField) {
        scaleX *= _fontScale;
        scaleY *= _fontScale;
    }
    Node::setScale(scaleX, scaleY);
}

void Label::setScaleX(float scaleX) {
    if (_useDistanceField) {
        scaleX *= _fontScale;
    }
    Node::setScaleX(scaleX);
}

void Label::setScaleY(float scaleY) {
    if (_useDistanceField) {
        scaleY *= _fontScale;
    }
    Node::setScaleY(scaleY);
}

float Label::getScaleX() const { return _useDistanceField ? _scaleX / _fontScale : _scaleX; }

float Label::getScaleY() const { return _useDistanceField ? _scaleY / _fontScale : _scaleY; }

// Returns only the X scale, so a label scaled unevenly reports its horizontal factor.
float Label::getScale() const { return getScaleX(); }

// --- children ---

void Label::addChild(Node*, int, int) {}

// Ignored like the other addChild overload: the label manages its own children.
void Label::addChild(Node*, int, const std::string&) {}

// While a texture atlas exists, children go through the batch node so their quads are removed as
// well.
void Label::removeChild(Node* child, bool cleanup) {
    if (_textureAtlas) {
        SpriteBatchNode::removeChild(child, cleanup);
    } else {
        Node::removeChild(child, cleanup);
    }
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    if (_textureAtlas) {
        SpriteBatchNode::removeAllChildrenWithCleanup(cleanup);
    } else {
        Node::removeAllChildrenWithCleanup(cleanup);
    }
}

} // namespace kiln
