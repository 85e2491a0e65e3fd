#pragma once

#include "scene/Node.h"

namespace kiln::extension {

struct NVGcontext;

// The base of the vector drawing nodes: reaches the one shared kit context.
class NVGNode : public Node {
public:
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {}
    // Made on first use (antialiased, stencil strokes) and kept for the
    // process; null when it cannot be made.
    static NVGcontext* getNVGCtx();
};

} // namespace kiln::extension
