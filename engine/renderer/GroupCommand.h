#pragma once

#include "renderer/RenderCommand.h"

namespace kiln {

// Draws a nested render queue at its own place in the parent queue.
class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;

    // Stores the global Z and takes a (possibly new) render-queue id.
    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

protected:
    int _renderQueueID;
};

} // namespace kiln
