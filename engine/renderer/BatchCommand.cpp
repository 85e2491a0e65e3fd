/*
 * Records what one atlas draw needs (program, blend function, texture name, model-view matrix) in
 * init, and replays it in execute: program and built-in uniforms first, then texture and blend
 * state, then the atlas quads.
 */
#include "renderer/BatchCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace kiln {

BatchCommand::BatchCommand()
    : _textureID(0), _shader(nullptr), _blendType(BlendFunc::DISABLE), _textureAtlas(nullptr) {
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalZOrder, GLProgram* shader, BlendFunc blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform) {
    _globalOrder = globalZOrder;
    // The texture name is captured here; execute binds this stored name (0 without an atlas or
    // texture), not the atlas's texture at draw time.
    _textureID = (textureAtlas && textureAtlas->getTexture())
                     ? textureAtlas->getTexture()->getName()
                     : 0;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() {
    // Without a shader the program in use and its uniforms stay as they were.
    if (_shader) {
        _shader->use();
        _shader->setUniformsForBuiltins(_mv);
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_textureAtlas) {
        _textureAtlas->drawQuads();
    }
}

} // namespace kiln
