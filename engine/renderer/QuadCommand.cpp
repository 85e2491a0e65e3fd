/*
 * Supplies the quad command's constructor and material handling: a hash that decides which quad
 * commands share one draw call, and the code that applies their texture, blend function and
 * program.
 */
#include "renderer/QuadCommand.h"

#include <xxhash.h>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace kiln {

QuadCommand::QuadCommand()
    : _materialID(0),
      _textureID(0),
      _glProgramState(nullptr),
      _blendType(BlendFunc::DISABLE),
      _quads(nullptr),
      _quadsCount(0) {
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::generateMaterialID() {
    // Without a program state, or with user uniforms whose values the hash cannot see, the id is 0
    // and the renderer applies this command's material separately.
    if (!_glProgramState || _glProgramState->getUniformCount() > 0) {
        _materialID = 0;
        return;
    }
    const GLProgram* program = _glProgramState->getGLProgram();
    const uint32_t key[4] = {
        program ? static_cast<uint32_t>(program->getProgram()) : 0u,
        static_cast<uint32_t>(_textureID),
        static_cast<uint32_t>(_blendType.src),
        static_cast<uint32_t>(_blendType.dst),
    };
    // The four words are hashed with seed 0. Equal program, texture and blend factors therefore
    // always give equal ids.
    _materialID = XXH32(key, sizeof(key), 0);
}

void QuadCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv);
    }
}

} // namespace kiln
