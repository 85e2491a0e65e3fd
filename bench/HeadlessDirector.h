#pragma once

#include <memory>

#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "director/RenderView.h"

namespace kiln::bench {

// Nodes take their services from a director, as in a game: the director gets
// a headless view once, on first use. Null when no headless surface can be had.
inline Director* headlessDirector() {
    static std::unique_ptr<RenderView> view;
    if (!view) {
        view = RenderView::createHeadless(RenderView::Config());
        if (!view) {
            return nullptr;
        }
        Director::getInstance()->setOpenGLView(GLViewImpl::createWithEAGLView(view.get()));
    }
    return Director::getInstance();
}

}  // namespace kiln::bench
