#pragma once

#include <GLES2/gl2.h>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace kiln {

class GLProgram;
class TextureAtlas;

// Draws a whole texture atlas with one program and blend function. The atlas
// is read when the frame is drawn (as it is then); an owner that replaces it
// meanwhile hands the old one to Renderer::releaseAfterDraw.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    void init(float globalZOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform);
    void execute();

    GLuint getTextureID() const { return _textureID; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

protected:
    GLuint _textureID;
    GLProgram* _shader;
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas;
    Mat4 _mv;
};

} // namespace kiln
