#pragma once

#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace kiln {

// A node whose drawing is a script function: every visit queues one custom
// command, and when the renderer runs it the node calls its draw handler
// (handler kind 20) with its model-view transform (a table of 16 numbers)
// and the visit flags. The handler draws with the "gl" module and
// cc.DrawPrimitives. Only scripts make GL nodes.
class GLNode : public Node {
public:
    static GLNode* create();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // Calls the draw handler, if there is one.
    void onDraw(const Mat4& transform, uint32_t flags);

protected:
    GLNode() = default;

    CustomCommand _renderCmd;
};

}  // namespace kiln
