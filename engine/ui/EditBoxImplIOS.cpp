/*
 * EditBoxImpl on iOS, which drives a native text field through the UIEditBoxImplIOS_objc control.
 * Two labels, children of the box, show the text or placeholder while the field is hidden. An
 * EditBoxFieldView, a protected child drawn above them, draws the field's own content while it
 * edits, and openKeyboard and onEndEditing switch between the two. Sizes and positions turn from
 * design units into native points by multiplying by the view scale and dividing by the surface
 * content scale factor. The field's place is recomputed from the box's world rectangle with y
 * flipped.
 */
#include "ui/EditBoxImplIOS.h"

#include "core/AffineTransform.h"
#include "platform/NativeView.h"
#include "text/Label.h"
#include "ui/EditBox.h"
#include "ui/EditBoxFieldView.h"
#include "ui/UIEditBoxImplIOS_objc.h"

namespace kiln::ui {

namespace {
// Draws above the box's other children; the field view takes the next order up.
constexpr int kLabelZOrder = 9999;
// Matches EditBoxFieldView::kInset, so the labels and the editing text start at the same x.
constexpr float kLabelInset = 5.0f;

// View scale on each axis and the surface content scale factor.
struct Scales {
    float sx = 1;
    float sy = 1;
    float f = 1;
};

// Each value stays 1 when its view or surface is absent, so conversions then leave sizes
// unchanged.
Scales viewScales() {
    Scales s;
    if (NativeViewHost* view = NativeViewLayer::getInstance()->getGLView()) {
        s.sx = view->getScaleX();
        s.sy = view->getScaleY();
    }
    if (NativeViewHost* platform = NativeViewLayer::getInstance()->getSurface()) {
        s.f = platform->getSurfaceContentScaleFactor();
    }
    return s;
}

// Keyboard types, text properties and return keys of the platform.
int keyboardTypeFor(int inputMode) {
    // NUMERIC and DECIMAL share a value; ANY, SINGLE_LINE and unknown values get 0.
    switch (static_cast<EditBox::InputMode>(inputMode)) {
    case EditBox::InputMode::EMAIL_ADDRESS: return 7;
    case EditBox::InputMode::NUMERIC: return 8;
    case EditBox::InputMode::PHONE_NUMBER: return 5;
    case EditBox::InputMode::URL: return 3;
    case EditBox::InputMode::DECIMAL: return 8;
    default: return 0;
    }
}

int returnKeyFor(int returnType) {
    // DEFAULT and unknown values get 0.
    switch (static_cast<EditBox::KeyboardReturnType>(returnType)) {
    case EditBox::KeyboardReturnType::DONE: return 9;
    case EditBox::KeyboardReturnType::SEND: return 7;
    case EditBox::KeyboardReturnType::SEARCH: return 6;
    case EditBox::KeyboardReturnType::GO: return 1;
    default: return 0;
    }
}
}

// The caller owns the result; EditBox deletes it.
EditBoxImpl* __createSystemEditBox(EditBox* editBox) { return new EditBoxImplIOS(editBox); }

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplIOS::~EditBoxImplIOS() {
    // The field goes with the controller: its view stops drawing it first,
    // while this holds the view alive.
    if (_fieldView) {
        _fieldView->detach();
        // The field view is removed only while it is still this box's protected child; the release
        // below then drops this impl's hold.
        if (_fieldView->getParent() == _editBox) {
            _editBox->removeProtectedChild(_fieldView);
        }
    }
    // A box inited again gets a new field: this one's labels leave with it.
    for (Label* label : {_label, _labelPlaceHolder}) {
        if (label && label->getParent() == _editBox) {
            _editBox->removeChild(label);
        }
    }
    KILN_SAFE_RELEASE_NULL(_fieldView);
    KILN_SAFE_RELEASE_NULL(_label);
    KILN_SAFE_RELEASE_NULL(_labelPlaceHolder);
}

bool EditBoxImplIOS::initWithSize(const Size& size) {
    Scales s = viewScales();
    // A 200×40 box with view scale 1.5 and content scale 3 gives a 100×20 native frame.
    Rect rect(0, 0, size.width * s.sx / s.f, size.height * s.sy / s.f);
    _systemControl = UIEditBoxImplIOS_objc::initWithFrame(rect, this);
    if (!_systemControl) {
        return false;
    }
    // The labels are made before the field view, which takes them as its styles. setContentSize
    // comes last because it places the labels, the field view and the native control.
    initInactiveLabels(size);
    // The native field draws over the box while it edits. It is one of the
    // box's own parts, not a child scripts see or remove.
    assignRetained(_fieldView, EditBoxFieldView::create(_systemControl->getTextField(), _label, _labelPlaceHolder));
    if (!_fieldView) {
        return false;
    }
    _editBox->addProtectedChild(_fieldView, kLabelZOrder + 1);
    setContentSize(size);
    return true;
}

void EditBoxImplIOS::initInactiveLabels(const Size& size) {
    // Both labels start with the native field's current font.
    const std::string fontName = _systemControl->getTextField()->getFontName();
    // Held here as well as by the box: a script may remove the box's children.
    assignRetained(_label, Label::create());
    _label->setAnchorPoint(Vec2(0, 0.5f));
    _label->setColor(Color3B::WHITE);
    // Only the placeholder shows at first; refreshInactiveText on enter picks the right label.
    _label->setVisible(false);
    _editBox->addChild(_label, kLabelZOrder);

    assignRetained(_labelPlaceHolder, Label::create());
    _labelPlaceHolder->setAnchorPoint(Vec2(0, 0.5f));
    _labelPlaceHolder->setColor(Color3B::GRAY);
    _editBox->addChild(_labelPlaceHolder, kLabelZOrder);

    // The font size is two thirds of the height, truncated: 40 gives 26.
    int fontSize = static_cast<int>(size.height * 2 / 3);
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

void EditBoxImplIOS::setFont(const char* fontName, int fontSize) {
    Scales s = viewScales();
    // Example: 26 with view scale 1.5 and content scale 3 gives 13 native points; the label keeps
    // 26 in design units.
    float pointSize = fontSize * s.sx / s.f;
    std::string name = fontName ? fontName : "";
    // An empty or null name falls back to kSystemFontName.
    _systemControl->getTextField()->setFont(name.empty() ? kSystemFontName : name, pointSize);
    _label->setSystemFontName(name.empty() ? kSystemFontName : name);
    _label->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplIOS::setFontColor(const Color3B& color) {
    // Channels of 0–255 become 0–1, so 255 gives 1.0; alpha is opaque.
    _systemControl->getTextField()->setTextColor(Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1));
    _label->setColor(color);
}

// Only the label changes; the native field's placeholder font is left as it is.
void EditBoxImplIOS::setPlaceholderFont(const char* fontName, int fontSize) {
    std::string name = fontName ? fontName : "";
    _labelPlaceHolder->setSystemFontName(name.empty() ? kSystemFontName : name);
    _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplIOS::setPlaceholderFontColor(const Color3B& color) { _labelPlaceHolder->setColor(color); }

void EditBoxImplIOS::setInputMode(int inputMode) {
    _systemControl->getTextField()->setKeyboardType(keyboardTypeFor(inputMode));
}

void EditBoxImplIOS::setInputFlag(int inputFlag) {
    UICustomUITextField* field = _systemControl->getTextField();
    // Each call sets one property and leaves the properties set by earlier calls; nothing here
    // turns secure entry off.
    switch (static_cast<EditBox::InputFlag>(inputFlag)) {
    case EditBox::InputFlag::PASSWORD: field->setSecureTextEntry(true); break;
    case EditBox::InputFlag::SENSITIVE: field->setAutocorrectionType(1); break;
    case EditBox::InputFlag::INITIAL_CAPS_WORD: field->setAutocapitalizationType(1); break;
    case EditBox::InputFlag::INITIAL_CAPS_SENTENCE: field->setAutocapitalizationType(2); break;
    case EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS: field->setAutocapitalizationType(3); break;
    default: break;
    }
}

void EditBoxImplIOS::setReturnType(int returnType) {
    _systemControl->getTextField()->setReturnKeyType(returnKeyFor(returnType));
}

// Returns false when there is no native control.
bool EditBoxImplIOS::isEditing() { return _systemControl && _systemControl->isEditState(); }

void EditBoxImplIOS::setText(const char* text) {
    UICustomUITextField* field = _systemControl->getTextField();
    // The text must be non-null, and EditBox passes only non-null text. An equal text is not
    // written again.
    if (field->getText() != text) {
        field->setText(text);
    }
    refreshInactiveText();
}

const char* EditBoxImplIOS::getText() {
    // U+FFFC stands for attachments the field may hold; it is no text.
    static const std::string kObjectReplacement = "\xEF\xBF\xBC";
    // The text is copied into _text; the returned pointer stays valid until the next getText on
    // this impl.
    _text = _systemControl->getTextField()->getText();
    // The search resumes at the erase point, where the following bytes moved, so adjacent markers
    // are all removed.
    for (size_t at = _text.find(kObjectReplacement); at != std::string::npos;
         at = _text.find(kObjectReplacement, at)) {
        _text.erase(at, kObjectReplacement.size());
    }
    return _text.c_str();
}

void EditBoxImplIOS::setPlaceHolder(const char* text) {
    _systemControl->getTextField()->setPlaceholder(text);
    _labelPlaceHolder->setString(text);
}

void EditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance) {
    // Lowering always runs; raising runs only while this field is editing.
    if (distance < 0 || isEditing()) {
        _systemControl->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void EditBoxImplIOS::openKeyboard() {
    // The labels hide before the field shows; the field view draws only while the field is not
    // hidden.
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(false);
    _systemControl->getTextField()->setHidden(false);
    _systemControl->openKeyboard();
}

void EditBoxImplIOS::closeKeyboard() { _systemControl->closeKeyboard(); }

void EditBoxImplIOS::setPosition(const Vec2& pos) {
    _position = pos;
    adjustTextFieldPosition();
}

void EditBoxImplIOS::setAnchorPoint(const Vec2& anchorPoint) {
    _anchorPoint = anchorPoint;
    // The stored position is applied again because the anchor changes where the box lies in world
    // space.
    setPosition(_position);
}

void EditBoxImplIOS::setContentSize(const Size& size) {
    _contentSize = size;
    // Left inset and vertically centred: a 40-tall box puts the labels at (5, 20).
    _label->setPosition(Vec2(kLabelInset, size.height / 2));
    _labelPlaceHolder->setPosition(Vec2(kLabelInset, size.height / 2));
    if (_fieldView) {
        _fieldView->setContentSize(size);
    }
    Scales s = viewScales();
    _systemControl->setContentSize(Size(size.width * s.sx / s.f, size.height * s.sy / s.f));
}

void EditBoxImplIOS::updatePosition(float /*dt*/) {
    // Runs on the box's 0.1 second schedule; without a control there is nothing to move.
    if (_systemControl) {
        adjustTextFieldPosition();
    }
}

void EditBoxImplIOS::onEnter() {
    // Places the field and picks which label to show once the box is on screen.
    adjustTextFieldPosition();
    refreshInactiveText();
}

void EditBoxImplIOS::adjustTextFieldPosition() {
    Size contentSize = _editBox->getContentSize();
    Rect rect = RectApplyAffineTransform(Rect(0, 0, contentSize.width, contentSize.height),
                                         _editBox->getNodeToWorldAffineTransform());
    // Top-left corner in design units: origin (100, 50) with size 200×40 gives (100, 90).
    Vec2 designCoord(rect.origin.x, rect.origin.y + rect.size.height);
    Scales s = viewScales();
    NativeViewHost* glView = NativeViewLayer::getInstance()->getGLView();
    Vec2 screen(designCoord.x * s.sx, designCoord.y * s.sy);
    float viewHeight = 0;
    if (glView) {
        screen.x += glView->getViewPortRect().origin.x;
        screen.y += glView->getViewPortRect().origin.y;
    }
    if (NativeViewHost* platform = NativeViewLayer::getInstance()->getSurface()) {
        viewHeight = platform->getSurfaceHeight();
    }
    // With view scale 1.5, a zero viewport origin, surface height 960 and content scale 3, (100,
    // 90) becomes (150, 135) and then (50, 275).
    _systemControl->setPosition(Vec2(screen.x / s.f, (viewHeight - screen.y) / s.f));
}

void EditBoxImplIOS::setInactiveText(const char* text) {
    std::string shown;
    if (_systemControl->getTextField()->isSecureTextEntry()) {
        for (size_t i = 0, n = std::string(text).size(); i < n; ++i) {
            shown += "\xE2\x97\x8F";  // one dot per byte
        }
    } else {
        shown = text;
    }
    _label->setString(shown);
    // Ten points less than the box width, the inset on both sides: a 200-wide box allows 190.
    float maxWidth = _editBox->getContentSize().width - 10;
    Size labelSize = _label->getContentSize();
    if (labelSize.width > maxWidth) {
        // A wider label gets fixed dimensions so it stays within the box.
        _label->setDimensions(static_cast<unsigned int>(maxWidth), static_cast<unsigned int>(labelSize.height));
    }
}

void EditBoxImplIOS::refreshInactiveText() {
    UICustomUITextField* field = _systemControl->getTextField();
    // While the field shows, the field view draws the text and the labels stay hidden.
    if (!field->isHidden()) {
        return;
    }
    const char* text = getText();
    setInactiveText(text);
    // Empty text shows the placeholder label instead of the text label.
    bool empty = text[0] == '\0';
    _label->setVisible(!empty);
    _labelPlaceHolder->setVisible(empty);
}

void EditBoxImplIOS::onEndEditing() {
    // Hiding the field stops the field view from drawing, and the labels take over, filled from
    // the field's final text.
    _systemControl->getTextField()->setHidden(true);
    const char* text = getText();
    if (text[0] != '\0') {
        _label->setVisible(true);
        _labelPlaceHolder->setVisible(false);
        setInactiveText(text);
    } else {
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(true);
    }
}

} // namespace kiln::ui
