/*
 * Looks up two optional GL ES extensions once per context and caches their entry points in
 * s_entry. Every query and wrapper calls load first, which does nothing until a context answers
 * glGetString; reload discards the cache after a context change. s_forcePlain hides the extensions
 * from the supports checks and from all wrappers except deleteVertexArrays.
 */
#include "renderer/GLExtensions.h"

#include <EGL/egl.h>
#include <cstring>

namespace kiln {
namespace glext {

namespace {

// hasVAO and hasMapBuffer become true only when the extension is listed and all its entry points
// resolved.
struct Entry {
    bool loaded = false;
    bool hasVAO = false;
    bool hasMapBuffer = false;
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
};

Entry s_entry;
bool s_forcePlain = false;

// Whole-word match in the space-separated extension list.
bool hasExtension(const char* list, const char* name) {
    if (!list) {
        return false;
    }
    const size_t len = std::strlen(name);
    const char* p = list;
    // strstr can match inside a longer extension name; the boundary checks reject such a match and
    // the search resumes after it.
    while ((p = std::strstr(p, name)) != nullptr) {
        const bool startOk = (p == list) || p[-1] == ' ';
        const bool endOk = p[len] == ' ' || p[len] == '\0';
        if (startOk && endOk) {
            return true;
        }
        p += len;
    }
    return false;
}

void load() {
    if (s_entry.loaded) {
        return;
    }
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // loaded stays false, so the next query tries again.
    if (!list) {
        // No current context: try again later.
        return;
    }
    // Set before the lookups, so an absent extension is not searched for on later queries.
    s_entry.loaded = true;
    if (hasExtension(list, "GL_OES_vertex_array_object")) {
        s_entry.genVertexArrays = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(
            eglGetProcAddress("glGenVertexArraysOES"));
        s_entry.bindVertexArray = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(
            eglGetProcAddress("glBindVertexArrayOES"));
        s_entry.deleteVertexArrays = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(
            eglGetProcAddress("glDeleteVertexArraysOES"));
        s_entry.hasVAO = s_entry.genVertexArrays && s_entry.bindVertexArray &&
                         s_entry.deleteVertexArrays;
    }
    if (hasExtension(list, "GL_OES_mapbuffer")) {
        s_entry.mapBuffer =
            reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
        s_entry.unmapBuffer =
            reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
        s_entry.hasMapBuffer = s_entry.mapBuffer && s_entry.unmapBuffer;
    }
}

} // namespace

bool supportsVAO() {
    load();
    return !s_forcePlain && s_entry.hasVAO;
}

bool supportsMapBuffer() {
    load();
    return !s_forcePlain && s_entry.hasMapBuffer;
}

void setForcePlainPath(bool force) { s_forcePlain = force; }

bool isForcePlainPath() { return s_forcePlain; }

void reload() {
    // Resets every field, loaded included, so load queries the current context.
    s_entry = Entry();
    load();
}

// Does nothing when unsupported, leaving arrays unwritten.
void genVertexArrays(GLsizei n, GLuint* arrays) {
    if (supportsVAO()) {
        s_entry.genVertexArrays(n, arrays);
    }
}

void bindVertexArray(GLuint array) {
    if (supportsVAO()) {
        s_entry.bindVertexArray(array);
    }
}

void deleteVertexArrays(GLsizei n, const GLuint* arrays) {
    // Objects made before the plain path was forced must still go.
    load();
    if (s_entry.hasVAO) {
        s_entry.deleteVertexArrays(n, arrays);
    }
}

void* mapBuffer(GLenum target, GLenum access) {
    // Null when mapping is unsupported or forced off.
    return supportsMapBuffer() ? s_entry.mapBuffer(target, access) : nullptr;
}

GLboolean unmapBuffer(GLenum target) {
    return supportsMapBuffer() ? s_entry.unmapBuffer(target) : GL_FALSE;
}

} // namespace glext
} // namespace kiln
