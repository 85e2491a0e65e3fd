/*
 * Records one primitive draw (texture, blend function, program state, model-view and primitive)
 * and draws it on its own. `execute` sets the texture, blend function and program state, then
 * draws the primitive. It adds one batch and the primitive's count to the renderer's statistics.
 * The renderer flushes its pending batches before calling `execute`.
 */
#include "renderer/PrimitiveCommand.h"

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"

namespace kiln {

// Setting the type is what makes the renderer dispatch this command to `execute`.
PrimitiveCommand::PrimitiveCommand()
    : _textureID(0),
      _glProgramState(nullptr),
      _blendType(BlendFunc::DISABLE),
      _primitive(nullptr) {
    _type = Type::PRIMITIVE_COMMAND;
}

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, Primitive* primitive, const Mat4& mv) {
    _globalOrder = globalOrder;
    _primitive = primitive;
    _mv = mv;
    // The four material values are replaced together, and only when one of them differs; with
    // equal values the stored state is the same either way.
    if (_textureID != textureID || _blendType.src != blendType.src ||
        _blendType.dst != blendType.dst || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
    }
}

void PrimitiveCommand::execute() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv);
    }
    // With no primitive, the texture, blend and program state are still applied, but nothing is
    // drawn or counted.
    if (!_primitive) {
        return;
    }
    _primitive->draw();
    // Statistics are only counted when a renderer is reachable.
    if (Renderer* renderer = RenderServices::get()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_primitive->getCount());
    }
}

} // namespace kiln
