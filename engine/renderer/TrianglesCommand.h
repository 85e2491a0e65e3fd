#pragma once

#include <GLES2/gl2.h>
#include <cstdint>
#include <sys/types.h>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace kiln {

class GLProgramState;

// Free triangles with one material; the renderer batches consecutive ones.
class TrianglesCommand : public RenderCommand {
public:
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        ssize_t vertCount = 0;
        ssize_t indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    // Stores everything and recomputes the material id, with the same rule
    // as quad commands. Vertices and indices are not copied: as with quad
    // commands, their owner keeps them alive until the frame is drawn, handing
    // storage it replaces meanwhile to Renderer::freeAfterDraw.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv);

    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    const Triangles& getTriangles() const { return _triangles; }
    ssize_t getVertexCount() const { return _triangles.vertCount; }
    ssize_t getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    Triangles _triangles;
    Mat4 _mv;
};

} // namespace kiln
