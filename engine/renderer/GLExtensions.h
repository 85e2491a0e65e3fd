#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace kiln {
namespace glext {

// The optional GL ES extensions the renderer uses, looked up at run time
// with eglGetProcAddress (never assumed). Loaded on first query, which needs
// a current context.

// Vertex-array objects (GL_OES_vertex_array_object), unless forced off.
bool supportsVAO();
// Buffer mapping (GL_OES_mapbuffer), unless forced off.
bool supportsMapBuffer();

// Forces the plain paths (no vertex-array objects, no buffer mapping),
// whatever the driver offers. Takes effect for renderers set up afterwards.
void setForcePlainPath(bool force);
bool isForcePlainPath();

// Looks the extensions up again (after a context change).
void reload();

void genVertexArrays(GLsizei n, GLuint* arrays);
void bindVertexArray(GLuint array);
void deleteVertexArrays(GLsizei n, const GLuint* arrays);
void* mapBuffer(GLenum target, GLenum access);
GLboolean unmapBuffer(GLenum target);

} // namespace glext
} // namespace kiln
