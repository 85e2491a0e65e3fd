#pragma once

#include <functional>

#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"

namespace kiln::test {

// Runs `handler` while the frame is drawn, at its place in the draw order, as
// a GL node's draw handler does.
class DrawHandlerNode : public Node {
public:
    static DrawHandlerNode* create() {
        auto* node = new DrawHandlerNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _command.init(_globalZOrder);
        _command.func = [this] {
            if (handler) {
                handler();
            }
        };
        renderer->addCommand(&_command);
    }
    using Node::draw;

    std::function<void()> handler;

private:
    CustomCommand _command;
};

} // namespace kiln::test
