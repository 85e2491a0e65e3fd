/*
 * A single process-wide layer holds raw pointers to the native views, bottom first. Each view's
 * _inLayer flag mirrors whether the layer lists it.
 */
#include "platform/NativeView.h"

#include <algorithm>


namespace kiln {

// Removing the view here keeps the layer from holding a pointer to a destroyed view.
NativeView::~NativeView() { removeFromSuperview(); }

void NativeView::setFrame(const Rect& frame) {
    _frame = frame;
    ++_frameChanges;
}

void NativeView::removeFromSuperview() {
    if (_inLayer) {
        NativeViewLayer::getInstance()->removeSubview(this);
    }
}

NativeViewLayer* NativeViewLayer::getInstance() {
    static NativeViewLayer instance;
    return &instance;
}

void NativeViewLayer::addSubview(NativeView* view) {
    removeSubview(view);
    _subviews.push_back(view);
    view->_inLayer = true;
}

void NativeViewLayer::removeSubview(NativeView* view) {
    auto found = std::find(_subviews.begin(), _subviews.end(), view);
    if (found != _subviews.end()) {
        _subviews.erase(found);
    }
    // The flag is cleared even when the view was not listed.
    view->_inLayer = false;
}

} // namespace kiln
