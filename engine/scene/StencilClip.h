#pragma once

#include <GLES2/gl2.h>

namespace kiln {

// One level of stencil clipping at render time: clipping nodes and clipping
// layouts both go through it, so nested levels of either kind share one bit
// counter and each takes the next bit. A pixel of the content is drawn only
// where the bits of every enclosing level are set.
class StencilClip {
public:
    // Saves the stencil and depth-write state, takes the next bit, clears it
    // (inverted: sets it) over the whole screen and leaves the stencil set so
    // that the mask drawn next sets it (inverted: clears it) and colours nothing.
    // `owner` names the class in the log line of a level nested too deep.
    void beginMask(bool inverted, const char* owner);
    // After the mask: the content draws where this bit and the enclosing ones are set.
    void beginContent();
    // Restores the saved state and gives the bit back.
    void end();

    // False while this level is nested deeper than the stencil buffer has bits:
    // its mask then draws nothing and its content keeps the enclosing clip.
    bool isActive() const { return _active; }

    // The stencil bit count of the current context, -1 until one answers.
    static GLint stencilBits();

private:
    void restoreStencil() const;
    static void clearBitOverScreen();

    GLboolean _stencilEnabled = GL_FALSE;
    GLuint _writeMask = ~0u;
    GLenum _func = GL_ALWAYS;
    GLint _ref = 0;
    GLuint _valueMask = ~0u;
    GLenum _fail = GL_KEEP;
    GLenum _passDepthFail = GL_KEEP;
    GLenum _passDepthPass = GL_KEEP;
    GLboolean _depthWriteMask = GL_TRUE;
    GLint _maskLayerLe = 0;
    bool _active = false;
};

} // namespace kiln
