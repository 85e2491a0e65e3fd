#pragma once

#include <memory>

#include "director/RenderView.h"

namespace kiln {

class HeadlessGLContext;

// The default back end: an offscreen EGL pbuffer (Mesa surfaceless) with an
// OpenGL ES 2.0 context; no input of its own (tests inject it).
class HeadlessRenderView : public RenderView {
public:
    explicit HeadlessRenderView(const Config& config);
    ~HeadlessRenderView() override;

    bool initSurface();

    bool makeCurrent() override;
    bool present() override;
    HeadlessGLContext* getGLContext() const { return _context.get(); }

private:
    std::unique_ptr<HeadlessGLContext> _context;
};

} // namespace kiln
