#pragma once

#include <GLES2/gl2.h>
#include <cstdint>
#include <sys/types.h>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace kiln {

class GLProgramState;

// A run of quads with one material; consecutive quad commands of one
// non-zero material id are drawn with a single draw call.
class QuadCommand : public RenderCommand {
public:
    QuadCommand();
    ~QuadCommand() override;

    // The quads are not copied: they are read when the frame is drawn. Their
    // owner keeps them (and the program state) alive until then, handing
    // storage it replaces meanwhile to Renderer::freeAfterDraw (and states to
    // releaseAfterDraw). The material id is recomputed only when texture,
    // blend function or program state changed.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
              const Mat4& mv) {
        // Runs for every drawn node every frame: kept inline.
        _globalOrder = globalOrder;
        _quadsCount = quadCount;
        _quads = quads;
        _mv = mv;
        if (_textureID != textureID || _blendType.src != blendType.src ||
            _blendType.dst != blendType.dst || _glProgramState != glProgramState) {
            _textureID = textureID;
            _blendType = blendType;
            _glProgramState = glProgramState;
            generateMaterialID();
        }
    }

    // Binds the texture, sets the blend function and applies the program state.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadsCount; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    // 0 (never batches) when the program state carries user uniforms;
    // otherwise a hash of program, texture and the two blend factors.
    void generateMaterialID();

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    V3F_C4B_T2F_Quad* _quads;
    ssize_t _quadsCount;
    Mat4 _mv;
};

} // namespace kiln
