#pragma once

#include <memory>

#include "platform/NativeTextField.h"

namespace kiln::ui {

// The edit box's native field: it insets its text by five points (in the
// GL view's scale) on every side.
class UICustomUITextField : public NativeTextField {
public:
    static std::unique_ptr<UICustomUITextField> create(const Rect& frame);
    Rect textRectForBounds(const Rect& bounds) const;
    Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

private:
    explicit UICustomUITextField(const Rect& frame) : NativeTextField(frame) {}
};

} // namespace kiln::ui
