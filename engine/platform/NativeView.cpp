#include "platform/NativeView.h"

#include <algorithm>

#include "core/Director.h"
#include "platform/GLView.h"

namespace kiln {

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

RenderView* NativeViewLayer::getRenderView() const {
    Director* director = Director::peekInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    return view ? view->getEAGLView() : nullptr;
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
    view->_inLayer = false;
}

} // namespace kiln
