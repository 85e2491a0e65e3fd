/*
 * A widget for text entry that keeps each setting in its own fields and passes it on to a platform
 * EditBoxImpl made by __createSystemEditBox, which holds the native text field. Init builds that
 * impl, a Scale9Sprite background held as a retained protected child, and a touch listener that
 * opens the keyboard when a touch ends. While the box is on screen, a 0.1 second schedule keeps
 * the native field over the box; onExit stops the schedule and closes the keyboard. Keyboard show
 * and hide notifications move the native field by the part of the box the keyboard covers. Script
 * events go to one registered handler through the script engine.
 */
#include "ui/EditBox.h"

#include <new>

#include "core/AffineTransform.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "ui/EditBoxImpl.h"
#include "ui/Scale9Sprite.h"

namespace kiln::ui {

namespace {
// Before the overlap test, the box's tracked rectangle is shifted down by this many points, so the
// box must also clear the keyboard by this much.
constexpr float kKeyboardMargin = 4.0f;
// onEnter and onExit share this schedule key; unschedule stops only the callback registered under
// the same key.
const char* const kUpdatePositionKey = "kiln.editbox.updatePosition";
}

// Fields take their in-class defaults; the box has no native field until one of the init methods
// runs.
EditBox::EditBox() = default;

// The impl goes first, while the box is still whole, because its destructor takes the field view
// and labels out of this box's children. Unregistering last asks the script engine to remove the
// stored handler id, if there is one.
EditBox::~EditBox() {
    delete _editBoxImpl;
    _editBoxImpl = nullptr;
    KILN_SAFE_RELEASE_NULL(_backgroundSprite);
    unregisterScriptEditBoxHandler();
}

// Only the normal sprite is used; the pressed and disabled sprites are ignored.
EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* /*pressedSprite*/,
                         Scale9Sprite* /*disabledSprite*/) {
    return createAutoreleased(new (std::nothrow) EditBox(), [&](EditBox* box) { return box->initWithSizeAndBackgroundSprite(size, normalSprite); });
}

EditBox* EditBox::create(const Size& size, const std::string& normal9SpriteBg, TextureResType texType) {
    return createAutoreleased(new (std::nothrow) EditBox(), [&](EditBox* box) { return box->initWithSizeAndBackgroundSprite(size, normal9SpriteBg, texType); });
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normal9SpriteBg,
                                              TextureResType texType) {
    // LOCAL reads the string as an image file; any other type looks it up as a sprite frame name.
    // The init below replaces a null result with an empty Scale9Sprite.
    Scale9Sprite* background = texType == TextureResType::LOCAL
                                   ? Scale9Sprite::create(normal9SpriteBg)
                                   : Scale9Sprite::createWithSpriteFrameName(normal9SpriteBg);
    return initWithSizeAndBackgroundSprite(size, background);
}

// Widget::init must come first, because the impl's initWithSize adds its labels and field view as
// children of this box. The overridden setContentSize and setPosition then reach the new impl as
// well as the widget.
bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* pNormal9SpriteBg) {
    if (!Widget::init()) {
        return false;
    }
    // Scripts can init a box again: the new native field replaces the old one.
    delete _editBoxImpl;
    _editBoxImpl = __createSystemEditBox(this);
    // A box whose native field could not be made cannot take text: fail
    // rather than show a box that ignores every tap.
    if (!_editBoxImpl || !_editBoxImpl->initWithSize(size)) {
        kiln::log("EditBox: the native text field could not be created");
        return false;
    }
    // The native field starts in ANY mode; _editBoxInputMode keeps its own default and is not read
    // here.
    _editBoxImpl->setInputMode(static_cast<int>(InputMode::ANY));
    Scale9Sprite* background = pNormal9SpriteBg ? pNormal9SpriteBg : Scale9Sprite::create();
    // On a second init with a different sprite, the old background leaves the protected children;
    // the same sprite stays where it is.
    if (_backgroundSprite && _backgroundSprite != background) {
        removeProtectedChild(_backgroundSprite);
    }
    // Held here as well: a script may remove the box's protected children.
    assignRetained(_backgroundSprite, background);
    setContentSize(size);
    setPosition(Vec2(0, 0));
    // The background is centred in the box: a 200×40 box puts it at (100, 20).
    _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    _backgroundSprite->setContentSize(size);
    // A sprite kept from an earlier init is already a child and is not added twice.
    if (_backgroundSprite->getParent() != this) {
        addProtectedChild(_backgroundSprite);
    }
    setTouchEnabled(true);
    addTouchEventListener([this](Ref* sender, TouchEventType type) { touchDownAction(sender, type); });
    // onEnter has already run for a box on screen and will not run again, so without this call the
    // new impl would never place its field or refresh its labels.
    if (isRunning()) {
        _editBoxImpl->onEnter();  // a box already on screen shows its new field now
    }
    return true;
}

// Keeps the background filling the box and centred after later size changes; it runs only while
// _contentSizeDirty is set.
void EditBox::adaptRenderers() {
    if (_contentSizeDirty && _backgroundSprite) {
        _backgroundSprite->setContentSize(_contentSize);
        _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    }
}

// Only ENDED opens the keyboard; BEGAN, MOVED and every other type do nothing.
void EditBox::touchDownAction(Ref* /*sender*/, TouchEventType controlEvent) {
    if (controlEvent == TouchEventType::ENDED && _editBoxImpl) {
        _editBoxImpl->openKeyboard();
    }
}

// Neither the box nor the impl retains the delegate; the caller keeps it alive while it is set.
void EditBox::setDelegate(EditBoxDelegate* delegate) {
    _delegate = delegate;
    if (_editBoxImpl) {
        _editBoxImpl->setDelegate(delegate);
    }
}

// Any earlier handler is removed from the script engine before the new id is stored.
void EditBox::registerScriptEditBoxHandler(int handler) {
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

// Zero means no handler. Without a script engine the id is still cleared.
void EditBox::unregisterScriptEditBoxHandler() {
    if (_scriptEditBoxHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptHandler(_scriptEditBoxHandler);
        }
        _scriptEditBoxHandler = 0;
    }
}

// With no handler or no engine the event is dropped. The data and the event live on the stack and
// are valid only during sendEvent.
void EditBox::sendScriptEvent(const char* name) {
    if (_scriptEditBoxHandler == 0) {
        return;
    }
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) {
        return;
    }
    CommonScriptData data(_scriptEditBoxHandler, name, this);
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

// A null text is ignored and the old text stays. _text is only a copy; getText reads the native
// field instead.
void EditBox::setText(const char* text) {
    if (text) {
        _text = text;
        if (_editBoxImpl) {
            _editBoxImpl->setText(text);
        }
    }
}

// Reads the native field's live text, so text the user typed shows here; returns "" when there is
// no impl. The pointer can point into the impl's own buffer, which its next getText replaces.
const char* EditBox::getText() { return _editBoxImpl ? _editBoxImpl->getText() : ""; }

// A null name stores an empty name and the size but tells the impl nothing; the size then waits
// for setFontName.
void EditBox::setFont(const char* fontName, int fontSize) {
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    if (fontName && _editBoxImpl) {
        _editBoxImpl->setFont(fontName, fontSize);
    }
}

// -1 means no size was ever set, so the name is only stored. Example: setFontName("Arial")
// followed by setFontSize(20) reaches the impl once, as ("Arial", 20).
void EditBox::setFontName(const char* fontName) {
    _fontName = fontName ? fontName : "";
    if (_editBoxImpl && _fontSize != -1) {
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
    }
}

// The size waits for a name in the same way: while the name is empty, the size is only stored.
void EditBox::setFontSize(int fontSize) {
    _fontSize = fontSize;
    if (_editBoxImpl && !_fontName.empty()) {
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
    }
}

void EditBox::setFontColor(const Color3B& color) {
    _colText = color;
    if (_editBoxImpl) {
        _editBoxImpl->setFontColor(color);
    }
}

// Follows the same rules as setFont, for the placeholder.
void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    if (fontName && _editBoxImpl) {
        _editBoxImpl->setPlaceholderFont(fontName, fontSize);
    }
}

// Like setFontName, this is forwarded only once a placeholder size exists.
void EditBox::setPlaceholderFontName(const char* fontName) {
    _placeholderFontName = fontName ? fontName : "";
    if (_editBoxImpl && _placeholderFontSize != -1) {
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
    }
}

// Forwarded only once a placeholder font name exists.
void EditBox::setPlaceholderFontSize(int fontSize) {
    _placeholderFontSize = fontSize;
    if (_editBoxImpl && !_placeholderFontName.empty()) {
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
    }
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    _colPlaceHolder = color;
    if (_editBoxImpl) {
        _editBoxImpl->setPlaceholderFontColor(color);
    }
}

void EditBox::setPlaceHolder(const char* text) {
    if (text) {
        _placeHolder = text;
        if (_editBoxImpl) {
            _editBoxImpl->setPlaceHolder(text);
        }
    }
}

// Returns the stored copy, not the native field's placeholder; the pointer is valid until the next
// setPlaceHolder.
const char* EditBox::getPlaceHolder() { return _placeHolder.c_str(); }

void EditBox::setInputMode(InputMode inputMode) {
    _editBoxInputMode = inputMode;
    if (_editBoxImpl) {
        _editBoxImpl->setInputMode(static_cast<int>(inputMode));
    }
}

void EditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    if (_editBoxImpl) {
        _editBoxImpl->setMaxLength(maxLength);
    }
}

// Returns the stored value, which is 0 until set, not the impl's value.
int EditBox::getMaxLength() { return _maxLength; }

void EditBox::setInputFlag(InputFlag inputFlag) {
    _editBoxInputFlag = inputFlag;
    if (_editBoxImpl) {
        _editBoxImpl->setInputFlag(static_cast<int>(inputFlag));
    }
}

void EditBox::setReturnType(KeyboardReturnType returnType) {
    _keyboardReturnType = returnType;
    if (_editBoxImpl) {
        _editBoxImpl->setReturnType(static_cast<int>(returnType));
    }
}

// The widget goes first because the impl places its field from this box's node-to-world transform,
// which must already hold the new position.
void EditBox::setPosition(const Vec2& pos) {
    Widget::setPosition(pos);
    if (_editBoxImpl) {
        _editBoxImpl->setPosition(pos);
    }
}

void EditBox::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (_editBoxImpl) {
        _editBoxImpl->setVisible(visible);
    }
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_editBoxImpl) {
        _editBoxImpl->setContentSize(size);
    }
}

// The impl re-places its field from the box's transform, so the widget must take the anchor first.
void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl) {
        _editBoxImpl->setAnchorPoint(anchorPoint);
    }
}

// The impl's visit runs each frame, after the widget and its children are visited.
void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Widget::visit(renderer, parentTransform, parentFlags);
    if (_editBoxImpl) {
        _editBoxImpl->visit();
    }
}

void EditBox::onEnter() {
    Widget::onEnter();
    if (_editBoxImpl) {
        _editBoxImpl->onEnter();
    }
    // Every 0.1 seconds the native field is moved to the box's current place, so the field follows
    // a box moved by an action or a parent within that interval.
    schedule([this](float dt) { updatePosition(dt); }, 0.1f, kUpdatePositionKey);
}

void EditBox::updatePosition(float dt) {
    if (_editBoxImpl) {
        _editBoxImpl->updatePosition(dt);
    }
}

// The keyboard is closed so it does not stay up for a box no longer on screen. The schedule stops
// so the impl is not moved after exit.
void EditBox::onExit() {
    Widget::onExit();
    unschedule(kUpdatePositionKey);
    if (_editBoxImpl) {
        _editBoxImpl->closeKeyboard();
    }
}

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info) {
    // The box's rectangle in world space, which is compared with info.end, the keyboard's final
    // frame.
    Rect rectTracked = RectApplyAffineTransform(Rect(0, 0, _contentSize.width, _contentSize.height),
                                                getNodeToWorldAffineTransform());
    rectTracked.origin.y -= kKeyboardMargin;
    // A keyboard that does not reach the box moves nothing and leaves _adjustHeight as it was.
    if (!rectTracked.intersectsRect(info.end)) {
        return;
    }
    // The distance the box must rise, margin included: a box bottom at y 100 and a keyboard top at
    // 150 give 150 - (100 - 4) = 54.
    _adjustHeight = info.end.getMaxY() - rectTracked.getMinY();
    if (_editBoxImpl) {
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
    }
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}

// Moves back by the height stored at show time; the negative distance passes the impl's editing
// check.
void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info) {
    if (_editBoxImpl) {
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
    }
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}

} // namespace kiln::ui
