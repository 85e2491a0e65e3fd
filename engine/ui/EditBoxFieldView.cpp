/*
 * Draws an edit box's native text field with engine nodes: a label for the text or placeholder and
 * a thin LayerColor caret, inside a clipping region inset from the box's sides. Each visit that
 * finds the field attached, shown and in the view layer rebuilds the string, style, scroll offset
 * and caret from the field; a detached view draws nothing. A file-wide counter tracks the views
 * that hold a field.
 */
#include "ui/EditBoxFieldView.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/StringUtils.h"
#include "platform/NativeTextField.h"
#include "scene/LayerColor.h"
#include "text/Label.h"

namespace kiln::ui {

namespace {

// The platform masks secure text one dot per character while it edits.
const char* const kSecureDot = "\xE2\x97\x8F";
// The caret width is also taken from the visible width, so the caret after the text fits in the
// box.
constexpr float kCaretWidth = 2.0f;
// The caret spans the font's line: its size and a little more.
constexpr float kCaretHeightPerPoint = 1.2f;

// Font name and size are written only when they differ, so the per-frame refresh skips changes
// that alter nothing; the colour is always set.
void copyStyle(Label* to, Label* from) {
    if (to->getSystemFontName() != from->getSystemFontName()) {
        to->setSystemFontName(from->getSystemFontName());
    }
    if (to->getSystemFontSize() != from->getSystemFontSize()) {
        to->setSystemFontSize(from->getSystemFontSize());
    }
    to->setColor(from->getColor());
}

// Each view decrements this once, in detach or in the destructor, whichever finds _field still
// set.
int attachedViews = 0;

} // namespace

int EditBoxFieldView::getAttachedCount() { return attachedViews; }

EditBoxFieldView::~EditBoxFieldView() {
    if (_field) {
        --attachedViews;
    }
    KILN_SAFE_RELEASE_NULL(_textStyle);
    KILN_SAFE_RELEASE_NULL(_placeholderStyle);
}

EditBoxFieldView* EditBoxFieldView::create(NativeTextField* field, Label* textStyle, Label* placeholderStyle) {
    return createAutoreleased(new (std::nothrow) EditBoxFieldView(), [&](EditBoxFieldView* view) {
        return view->initWithField(field, textStyle, placeholderStyle);
    });
}

bool EditBoxFieldView::initWithField(NativeTextField* field, Label* textStyle, Label* placeholderStyle) {
    // Any null argument fails without touching the counter.
    if (!field || !textStyle || !placeholderStyle) {
        return false;
    }
    _field = field;
    ++attachedViews;
    // A script may take the labels out of the box: the view keeps them.
    assignRetained(_textStyle, textStyle);
    assignRetained(_placeholderStyle, placeholderStyle);
    _label = Label::create();
    _label->setAnchorPoint(Vec2(0, 0.5f));
    addChild(_label);
    // The caret starts with zero height; refresh sizes it.
    _caret = LayerColor::create(Color4B::WHITE, kCaretWidth, 0);
    _caret->ignoreAnchorPointForPosition(false);
    _caret->setAnchorPoint(Vec2(0, 0.5f));
    addChild(_caret);
    return true;
}

// A second call finds _field null and leaves the counter alone.
void EditBoxFieldView::detach() {
    if (_field) {
        --attachedViews;
        _field = nullptr;
    }
    KILN_SAFE_RELEASE_NULL(_textStyle);
    KILN_SAFE_RELEASE_NULL(_placeholderStyle);
}

void EditBoxFieldView::setContentSize(const Size& size) {
    ClippingRectangleNode::setContentSize(size);
    // Clips to the inset area: a 200×40 box gives Rect(5, 0, 190, 40), and boxes under 10 wide get
    // zero width.
    setClippingRegion(Rect(kInset, 0, std::max(0.0f, size.width - 2 * kInset), size.height));
}

void EditBoxFieldView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // refresh dereferences _field, so a detached view must return before it.
    if (!_field || _field->isHidden() || !_field->hasSuperview()) {
        return;
    }
    refresh();
    ClippingRectangleNode::visit(renderer, parentTransform, parentFlags);
}

void EditBoxFieldView::refresh() {
    std::string shown;
    const std::string& text = _field->getText();
    if (_field->isSecureTextEntry()) {
        // One dot per UTF-8 character, not per byte: a two-byte character such as é gives one dot.
        for (int i = 0, n = StringUtils::getCharacterCountInUTF8String(text); i < n; ++i) {
            shown += kSecureDot;
        }
    } else {
        shown = text;
    }
    // The input method's composition is appended after the text, unmasked.
    shown += _field->getMarkedText();
    _showingPlaceholder = shown.empty();
    copyStyle(_label, _showingPlaceholder ? _placeholderStyle : _textStyle);
    _label->setString(_showingPlaceholder ? _field->getPlaceholder() : shown);

    // A text wider than the box slides left so that its end and the caret show.
    const float width = _contentSize.width - 2 * kInset - kCaretWidth;
    // With a 200-wide box, width is 200 - 10 - 2 = 188. A 250-wide text gives x = 5 - 62 = -57
    // with the caret at 193, while a 100-wide text stays at x = 5 with the caret at 105. The
    // placeholder never scrolls, and the caret sits at its start.
    const float textWidth = _showingPlaceholder ? 0.0f : _label->getContentSize().width;
    const float x = kInset + std::min(0.0f, width - textWidth);
    const float middle = _contentSize.height / 2;
    _label->setPosition(Vec2(x, middle));

    const float fontSize = _textStyle->getSystemFontSize();
    // The caret height follows the text font even over the placeholder: a 20-point font gives 24,
    // capped at the box height.
    _caret->changeWidthAndHeight(kCaretWidth, std::min(_contentSize.height, fontSize * kCaretHeightPerPoint));
    _caret->setColor(_textStyle->getColor());
    _caret->setPosition(Vec2(x + textWidth, middle));
}

} // namespace kiln::ui
