#include "director/HeadlessRenderView.h"

#include "core/Log.h"
#include "director/HeadlessGLContext.h"

namespace kiln {

namespace {

// Terminating the EGL display after frames were drawn leaves memory behind
// inside Mesa's driver (LeakSanitizer reports it at exit). A tiny context kept
// for the life of the process keeps the display up, so views can come and go.
void keepDisplayAlive() {
    static HeadlessGLContext* s_keeper = nullptr;
    if (s_keeper) {
        return;
    }
    s_keeper = new HeadlessGLContext();
    HeadlessGLContext::Config config;
    config.width = 1;
    config.height = 1;
    config.depthBits = 0;
    config.stencilBits = 0;
    s_keeper->init(config);
}

} // namespace

HeadlessRenderView::HeadlessRenderView(const Config& config) : RenderView(config) {}

HeadlessRenderView::~HeadlessRenderView() {
    if (_context) {
        _context->destroy();
    }
}

bool HeadlessRenderView::initSurface() {
    HeadlessGLContext::Config config;
    config.width = getWidth();
    config.height = getHeight();
    if (_pixelFormat == "RGB565") {
        config.redBits = 5;
        config.greenBits = 6;
        config.blueBits = 5;
        config.alphaBits = 0;
    }
    if (_depthFormat == kDepthNone) {
        config.depthBits = 0;
        config.stencilBits = 0;
    } else if (_depthFormat == kDepth16) {
        config.depthBits = 16;
        config.stencilBits = 0;
    }
    keepDisplayAlive();
    _context.reset(new HeadlessGLContext());
    if (!_context->init(config) || !_context->makeCurrent()) {
        log("OpenGL ES 2.O is required.");
        _context.reset();
        return false;
    }
    _surfaceSize = Size(static_cast<float>(config.width), static_cast<float>(config.height));
    return true;
}

bool HeadlessRenderView::makeCurrent() {
    return _context && _context->makeCurrent();
}

bool HeadlessRenderView::present() {
    return _context && _context->swapBuffers();
}

std::unique_ptr<RenderView> RenderView::createHeadless(const Config& config) {
    std::unique_ptr<HeadlessRenderView> view(new HeadlessRenderView(config));
    if (!view->initSurface()) {
        return nullptr;
    }
    return view;
}

} // namespace kiln
