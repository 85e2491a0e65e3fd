/*
 * Wraps a RenderView, either one the platform owns or a headless one it creates and keeps in
 * _ownedView, and forwards presenting, keyboard and close queries to it; each forward does nothing
 * without a view. The factories build through createAutoreleased with the matching init. The
 * static pixel and depth formats are process-wide: convertAttrs only upgrades them and nothing
 * here resets them.
 */
#include "director/GLViewImpl.h"

#include "core/CreateAutoreleased.h"
#include "director/Director.h"
#include "director/FrameDriver.h"
#include "director/RenderView.h"

namespace kiln {

// These defaults match the default GL context attributes.
std::string GLViewImpl::_pixelFormat = "RGB565";
unsigned int GLViewImpl::_depthFormat = RenderView::kDepth16;

GLViewImpl* GLViewImpl::createWithEAGLView(RenderView* eaglView) {
    return createAutoreleased(new (std::nothrow) GLViewImpl(),
                              [&](GLViewImpl* view) { return view->initWithEAGLView(eaglView); });
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    return createAutoreleased(new (std::nothrow) GLViewImpl(),
                              [&](GLViewImpl* view) { return view->initWithFullScreen(viewName); });
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect,
                                       float frameZoomFactor) {
    return createAutoreleased(new (std::nothrow) GLViewImpl(), [&](GLViewImpl* view) {
        return view->initWithRect(viewName, rect, frameZoomFactor);
    });
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName) {
    return create(viewName);
}

void GLViewImpl::convertAttrs() {
    // Only exactly 8/8/8/8 selects RGBA8; once set it stays even if the attributes later change,
    // and the depth format behaves the same way.
    if (_glContextAttrs.redBits == 8 && _glContextAttrs.greenBits == 8 &&
        _glContextAttrs.blueBits == 8 && _glContextAttrs.alphaBits == 8) {
        _pixelFormat = "RGBA8";
    }
    if (_glContextAttrs.depthBits == 24 && _glContextAttrs.stencilBits == 8) {
        _depthFormat = RenderView::kDepth24Stencil8;
    }
}

GLViewImpl::~GLViewImpl() = default;

// Takes the size from the given view with scales left at 1; convertAttrs is not consulted because
// no view is created.
bool GLViewImpl::initWithEAGLView(RenderView* eaglView) {
    if (!eaglView) {
        return false;
    }
    _eaglview = eaglView;
    float width = static_cast<float>(eaglView->getWidth());
    float height = static_cast<float>(eaglView->getHeight());
    _designResolutionSize = _screenSize = Size(width, height);
    return true;
}

bool GLViewImpl::initWithRect(const std::string&, Rect rect, float) {
    // Run first so the config picks up the current context attributes; the name and zoom factor
    // are ignored.
    convertAttrs();
    RenderView::Config config;
    config.frame = rect;
    config.pixelFormat = _pixelFormat;
    config.depthFormat = _depthFormat;
    config.preserveBackbuffer = false;
    _ownedView = RenderView::createHeadless(config);
    if (!_ownedView) {
        return false;
    }
    // Making the surface left its context current. A view made while the
    // director draws into another (a script's, mid-frame) gives that one back.
    Director* director = Director::peekInstance();
    GLView* drawing = director ? director->getOpenGLView() : nullptr;
    if (drawing && drawing->getEAGLView()) {
        drawing->getEAGLView()->makeCurrent();
    }
    // A non-owning pointer into _ownedView, valid as long as this GL view lives.
    _eaglview = _ownedView.get();
    _screenSize = Size(static_cast<float>(_eaglview->getWidth()),
                       static_cast<float>(_eaglview->getHeight()));
    _designResolutionSize = _screenSize;
    return true;
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName) {
    // The headless "screen" is the default surface size.
    return initWithRect(viewName, Rect(0, 0, 960, 640), 1.0f);
}

void GLViewImpl::end() {
    // Destroying the driver first makes a running runLoop stop at its next check.
    FrameDriver::destroy();
    if (_eaglview) {
        _eaglview->removeFromSuperview();
    }
    // Drops this view's own reference; the object may be deleted here.
    release();
}

bool GLViewImpl::isOpenGLReady() {
    return _eaglview != nullptr;
}

void GLViewImpl::swapBuffers() {
    if (_eaglview) {
        _eaglview->swapBuffers();
    }
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (_eaglview) {
        _eaglview->setKeyBoardShowState(open);
    }
}

void GLViewImpl::setIMEKeyboardType(int type) {
    if (_eaglview) {
        _eaglview->setIMEKeyboardType(type);
    }
}

void GLViewImpl::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (_eaglview) {
        _eaglview->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void GLViewImpl::setTextFieldRect(const Rect& rect) {
    if (_eaglview) {
        _eaglview->setTextFieldRect(rect.origin.x, rect.origin.y, rect.size.width,
                                    rect.size.height);
    }
}

bool GLViewImpl::windowShouldClose() {
    return _eaglview && _eaglview->shouldClose();
}

void GLViewImpl::pollEvents() {
    // Input arrives between frames through the view's touch entry points.
}

bool GLViewImpl::setContentScaleFactor(float scaleFactor) {
    // Sets both scales directly without recomputing the viewport and always answers true; the view
    // is marked for layout, which runLoop can perform between frames.
    _scaleX = _scaleY = scaleFactor;
    if (_eaglview) {
        _eaglview->setNeedsLayout();
    }
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    return _eaglview ? _eaglview->getContentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const {
    // Only a factor of exactly 2 counts as retina.
    return getContentScaleFactor() == 2.0f;
}

} // namespace kiln
