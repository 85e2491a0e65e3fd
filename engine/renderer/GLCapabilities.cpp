#include "renderer/GLCapabilities.h"

#include <GLES2/gl2.h>

#include "core/Configuration.h"

namespace kiln {

namespace {

// Not in the ES 2.0 headers: the multisample limit of the Apple extension.
constexpr GLenum kGLMaxSamplesApple = 0x8D57;

const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Reads an integer limit; a query the context rejects leaves 0 and no error behind.
int glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    if (glGetError() != GL_NO_ERROR) {
        value = 0;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    return value;
}

} // namespace

GPUInfo queryGPUInfo() {
    // Clear stale errors so that the checks below only see this function's own.
    while (glGetError() != GL_NO_ERROR) {
    }
    GPUInfo info;
    info.vendor = glText(GL_VENDOR);
    info.renderer = glText(GL_RENDERER);
    info.version = glText(GL_VERSION);
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    info.hasExtensions = extensions != nullptr;
    if (extensions) {
        info.extensions = reinterpret_cast<const char*>(extensions);
    }
    info.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    info.maxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    info.maxSamplesAllowed = glInteger(kGLMaxSamplesApple);
    return info;
}

void gatherGPUInfo(Configuration* configuration) {
    if (configuration) {
        configuration->setGPUInfo(queryGPUInfo());
    }
}

} // namespace kiln
