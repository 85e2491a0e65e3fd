/*
 * Holds the process-wide current render services and derives the clip transform from their
 * projection and model-view matrix stacks.
 */
#include "renderer/RenderServices.h"

namespace kiln {

namespace {

RenderServices* s_current = nullptr;

} // namespace

RenderServices* RenderServices::get() {
    CoreServices::get();
    return s_current;
}

// Unlike `get`, this returns the pointer without calling `CoreServices::get` first.
RenderServices* RenderServices::peek() { return s_current; }

void RenderServices::setCurrent(RenderServices* services) {
    s_current = services;
    // The same object is installed as the current core services too.
    CoreServices::setCurrent(services);
}

Mat4 GLToClipTransform() {
    RenderServices* services = RenderServices::get();
    // With no services installed, the clip transform falls back to identity.
    if (!services) {
        return Mat4::IDENTITY;
    }
    const Mat4& projection = services->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    const Mat4& modelview = services->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    return projection * modelview;
}

} // namespace kiln
