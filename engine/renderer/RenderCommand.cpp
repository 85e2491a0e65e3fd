/*
 * Base command: unknown type, global order 0, opaque.
 */
#include "renderer/RenderCommand.h"

namespace kiln {

RenderCommand::RenderCommand()
    : _type(Type::UNKNOWN_COMMAND), _globalOrder(0.0f), _isTransparent(false) {}

RenderCommand::~RenderCommand() = default;

} // namespace kiln
