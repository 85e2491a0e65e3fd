#pragma once

#include <GLES2/gl2.h>
#include <cstdint>
#include <sys/types.h>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "core/math/Vec4.h"
#include "renderer/RenderCommand.h"

namespace kiln {

class GLProgram;
class GLProgramState;
struct Uniform;

// A 3D mesh drawn from its own vertex and index buffers. Consecutive meshes
// of one material id share one state set-up (pre/batch/post draw).
class MeshCommand : public RenderCommand {
public:
    // Rows of the built-in skinning programs' palette uniform (60 bones).
    static constexpr int kMaxMatrixPaletteRows = 180;

    MeshCommand();
    ~MeshCommand() override;

    void init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
              BlendFunc blendType, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv);

    void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
    void setCullFace(GLenum cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
    void setDepthWriteEnabled(bool enable) { _depthWriteEnabled = enable; }
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    void setMatrixPalette(const Vec4* matrixPalette) {
        _matrixPalette = reinterpret_cast<const float*>(matrixPalette);
    }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }
    void setLightMask(unsigned int lightmask) { _lightMask = lightmask; }

    void genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                       const BlendFunc& blend);
    uint32_t getMaterialID() const { return _materialID; }

    // Draws the mesh alone.
    void execute();
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();

    // Sends the skinning palette (uncached).
    void MatrixPalleteCallBack(GLProgram* glProgram, Uniform* uniform);

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void buildVAO();
    void releaseVAO();
    void applyRenderState();
    void restoreRenderState();
    // The display colour and the skin palette, set before the program state applies.
    void setMeshUniforms();
    // The lights' uniforms, then the draw call, counted by the renderer.
    void drawLit();
    void setLightUniforms();
    void resetLightUniformValues();

    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    Vec4 _displayColor;
    const float* _matrixPalette;
    int _matrixPaletteSize;
    uint32_t _materialID;
    GLuint _vao;
    bool _vaoStale;  // the program state or buffers changed since the VAO was built
    GLuint _vertexBuffer;
    GLuint _indexBuffer;
    GLenum _primitive;
    GLenum _indexFormat;
    ssize_t _indexCount;
    bool _cullFaceEnabled;
    GLenum _cullFace;
    bool _depthTestEnabled;
    bool _depthWriteEnabled;
    Mat4 _mv;
    unsigned int _lightMask;
};

} // namespace kiln
