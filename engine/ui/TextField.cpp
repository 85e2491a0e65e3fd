/*
 * Implements a text input widget around a UICCTextField renderer held as a protected child. A
 * touch inside the widget, or inside an optional custom touch rectangle, reports the field's world
 * rectangle to CoreServices and attaches the keyboard; a touch elsewhere detaches it. The
 * renderer's delegate only raises flags, and update, scheduled from onEnter, turns each raised
 * flag into one listener event per frame and clears it. Setters forward to the renderer, then mark
 * the layout dirty and refresh the content size; adaptRenderers later resizes and centres the
 * renderer.
 */
#include "ui/TextField.h"

#include <new>

#include "core/CoreServices.h"
#include "core/CreateAutoreleased.h"
#include "core/SenderGuard.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "ui/Helper.h"
#include "ui/UICCTextField.h"

namespace kiln::ui {

namespace {

// The node's rectangle in world space.
Rect worldRect(Node* node) {
    // The local rectangle from (0,0) to the content size goes through the node-to-world transform,
    // so the transforms of all ancestors are applied.
    const Size size = node->getContentSize();
    return RectApplyTransform(Rect(0, 0, size.width, size.height), node->getNodeToWorldTransform());
}

} // namespace

TextField::TextField() = default;

TextField::~TextField() = default;

TextField* TextField::create() {
    return createAutoreleased(new (std::nothrow) TextField(), [&](TextField* widget) { return widget->init(); });
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    // The font name is set before the size: setFontName builds a TTF config from _fontSize, and
    // setFontSize then replaces that with the requested size.
    TextField* widget = create();
    if (widget) {
        widget->_textFieldRenderer->setPlaceHolder(placeholder);
        widget->_textFieldRendererAdaptDirty = true;
        widget->updateContentSizeWithTextureSize(widget->_textFieldRenderer->getContentSize());
        widget->setFontName(fontName);
        widget->setFontSize(fontSize);
    }
    return widget;
}

Ref* TextField::createInstance() { return create(); }

bool TextField::init() {
    if (!Widget::init()) {
        return false;
    }
    // Touch is turned on at init so that taps reach onTouchBegan and can open the keyboard.
    setTouchEnabled(true);
    return true;
}

std::string TextField::getDescription() const { return "TextField"; }

void TextField::onEnter() {
    Widget::onEnter();
    // Without this schedule, update never runs and no input events reach the listener.
    scheduleUpdate();
}

void TextField::initRenderer() {
    _textFieldRenderer = UICCTextField::create("input words here", "Thonburi", 20);
    if (_textFieldRenderer) {
        addProtectedChild(_textFieldRenderer, -1, -1);
    }
}

void TextField::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // The field a script took out is let go: a blank one takes its place.
    if (child != _textFieldRenderer) {
        return;
    }
    TextField::initRenderer();
    _textFieldRendererAdaptDirty = true;
    // Falls back to a zero size if the replacement field could not be created.
    updateContentSizeWithTextureSize(_textFieldRenderer ? _textFieldRenderer->getContentSize() : Size::ZERO);
}

void TextField::setTouchSize(const Size& size) {
    _touchWidth = size.width;
    _touchHeight = size.height;
}

bool TextField::hitTest(const Vec2& pt) {
    if (!_useTouchArea) {
        return Widget::hitTest(pt);
    }
    const Vec2 local = convertToNodeSpace(pt);
    // The rectangle is placed by the anchor in node space. For example, a 100x40 touch size with
    // anchor (0.5, 0.5) spans x from -50 to 50 and y from -20 to 20.
    const Rect area(-_touchWidth * _anchorPoint.x, -_touchHeight * _anchorPoint.y, _touchWidth, _touchHeight);
    return area.containsPoint(local);
}

bool TextField::onTouchBegan(Touch* touch, Event* unusedEvent) {
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    // The field's world rectangle is handed to the view before the keyboard is attached. A touch
    // that misses closes the keyboard instead, and the base result is returned either way.
    if (_touchHit) {
        if (CoreServices* view = CoreServices::get()) {
            view->setTextFieldRect(worldRect(this));
        }
        _textFieldRenderer->attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return pass;
}

void TextField::didNotSelectSelf() { _textFieldRenderer->detachWithIME(); }

void TextField::attachWithIME() { _textFieldRenderer->attachWithIME(); }

void TextField::setPlaceHolder(const std::string& value) {
    _textFieldRenderer->setPlaceHolder(value);
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

const std::string& TextField::getPlaceHolder() const { return _textFieldRenderer->getPlaceHolder(); }

const Color4B& TextField::getPlaceHolderColor() const { return _textFieldRenderer->getColorSpaceHolder(); }

void TextField::setPlaceHolderColor(const Color3B& color) { _textFieldRenderer->setColorSpaceHolder(color); }

void TextField::setPlaceHolderColor(const Color4B& color) { _textFieldRenderer->setColorSpaceHolder(color); }

void TextField::setTextColor(const Color4B& textColor) { _textFieldRenderer->setTextColor(textColor); }

void TextField::setFontSize(int size) {
    // The size goes to whichever font path setFontName last chose. _fontSize is kept so that a
    // later switch to a TTF file reuses it.
    if (_fontType == FontType::SYSTEM) {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    } else {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = size;
        _textFieldRenderer->setTTFConfig(config);
    }
    _fontSize = size;
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

void TextField::setFontName(const std::string& name) {
    // A name that is an existing file is used as a TTF font path and keeps the current size; any
    // other name is a system font. Switching from TTF to a system font asks the renderer to
    // refresh its system font.
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _textFieldRenderer->setTTFConfig(config);
        _fontType = FontType::TTF;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        if (_fontType == FontType::TTF) {
            _textFieldRenderer->requestSystemFontRefresh();
        }
        _fontType = FontType::SYSTEM;
    }
    _fontName = name;
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

void TextField::setString(const std::string& text) {
    std::string value = text;
    // With the max length on, text that is too long is cut to max UTF-8 characters, and a negative
    // max counts as 0.
    if (isMaxLengthEnabled()) {
        const int max = _textFieldRenderer->getMaxLength();
        const int count = StringUtils::getCharacterCountInUTF8String(text) +
                          StringUtils::getCharacterCountInUTF8String(getString());
        if (count > max) {
            value = Helper::getSubStringOfUTF8String(value, 0, max < 0 ? 0 : static_cast<std::string::size_type>(max));
        }
    }
    // In password mode the mask is drawn, the field is emptied, and the text is inserted again
    // through insertText, which applies the limit once more and redraws the mask.
    if (isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(value);
        _textFieldRenderer->setString("");
        _textFieldRenderer->insertText(value.c_str(), value.size());
    } else {
        _textFieldRenderer->setString(value);
    }
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

const std::string& TextField::getString() const { return _textFieldRenderer->getString(); }

int TextField::getStringLength() const { return _textFieldRenderer->getStringLength(); }

void TextField::setMaxLengthEnabled(bool enable) { _textFieldRenderer->setMaxLengthEnabled(enable); }

bool TextField::isMaxLengthEnabled() const { return _textFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length) {
    _textFieldRenderer->setMaxLength(length);
    // The current text is applied again so the new limit trims it at once.
    setString(getString());
}

int TextField::getMaxLength() const { return _textFieldRenderer->getMaxLength(); }

void TextField::setPasswordEnabled(bool enable) { _textFieldRenderer->setPasswordEnabled(enable); }

bool TextField::isPasswordEnabled() const { return _textFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const char* styleText) {
    // A null pointer is treated as an empty string. The text is applied again so any visible mask
    // uses the new character.
    const std::string style = styleText ? styleText : "";
    _textFieldRenderer->setPasswordStyleText(style);
    _passwordStyleText = style;
    setString(getString());
}

bool TextField::getAttachWithIME() const { return _textFieldRenderer->getAttachWithIME(); }
void TextField::setAttachWithIME(bool attach) { _textFieldRenderer->setAttachWithIME(attach); }
bool TextField::getDetachWithIME() const { return _textFieldRenderer->getDetachWithIME(); }
void TextField::setDetachWithIME(bool detach) { _textFieldRenderer->setDetachWithIME(detach); }
bool TextField::getInsertText() const { return _textFieldRenderer->getInsertText(); }
void TextField::setInsertText(bool insertText) { _textFieldRenderer->setInsertText(insertText); }
bool TextField::getDeleteBackward() const { return _textFieldRenderer->getDeleteBackward(); }
void TextField::setDeleteBackward(bool deleteBackward) { _textFieldRenderer->setDeleteBackward(deleteBackward); }

void TextField::addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

void TextField::setTextAreaSize(const Size& size) { setContentSize(size); }

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}

// Flags are checked in the order attach, detach, insert, delete, and each is cleared after its
// event fires. Because they are booleans, several inserts within one frame give a single
// INSERT_TEXT event. Insert and delete also refresh the content size because the text changed.
void TextField::update(float) {
    if (getAttachWithIME()) {
        attachWithIMEEvent();
        setAttachWithIME(false);
    }
    if (getDetachWithIME()) {
        detachWithIMEEvent();
        setDetachWithIME(false);
    }
    if (getInsertText()) {
        insertTextEvent();
        setInsertText(false);
        _textFieldRendererAdaptDirty = true;
        updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
    }
    if (getDeleteBackward()) {
        deleteBackwardEvent();
        setDeleteBackward(false);
        _textFieldRendererAdaptDirty = true;
        updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
    }
}

void TextField::fireEvent(EventType type) {
    SenderGuard guard(this);
    if (_eventCallback) {
        _eventCallback(this, type);
    }
    // The second callback gets the event as an int, the enum's value counted from 0, so
    // INSERT_TEXT arrives as 2.
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(type));
    }
}

void TextField::attachWithIMEEvent() { fireEvent(EventType::ATTACH_WITH_IME); }
void TextField::detachWithIMEEvent() { fireEvent(EventType::DETACH_WITH_IME); }
void TextField::insertTextEvent() { fireEvent(EventType::INSERT_TEXT); }
void TextField::deleteBackwardEvent() { fireEvent(EventType::DELETE_BACKWARD); }

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    if (_textFieldRendererAdaptDirty) {
        textfieldRendererScaleChangedWithSize();
        _textFieldRendererAdaptDirty = false;
    }
}

void TextField::textfieldRendererScaleChangedWithSize() {
    if (!_ignoreSize) {
        // Dimensions are truncated to whole units, so a width of 120.7 gives 120. When size is
        // ignored, the renderer keeps its own dimensions and is only centred.
        _textFieldRenderer->setDimensions(static_cast<unsigned int>(_contentSize.width),
                                          static_cast<unsigned int>(_contentSize.height));
    }
    _textFieldRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Size TextField::getVirtualRendererSize() const { return _textFieldRenderer->getContentSize(); }

Node* TextField::getVirtualRenderer() { return _textFieldRenderer; }

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copySpecialProperties(Widget* widget) {
    auto* textField = dynamic_cast<TextField*>(widget);
    if (!textField) {
        return;
    }
    // Order matters here. The size is set before the name so that a TTF config gets the model's
    // size, and the max length is enabled before the limit is set, because that setter applies the
    // text again. The input flags and both callbacks are copied as they stand.
    setString(textField->_textFieldRenderer->getString());
    setPlaceHolder(textField->getPlaceHolder());
    setFontSize(textField->_fontSize);
    setFontName(textField->_fontName);
    setMaxLengthEnabled(textField->isMaxLengthEnabled());
    setMaxLength(textField->getMaxLength());
    setPasswordEnabled(textField->isPasswordEnabled());
    setPasswordStyleText(textField->_passwordStyleText.c_str());
    setAttachWithIME(textField->getAttachWithIME());
    setDetachWithIME(textField->getDetachWithIME());
    setInsertText(textField->getInsertText());
    setDeleteBackward(textField->getDeleteBackward());
    _eventCallback = textField->_eventCallback;
    _ccEventCallback = textField->_ccEventCallback;
}

} // namespace kiln::ui
