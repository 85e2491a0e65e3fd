/*
 * Controls the edit box's hidden native field. setPosition and setContentSize move and size it,
 * openKeyboard attaches it to the view layer and focuses it, and closeKeyboard detaches it. As the
 * field's delegate, the controller tracks the edit state and enforces the maximum length in UTF-16
 * units. It also passes begin, change, end and return on to the box's delegate and script events.
 * The return key sets a flag around the resign, so the end handler can add the return event.
 */
#include "ui/UIEditBoxImplIOS_objc.h"

#include "core/CoreServices.h"
#include "core/Scheduler.h"
#include "core/SenderGuard.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplIOS.h"

namespace kiln::ui {

namespace {
// Counts UTF-16 code units from the lead byte of each UTF-8 sequence, where a four-byte sequence
// needs a surrogate pair. For example, "aé😀" is 1+1+2 = 4 units.
size_t utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t bytes = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return units;
}

NativeViewHost* platformView() { return NativeViewLayer::getInstance()->getSurface(); }
}

std::unique_ptr<UIEditBoxImplIOS_objc> UIEditBoxImplIOS_objc::initWithFrame(const Rect& frameRect,
                                                                            EditBoxImplIOS* editBox) {
    std::unique_ptr<UICustomUITextField> field = UICustomUITextField::create(frameRect);
    if (!field) {
        return nullptr;
    }
    std::unique_ptr<UIEditBoxImplIOS_objc> controller(new UIEditBoxImplIOS_objc());
    controller->_editState = false;
    field->setTextColor(Color4F(1, 1, 1, 1));
    // The font is two thirds of the frame height, so a box 30 points high gets 20-point text.
    field->setFont(EditBoxImplIOS::kSystemFontName, frameRect.size.height * 2 / 3);
    // The field keeps a plain pointer back to the controller, and the destructor clears it before
    // the field is released.
    field->setDelegate(controller.get());
    field->setHidden(true);
    field->setReturnKeyType(0);
    controller->_textField = std::move(field);
    controller->_editBox = editBox;
    return controller;
}

UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc() {
    // The edit box is going: its field goes without reporting to it.
    _textField->setDelegate(nullptr);
    _textField->resignFirstResponder();
    _textField->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::setPosition(const Vec2& pos) {
    Rect frame = _textField->getFrame();
    frame.origin = pos;
    _textField->setFrame(frame);
}

void UIEditBoxImplIOS_objc::setContentSize(const Size& size) {
    Rect frame = _textField->getFrame();
    frame.size = size;
    _textField->setFrame(frame);
}

void UIEditBoxImplIOS_objc::openKeyboard() {
    // Attaching comes first, so the field is in the view layer when it takes focus.
    NativeViewLayer::getInstance()->addSubview(_textField.get());
    _textField->becomeFirstResponder();
}

void UIEditBoxImplIOS_objc::closeKeyboard() {
    _textField->resignFirstResponder();
    _textField->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    if (NativeViewHost* view = platformView()) {
        view->doAnimationWhenKeyboardMove(duration, distance);
    }
}

void UIEditBoxImplIOS_objc::animationSelector() {
    if (NativeViewHost* view = platformView()) {
        view->doAnimationWhenAnotherEditBeClicked();
    }
}

bool UIEditBoxImplIOS_objc::textFieldShouldBeginEditing(NativeTextField* /*sender*/) {
    _editState = true;
    NativeViewHost* view = platformView();
    if (view && view->isKeyboardShown()) {
        // Another box was being edited: the platform view re-posts its
        // keyboard notice on the next pass, so that this box computes its shift.
        CoreServices::get()->getScheduler()->performFunctionInKilnThread([]() {
            if (NativeViewHost* current = platformView()) {
                current->doAnimationWhenAnotherEditBeClicked();
            }
        });
    }
    EditBox* box = _editBox->getEditBox();
    // An observer or a script may remove the box, with this and its field,
    // while the field is still beginning its editing.
    SenderGuard guard(box);
    if (EditBoxDelegate* observer = _editBox->getDelegate()) {
        observer->editBoxEditingDidBegin(box);
    }
    box->sendScriptEvent("began");
    return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldEndEditing(NativeTextField* /*sender*/) {
    _editState = false;
    // The flag is read and cleared first, so a later end of editing not caused by return reports
    // no return.
    bool returned = _returnPressed;
    _returnPressed = false;
    // The box's inactive text is updated before any listener hears of the end.
    _editBox->refreshInactiveText();
    EditBox* box = _editBox->getEditBox();
    SenderGuard guard(box);  // as when editing begins
    if (EditBoxDelegate* observer = _editBox->getDelegate()) {
        observer->editBoxEditingDidEnd(box);
        if (returned) {
            observer->editBoxReturn(box);
        }
    }
    box->sendScriptEvent("ended");
    if (returned) {
        box->sendScriptEvent("return");
    }
    // onEndEditing runs last, after every listener and the scripts have been told.
    _editBox->onEndEditing();
    return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldChangeCharacters(NativeTextField* sender, size_t /*location*/,
                                                            size_t length, const std::string& replacement) {
    // A negative maximum means no limit. Otherwise the new length is old + inserted − replaced:
    // with a maximum of 5, replacing 1 unit of "abcd" with "xy" gives 4+2−1 = 5, which is allowed.
    int maxLength = _editBox->getMaxLength();
    if (maxLength < 0) {
        return true;
    }
    size_t oldLength = utf16Length(sender->getText());
    size_t newLength = oldLength + utf16Length(replacement) - length;
    return newLength <= static_cast<size_t>(maxLength);
}

bool UIEditBoxImplIOS_objc::textFieldShouldReturn(NativeTextField* sender) {
    // Only the own field's return is acted on. _returnPressed is true just for the resign call, so
    // an end of editing the field reports within that call counts as a return.
    if (sender == _textField.get()) {
        _returnPressed = true;
        sender->resignFirstResponder();
        _returnPressed = false;
    }
    return false;
}

// Reached through textFieldEditingChanged on each edit, it reports the box's text rather than the
// field's.
void UIEditBoxImplIOS_objc::textChanged() {
    EditBox* box = _editBox->getEditBox();
    SenderGuard guard(box);  // as when editing begins
    if (EditBoxDelegate* observer = _editBox->getDelegate()) {
        observer->editBoxTextChanged(box, _editBox->getText());
    }
    box->sendScriptEvent("changed");
}

} // namespace kiln::ui
