#pragma once

#include <GLES2/gl2.h>

#include "core/Ref.h"

namespace kiln {

class Texture2D;

// A framebuffer bound to a texture, so that a subtree can be drawn into it.
class Grabber : public Ref {
public:
    Grabber();
    ~Grabber() override;

    void grab(Texture2D* texture);
    void beforeRender(Texture2D* texture);
    void afterRender(Texture2D* texture);

    GLuint getFramebuffer() const { return _FBO; }

protected:
    GLuint _FBO = 0;
    GLint _oldFBO = 0;
    GLfloat _oldClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace kiln
