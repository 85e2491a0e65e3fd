/*
 * Builds the edit box's native field, returning none while the view layer refuses views, and
 * insets its text rectangle on each side.
 */
#include "ui/UICustomUITextField.h"


namespace kiln::ui {

std::unique_ptr<UICustomUITextField> UICustomUITextField::create(const Rect& frame) {
    if (NativeViewLayer::getInstance()->isRefusingViews()) {
        return nullptr;
    }
    return std::unique_ptr<UICustomUITextField>(new UICustomUITextField(frame));
}

Rect UICustomUITextField::textRectForBounds(const Rect& bounds) const {
    NativeViewHost* view = NativeViewLayer::getInstance()->getGLView();
    // A scale of 2 over a content factor of 2 keeps the inset at 5, so a box 100 wide leaves 90
    // for the text.
    float inset = view ? 5.0f * view->getScaleX() / view->getViewContentScaleFactor() : 5.0f;
    return Rect(bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2 * inset,
                bounds.size.height - 2 * inset);
}

} // namespace kiln::ui
