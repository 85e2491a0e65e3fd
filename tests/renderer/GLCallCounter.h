#pragma once

#include <GLES2/gl2.h>
#include <cstdint>
#include <vector>

namespace kiln::test {

// Counts the GL calls the renderer tests assert on. The counted entry points
// are defined in this test program, so the engine's calls land here first
// and are then forwarded to the driver unchanged.
struct GLCalls {
    struct Draw {
        GLenum mode;
        GLsizei count;
        uintptr_t offset;
    };
    std::vector<Draw> draws;
    int useProgram = 0;
    int blendFunc = 0;
    int enableBlend = 0;
    int disableBlend = 0;
    int bindTexture = 0;
    int activeTexture = 0;
    int enableAttrib = 0;
    int disableAttrib = 0;
    int uniform1f = 0;
    int uniform4f = 0;
    int uniform4fv = 0;
    int uniformMatrix4fv = 0;
    int flush = 0;
    // Storage (re)specifications and in-place writes of buffer objects.
    int bufferData = 0;
    int bufferSubData = 0;
};

// Resets and returns the shared record.
GLCalls& glCallsReset();
GLCalls& glCalls();

} // namespace kiln::test
