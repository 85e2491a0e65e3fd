#include "ui/UICustomUITextField.h"

#include "core/Director.h"
#include "platform/GLView.h"

namespace kiln::ui {

std::unique_ptr<UICustomUITextField> UICustomUITextField::create(const Rect& frame) {
    if (NativeViewLayer::getInstance()->isRefusingViews()) {
        return nullptr;
    }
    return std::unique_ptr<UICustomUITextField>(new UICustomUITextField(frame));
}

Rect UICustomUITextField::textRectForBounds(const Rect& bounds) const {
    GLView* view = Director::getInstance()->getOpenGLView();
    float inset = view ? 5.0f * view->getScaleX() / view->getContentScaleFactor() : 5.0f;
    return Rect(bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2 * inset,
                bounds.size.height - 2 * inset);
}

} // namespace kiln::ui
