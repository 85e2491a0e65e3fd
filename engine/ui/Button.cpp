/*
 * Implements a push-button widget drawn by three Scale9Sprite renderers (normal, pressed,
 * disabled) under a Label title, all protected children. Loading a state image records its file
 * name, type and texture size and marks that renderer for refitting. onSizeChanged marks all
 * three, and adaptRenderers later either stretches each image to the content size or sets its
 * scale-9 preferred size. The press-state handlers switch which renderer shows and start from the
 * stored fitted scales, adding _zoomScale for press feedback. With _unifySize the content size
 * follows the larger of title and normal image. Cloning replays a source button's settings through
 * the public setters.
 */
#include "ui/Button.h"

#include <algorithm>
#include <new>

#include "actions/ScaleTo.h"
#include "core/CreateAutoreleased.h"
#include "platform/FileUtils.h"
#include "text/Label.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace kiln::ui {

namespace {

// Length of each press-zoom ScaleTo.
constexpr float ZOOM_ACTION_TIME_STEP = 0.05f;

// Insets wider or taller than the texture lose that axis.
Rect restrictInsets(const Rect& capInsets, const Size& textureSize) {
    // For example, a 40x20 texture with insets 50 wide and 10 tall keeps y and zeroes x.
    Rect rect = capInsets;
    if (textureSize.width < rect.size.width) {
        rect.origin.x = 0;
        rect.size.width = 0;
    }
    if (textureSize.height < rect.size.height) {
        rect.origin.y = 0;
        rect.size.height = 0;
    }
    return rect;
}

} // namespace

// Touch is on from construction, so a new button reacts without further setup.
Button::Button() { setTouchEnabled(true); }

Button::~Button() = default;

Button* Button::create() {
    return createAutoreleased(new (std::nothrow) Button(), [&](Button* widget) { return widget->init(); });
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    return createAutoreleased(new (std::nothrow) Button(), [&](Button* widget) {
        return widget->init(normalImage, selectedImage, disableImage, texType);
    });
}

Ref* Button::createInstance() { return create(); }

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType) {
    if (!Widget::init()) {
        return false;
    }
    // Empty names are skipped by each loader and a failed load is not reported, so init succeeds
    // with blank renderers too.
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

std::string Button::getDescription() const { return "Button"; }

void Button::initRenderer() {
    // Each state renderer takes the current _scale9Enabled when made.
    _buttonNormalRenderer = makeStateRenderer();
    _buttonClickedRenderer = makeStateRenderer();
    _buttonDisabledRenderer = makeStateRenderer();
    makeTitleRenderer();
}

Scale9Sprite* Button::makeStateRenderer() {
    Scale9Sprite* renderer = Scale9Sprite::create();
    renderer->setScale9Enabled(_scale9Enabled);
    // Z order -2 keeps state images under the title, which is added at -1.
    addProtectedChild(renderer, -2, -1);
    return renderer;
}

void Button::makeTitleRenderer() {
    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Centred on the current content size; onSizeChanged re-centres it on later resizes.
    _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    addProtectedChild(_titleRenderer, -1, -1);
}

void Button::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // A part a script took out is let go; a blank one takes its place, which
    // the setters fill again (the state's image loads anew).
    if (child == _titleRenderer) {
        makeTitleRenderer();
        updateContentSize();
        return;
    }
    // Resets only the removed state's renderer and bookkeeping and returns true on a match, so the
    // || chain stops at the first hit.
    const auto replaced = [this, child](Scale9Sprite*& renderer, std::string& fileName, bool& loaded,
                                        Size& textureSize, bool& adaptDirty) {
        if (child != renderer) {
            return false;
        }
        renderer = makeStateRenderer();
        fileName.clear();
        // With _pressedTextureLoaded false the press handlers fall back to tinting or zooming the
        // normal renderer.
        loaded = false;
        textureSize = Size::ZERO;
        adaptDirty = true;
        return true;
    };
    if (replaced(_buttonNormalRenderer, _normalFileName, _normalTextureLoaded, _normalTextureSize,
                 _normalTextureAdaptDirty) ||
        replaced(_buttonClickedRenderer, _clickedFileName, _pressedTextureLoaded, _pressedTextureSize,
                 _pressedTextureAdaptDirty) ||
        replaced(_buttonDisabledRenderer, _disabledFileName, _disabledTextureLoaded, _disabledTextureSize,
                 _disabledTextureAdaptDirty)) {
        // Only the current state's renderer shows.
        _brightStyle = BrightStyle::NONE;
        setBright(_bright);
        // A blank renderer can change the normal size, which unify size and ignore size both
        // depend on.
        updateContentSize();
    }
}

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    // An empty name or the same file and type does nothing, so a repeat call doesn't reset the
    // state's fitting.
    if (normal.empty() || (_normalFileName == normal && _normalTexType == texType)) {
        return;
    }
    if (!loadIntoScale9(_buttonNormalRenderer, normal, texType, "Button")) {
        return;  // the state keeps its earlier image and bookkeeping
    }
    _normalFileName = normal;
    _normalTexType = texType;
    // The loaded image's size drives stretch fitting and the clipping of cap insets.
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    // Only the normal image sets content size: under unify without scale-9 it follows the larger
    // of title and image, under unify with scale-9 it is left as is, otherwise it takes the
    // texture size.
    if (_unifySize) {
        if (!_scale9Enabled) {
            updateContentSizeWithTextureSize(getNormalSize());
        }
    } else {
        updateContentSizeWithTextureSize(_normalTextureSize);
    }
    _normalTextureLoaded = true;
    // Marks the renderer for refitting on the next adaptRenderers.
    _normalTextureAdaptDirty = true;
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    if (selected.empty() || (_clickedFileName == selected && _pressedTexType == texType)) {
        return;
    }
    if (!loadIntoScale9(_buttonClickedRenderer, selected, texType, "Button")) {
        return;
    }
    _clickedFileName = selected;
    _pressedTexType = texType;
    // Unlike the normal image, the pressed image never changes the content size.
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    // From now on the press handlers show this renderer instead of tinting or zooming the normal
    // one.
    _pressedTextureLoaded = true;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (disabled.empty() || (_disabledFileName == disabled && _disabledTexType == texType)) {
        return;
    }
    if (!loadIntoScale9(_buttonDisabledRenderer, disabled, texType, "Button")) {
        return;
    }
    _disabledFileName = disabled;
    _disabledTexType = texType;
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _disabledTextureLoaded = true;
    _disabledTextureAdaptDirty = true;
}

// Each state clips the same rectangle against its own texture size.
void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    // Insets are kept even without scale-9 so setScale9Enabled can apply them later; insets set
    // before a texture loads meet a zero size, so any nonzero width or height loses that axis.
    _capInsetsNormal = restrictInsets(capInsets, _normalTextureSize);
    if (_scale9Enabled) {
        _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
    }
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = restrictInsets(capInsets, _pressedTextureSize);
    if (_scale9Enabled) {
        _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
    }
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = restrictInsets(capInsets, _disabledTextureSize);
    if (_scale9Enabled) {
        _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
    }
}

void Button::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _buttonNormalRenderer->setScale9Enabled(_scale9Enabled);
    _buttonClickedRenderer->setScale9Enabled(_scale9Enabled);
    _buttonDisabledRenderer->setScale9Enabled(_scale9Enabled);
    keepIgnoreSizeAcrossScale9(this, _scale9Enabled, _prevIgnoreSize);
    // Stored insets are clipped again against the current texture sizes and applied to the
    // renderers.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    // Switching between stretching and scale-9 changes how every renderer is fitted, so all three
    // refit.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // Under unify size the request is dropped and only the content size is refreshed.
    if (_unifySize) {
        updateContentSize();
        return;
    }
    // With scale-9 on, a request to ignore size is dropped and neither the base state nor
    // _prevIgnoreSize changes; a false request is applied.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        // Remembers the last accepted setting, which setScale9Enabled reads and cloning copies.
        _prevIgnoreSize = ignore;
    }
}

void Button::updateContentSize() {
    if (_unifySize) {
        if (_scale9Enabled) {
            // ProtectedNode's setter is used here, so onSizeChanged is called by hand to re-centre
            // the title and mark the renderers for refitting.
            ProtectedNode::setContentSize(_customSize);
        } else {
            ProtectedNode::setContentSize(getNormalSize());
        }
        onSizeChanged();
        return;
    }
    // Without unify size the content follows the renderers only while size is ignored; a custom
    // size is otherwise kept.
    if (_ignoreSize) {
        setContentSize(getVirtualRendererSize());
    }
}

Size Button::getNormalSize() const {
    // Missing renderers count as zero, e.g. title 80x20 and image 60x40 give 80x40.
    const Size title = _titleRenderer ? _titleRenderer->getContentSize() : Size::ZERO;
    const Size image = _buttonNormalRenderer ? _buttonNormalRenderer->getContentSize() : Size::ZERO;
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

Size Button::getVirtualRendererSize() const {
    if (_unifySize) {
        return getNormalSize();
    }
    // With no normal image but a non-empty title, the title's size stands in; otherwise it is the
    // normal texture size, zero before any load.
    if (!_normalTextureLoaded && _titleRenderer && !_titleRenderer->getString().empty()) {
        return _titleRenderer->getContentSize();
    }
    return _normalTextureSize;
}

Node* Button::getVirtualRenderer() {
    // Disabled wins over the press style; a style of NONE gives null.
    if (!_bright) {
        return _buttonDisabledRenderer;
    }
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

// --- press states ---

void Button::onPressStateChangedToNormal() {
    // When a pressed image exists but the zoom action is off, only visibility changes.
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    if (_pressedTextureLoaded) {
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            Action* zoomAction =
                ScaleTo::create(ZOOM_ACTION_TIME_STEP, _normalTextureScaleXInSize, _normalTextureScaleYInSize);
            _buttonNormalRenderer->runAction(zoomAction);
            _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
            _titleRenderer->stopAllActions();
            if (_unifySize) {
                _titleRenderer->runAction(ScaleTo::create(ZOOM_ACTION_TIME_STEP, 1.0f, 1.0f));
            } else {
                // One action instance runs on one node, so the title runs a clone to follow the
                // normal image's scale.
                _titleRenderer->runAction(zoomAction->clone());
            }
        }
    } else if (_scale9Enabled) {
        // Undoes the gray tint the pressed handler applies under scale-9 when there is no pressed
        // image.
        _buttonNormalRenderer->setColor(Color3B::WHITE);
    } else {
        _buttonNormalRenderer->stopAllActions();
        // Without a pressed image or scale-9, the zoom from pressing is undone at once.
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
        _titleRenderer->stopAllActions();
        if (_unifySize) {
            _titleRenderer->setScale(1.0f);
        } else {
            _titleRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
        }
    }
}

void Button::onPressStateChangedToPressed() {
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            // Zooms past the fitted scale, e.g. a fitted 1.5 with zoom scale 0.1 eases to 1.6.
            Action* zoomAction = ScaleTo::create(ZOOM_ACTION_TIME_STEP, _pressedTextureScaleXInSize + _zoomScale,
                                                 _pressedTextureScaleYInSize + _zoomScale);
            _buttonClickedRenderer->runAction(zoomAction);
            _buttonNormalRenderer->setScale(_pressedTextureScaleXInSize + _zoomScale,
                                            _pressedTextureScaleYInSize + _zoomScale);
            _titleRenderer->stopAllActions();
            if (_unifySize) {
                _titleRenderer->runAction(ScaleTo::create(ZOOM_ACTION_TIME_STEP, 1.0f + _zoomScale, 1.0f + _zoomScale));
            } else {
                _titleRenderer->runAction(zoomAction->clone());
            }
        }
    } else {
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        // Without a pressed image the normal renderer carries the feedback: gray under scale-9,
        // else an instant zoom, e.g. fitted 2.0 and zoom 0.1 give 2.1.
        if (_scale9Enabled) {
            _buttonNormalRenderer->setColor(Color3B::GRAY);
        } else {
            _buttonNormalRenderer->stopAllActions();
            _buttonNormalRenderer->setScale(_normalTextureScaleXInSize + _zoomScale,
                                            _normalTextureScaleYInSize + _zoomScale);
            _titleRenderer->stopAllActions();
            if (_unifySize) {
                _titleRenderer->setScale(1.0f + _zoomScale);
            } else {
                _titleRenderer->setScale(_normalTextureScaleXInSize + _zoomScale,
                                         _normalTextureScaleYInSize + _zoomScale);
            }
        }
    }
}

void Button::onPressStateChangedToDisabled() {
    _buttonNormalRenderer->setVisible(false);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(true);
    // Both renderers return to their fitted scales, so press zoom doesn't carry over.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

// --- fitting ---

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    if (_titleRenderer) {
        _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    }
    // All three renderers refit the next time adaptRenderers runs.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::adaptRenderers() {
    // Each renderer is refitted only when its flag is set, and the flag is cleared afterwards.
    if (_normalTextureAdaptDirty) {
        normalTextureScaleChangedWithSize();
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        pressedTextureScaleChangedWithSize();
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        disabledTextureScaleChangedWithSize();
        _disabledTextureAdaptDirty = false;
    }
}

void Button::normalTextureScaleChangedWithSize() {
    // When size is not ignored, or under unify size, scale-9 sets the preferred size at scale 1,
    // while stretching uses content over texture size, e.g. 200x50 over 100x25 gives 2 and 2; the
    // handlers build on these stored scales.
    if (!_ignoreSize || _unifySize) {
        if (_scale9Enabled) {
            _buttonNormalRenderer->setPreferredSize(_contentSize);
            _normalTextureScaleXInSize = _normalTextureScaleYInSize = 1.0f;
            _buttonNormalRenderer->setScale(1.0f);
        } else {
            const Size textureSize = _normalTextureSize;
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                _buttonNormalRenderer->setScale(1.0f);
                // A zero-size texture leaves the stored scales and the renderer's position
                // unchanged.
                return;
            }
            const float scaleX = _contentSize.width / textureSize.width;
            const float scaleY = _contentSize.height / textureSize.height;
            _buttonNormalRenderer->setScaleX(scaleX);
            _buttonNormalRenderer->setScaleY(scaleY);
            _normalTextureScaleXInSize = scaleX;
            _normalTextureScaleYInSize = scaleY;
        }
    } else if (!_scale9Enabled) {
        _buttonNormalRenderer->setScale(1.0f);
        _normalTextureScaleXInSize = _normalTextureScaleYInSize = 1.0f;
    }
    _buttonNormalRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void Button::pressedTextureScaleChangedWithSize() {
    if (!_ignoreSize || _unifySize) {
        if (_scale9Enabled) {
            _buttonClickedRenderer->setPreferredSize(_contentSize);
            _pressedTextureScaleXInSize = _pressedTextureScaleYInSize = 1.0f;
            _buttonClickedRenderer->setScale(1.0f);
        } else {
            const Size textureSize = _pressedTextureSize;
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                _buttonClickedRenderer->setScale(1.0f);
                return;
            }
            const float scaleX = _contentSize.width / textureSize.width;
            const float scaleY = _contentSize.height / textureSize.height;
            _buttonClickedRenderer->setScaleX(scaleX);
            _buttonClickedRenderer->setScaleY(scaleY);
            _pressedTextureScaleXInSize = scaleX;
            _pressedTextureScaleYInSize = scaleY;
        }
    } else if (!_scale9Enabled) {
        _buttonClickedRenderer->setScale(1.0f);
        _pressedTextureScaleXInSize = _pressedTextureScaleYInSize = 1.0f;
    }
    _buttonClickedRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

// No scales are stored for the disabled state because no handler zooms it.
void Button::disabledTextureScaleChangedWithSize() {
    if (!_ignoreSize || _unifySize) {
        if (_scale9Enabled) {
            _buttonDisabledRenderer->setScale(1.0f);
            _buttonDisabledRenderer->setPreferredSize(_contentSize);
        } else {
            const Size textureSize = _disabledTextureSize;
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                _buttonDisabledRenderer->setScale(1.0f);
                return;
            }
            _buttonDisabledRenderer->setScaleX(_contentSize.width / textureSize.width);
            _buttonDisabledRenderer->setScaleY(_contentSize.height / textureSize.height);
        }
    } else if (!_scale9Enabled) {
        _buttonDisabledRenderer->setScale(1.0f);
    }
    _buttonDisabledRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

// --- title ---

void Button::setTitleText(const std::string& text) {
    // An unchanged title skips the content-size update.
    if (text == getTitleText()) {
        return;
    }
    _titleRenderer->setString(text);
    updateContentSize();
}

const std::string& Button::getTitleText() const { return _titleRenderer->getString(); }

void Button::setTitleColor(const Color3B& color) { _titleRenderer->setColor(color); }

const Color3B& Button::getTitleColor() const { return _titleRenderer->getColor(); }

void Button::setTitleFontSize(float size) {
    if (_type == FontType::SYSTEM) {
        _titleRenderer->setSystemFontSize(size);
    } else {
        TTFConfig config = _titleRenderer->getTTFConfig();
        // TTF sizes are whole numbers, so 14.7 becomes 14, as _fontSize also does.
        config.fontSize = static_cast<int>(size);
        _titleRenderer->setTTFConfig(config);
    }
    updateContentSize();
    _fontSize = static_cast<int>(size);
}

void Button::setTitleFontName(const std::string& fontName) {
    // A name that exists as a file selects TTF; any other name is treated as a system font. Either
    // way the last stored _fontSize is kept.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = _fontSize;
        _titleRenderer->setTTFConfig(config);
        _type = FontType::TTF;
    } else {
        _titleRenderer->setSystemFontName(fontName);
        if (_type == FontType::TTF) {
            // Called only when switching away from a TTF font.
            _titleRenderer->requestSystemFontRefresh();
        }
        _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
        _type = FontType::SYSTEM;
    }
    _fontName = fontName;
    updateContentSize();
}

// --- cloning ---

Widget* Button::createCloneInstance() { return Button::create(); }

void Button::copySpecialProperties(Widget* widget) {
    // A source that is not a Button is ignored.
    auto* button = dynamic_cast<Button*>(widget);
    if (!button) {
        return;
    }
    // Copied before setScale9Enabled, which reads it.
    _prevIgnoreSize = button->_prevIgnoreSize;
    // Scale-9 is set before the images load, and the images load before the insets so clipping
    // uses the new texture sizes; empty file names on the source leave this button's images in
    // place.
    setScale9Enabled(button->_scale9Enabled);
    loadTextureNormal(button->_normalFileName, button->_normalTexType);
    loadTexturePressed(button->_clickedFileName, button->_pressedTexType);
    loadTextureDisabled(button->_disabledFileName, button->_disabledTexType);
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    setTitleText(button->getTitleText());
    // The font name comes before the size because setTitleFontName reapplies the stored _fontSize.
    setTitleFontName(button->getTitleFontName());
    setTitleFontSize(button->getTitleFontSize());
    setTitleColor(button->getTitleColor());
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

} // namespace kiln::ui
