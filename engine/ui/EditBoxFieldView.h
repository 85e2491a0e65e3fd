#pragma once

#include "scene/ClippingRectangleNode.h"

namespace kiln {
class Label;
class LayerColor;
class NativeTextField;
}

namespace kiln::ui {

// How an edit box's native text field looks while it edits, drawn with the
// engine's own nodes over the box: the text (bullets for secure entry) and the
// input method's composition, or the placeholder while both are empty, in the
// fonts and colours of the box's labels, and a caret after the text. The text
// is inset and clipped to the box; a long text scrolls so the caret shows.
// Nothing is drawn while the field is hidden or out of the view layer.
class EditBoxFieldView : public ClippingRectangleNode {
public:
    // The labels give the text and placeholder fonts and colours; the view
    // holds them until it is detached.
    static EditBoxFieldView* create(NativeTextField* field, Label* textStyle, Label* placeholderStyle);

    // The field is going: let go of it and the labels, draw nothing from now on.
    void detach();
    bool isDetached() const { return _field == nullptr; }

    // Views made and not yet detached nor freed, over all edit boxes: each
    // box detaches its view, once, before its field goes (tests count them).
    static int getAttachedCount();

    void setContentSize(const Size& size) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // What the last visit showed (tests read it).
    Label* getLabel() const { return _label; }
    LayerColor* getCaret() const { return _caret; }
    bool isShowingPlaceholder() const { return _showingPlaceholder; }

    // Inset of the text from the box's sides, in points.
    static constexpr float kInset = 5.0f;

private:
    EditBoxFieldView() = default;
    ~EditBoxFieldView() override;
    bool initWithField(NativeTextField* field, Label* textStyle, Label* placeholderStyle);
    void refresh();

    NativeTextField* _field = nullptr;
    Label* _textStyle = nullptr;
    Label* _placeholderStyle = nullptr;
    Label* _label = nullptr;
    LayerColor* _caret = nullptr;
    bool _showingPlaceholder = false;
};

} // namespace kiln::ui
