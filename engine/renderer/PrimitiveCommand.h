/*
 * Declares a render command that draws one primitive immediately, using its own texture, blend
 * function, program state and model-view. Unlike quad and triangles commands, it is never merged
 * with other commands.
 */
#pragma once

#include <GLES2/gl2.h>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace kiln {

class GLProgramState;
class Primitive;

// Draws one vertex/index-buffer primitive with its own material.
class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    // Stores the primitive and program state pointers as given; they are read again in `execute`
    // when the frame is drawn.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              BlendFunc blendType, Primitive* primitive, const Mat4& mv);
    void execute() const;

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    Primitive* _primitive;
    Mat4 _mv;
};

} // namespace kiln
