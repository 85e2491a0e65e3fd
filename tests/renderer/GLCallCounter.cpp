/*
 * Defines GL entry points with C linkage and the same names as the GL functions, so calls to them
 * from this program resolve here. Each one looks up the next definition of its name with
 * dlsym(RTLD_NEXT) on first use, records the call in the single shared GLCalls record, and then
 * calls through with the same arguments. glCallsReset replaces the record with a fresh one and
 * returns it, so a test resets before the code under test and reads the counts afterwards through
 * the returned reference.
 */
#include "GLCallCounter.h"

#include <dlfcn.h>

namespace kiln::test {

namespace {
// The one record shared by every counted entry point and by both accessors.
GLCalls s_calls;

template <typename Fn>
Fn next(const char* name) {
    // RTLD_NEXT searches the objects loaded after this one, so it finds the GL library's function
    // rather than the definition here.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
} // namespace

// Assigns a value-initialized GLCalls, which empties draws and sets every counter back to 0.
GLCalls& glCallsReset() {
    s_calls = GLCalls();
    return s_calls;
}

GLCalls& glCalls() { return s_calls; }

} // namespace kiln::test

using kiln::test::glCalls;
using kiln::test::next;

extern "C" {

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                           const void* indices) {
    // The function-local static looks the real function up once, on the first call, and reuses it
    // after that.
    static auto real = next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    // With an element buffer bound, indices is a byte offset into it, so it is recorded as an
    // integer.
    glCalls().draws.push_back({mode, count, reinterpret_cast<uintptr_t>(indices)});
    real(mode, count, type, indices);
}

GL_APICALL void GL_APIENTRY glUseProgram(GLuint program) {
    static auto real = next<void (*)(GLuint)>("glUseProgram");
    glCalls().useProgram++;
    real(program);
}

GL_APICALL void GL_APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
    static auto real = next<void (*)(GLenum, GLenum)>("glBlendFunc");
    glCalls().blendFunc++;
    real(sfactor, dfactor);
}

GL_APICALL void GL_APIENTRY glEnable(GLenum cap) {
    static auto real = next<void (*)(GLenum)>("glEnable");
    // Only GL_BLEND is counted; every other capability is forwarded without a record.
    if (cap == GL_BLEND) {
        glCalls().enableBlend++;
    }
    real(cap);
}

GL_APICALL void GL_APIENTRY glDisable(GLenum cap) {
    static auto real = next<void (*)(GLenum)>("glDisable");
    if (cap == GL_BLEND) {
        glCalls().disableBlend++;
    }
    real(cap);
}

GL_APICALL void GL_APIENTRY glBindTexture(GLenum target, GLuint texture) {
    static auto real = next<void (*)(GLenum, GLuint)>("glBindTexture");
    glCalls().bindTexture++;
    real(target, texture);
}

GL_APICALL void GL_APIENTRY glActiveTexture(GLenum texture) {
    static auto real = next<void (*)(GLenum)>("glActiveTexture");
    glCalls().activeTexture++;
    real(texture);
}

GL_APICALL void GL_APIENTRY glEnableVertexAttribArray(GLuint index) {
    static auto real = next<void (*)(GLuint)>("glEnableVertexAttribArray");
    glCalls().enableAttrib++;
    real(index);
}

GL_APICALL void GL_APIENTRY glDisableVertexAttribArray(GLuint index) {
    static auto real = next<void (*)(GLuint)>("glDisableVertexAttribArray");
    glCalls().disableAttrib++;
    real(index);
}

GL_APICALL void GL_APIENTRY glUniform1f(GLint location, GLfloat v0) {
    static auto real = next<void (*)(GLint, GLfloat)>("glUniform1f");
    glCalls().uniform1f++;
    real(location, v0);
}

GL_APICALL void GL_APIENTRY glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2,
                                        GLfloat v3) {
    static auto real = next<void (*)(GLint, GLfloat, GLfloat, GLfloat, GLfloat)>("glUniform4f");
    glCalls().uniform4f++;
    real(location, v0, v1, v2, v3);
}

GL_APICALL void GL_APIENTRY glUniform4fv(GLint location, GLsizei count, const GLfloat* value) {
    static auto real = next<void (*)(GLint, GLsizei, const GLfloat*)>("glUniform4fv");
    glCalls().uniform4fv++;
    real(location, count, value);
}

GL_APICALL void GL_APIENTRY glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                               const GLfloat* value) {
    static auto real =
        next<void (*)(GLint, GLsizei, GLboolean, const GLfloat*)>("glUniformMatrix4fv");
    glCalls().uniformMatrix4fv++;
    real(location, count, transpose, value);
}

GL_APICALL void GL_APIENTRY glFlush() {
    static auto real = next<void (*)()>("glFlush");
    glCalls().flush++;
    real();
}

GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data,
                                         GLenum usage) {
    static auto real = next<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    glCalls().bufferData++;
    real(target, size, data, usage);
}

GL_APICALL void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                            const void* data) {
    static auto real =
        next<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    glCalls().bufferSubData++;
    real(target, offset, size, data);
}

} // extern "C"
