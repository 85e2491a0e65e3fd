/*
 * Thin wrappers for frame-level GL calls, so the code above the renderer never calls GL itself.
 */
#include "renderer/GLFrame.h"

#include <GLES2/gl2.h>

namespace kiln {
namespace GL {

void viewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void scissor(int x, int y, int width, int height) { glScissor(x, y, width, height); }

bool isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

void getScissorBox(float box[4]) {
    GLfloat params[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, params);
    for (int i = 0; i < 4; ++i) {
        box[i] = params[i];
    }
}

void clearColor(float r, float g, float b, float a) { glClearColor(r, g, b, a); }

void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void setDepthTest(bool on) {
    if (on) {
        // Clear depth 1 is the far end, so after a clear anything drawn passes the LEQUAL test.
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void flush() { glFlush(); }

bool readPixels(int x, int y, int width, int height, uint8_t* out) {
    // Drains earlier errors so the check after glReadPixels sees only its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint oldAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    // Pack alignment 1 makes each row exactly width * 4 bytes with no padding; the previous value
    // is restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
    return ok;
}

} // namespace GL
} // namespace kiln
