#include "extra/nanovg/nanonode/NVGNode.h"

#include "extra/nanovg/VectorKit.h"

namespace kiln::extension {

NVGcontext* NVGNode::getNVGCtx() {
    // One context for every node, made when a node first draws.
    static NVGcontext* context = nvgCreateGLES2(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    return context;
}

} // namespace kiln::extension
