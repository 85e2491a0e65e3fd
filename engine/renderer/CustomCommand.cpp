/*
 * Stores a draw-order key and runs the caller's func when the renderer reaches the command.
 */
#include "renderer/CustomCommand.h"

namespace kiln {

CustomCommand::CustomCommand() { _type = Type::CUSTOM_COMMAND; }

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalZOrder) { _globalOrder = globalZOrder; }

void CustomCommand::execute() {
    if (func) {
        func();
    }
}

} // namespace kiln
