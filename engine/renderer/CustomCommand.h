#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace kiln {

// Runs arbitrary drawing code at its place in the draw order.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalZOrder);
    // Calls func when set; nothing otherwise.
    void execute();

    std::function<void()> func;
};

} // namespace kiln
