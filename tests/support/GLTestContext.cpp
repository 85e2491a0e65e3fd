#include "support/GLTestContext.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "director/HeadlessGLContext.h"

namespace kiln::test {

namespace {

// Never destroyed: tearing the display down at exit makes Mesa free its
// driver with some allocations still outstanding (seen after scissored
// clears), which the leak checker then reports. The process exit cleans up.
HeadlessGLContext*& sharedContext() {
    static HeadlessGLContext* context = nullptr;
    return context;
}

bool s_triedCreate = false;

} // namespace

bool pixelNear(const Pixel& actual, const Pixel& expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance &&
           std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance &&
           std::abs(actual.a - expected.a) <= tolerance;
}

HeadlessGLContext* glTestContext() {
    HeadlessGLContext*& context = sharedContext();
    if (!context && !s_triedCreate) {
        s_triedCreate = true;
        // Tests run with EGL_PLATFORM=surfaceless; set it here too so a test
        // program started by hand behaves the same.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        auto* created = new HeadlessGLContext();
        if (created->init()) {
            context = created;
        } else {
            delete created;
        }
    }
    if (context && !context->isCurrent()) {
        context->makeCurrent();
    }
    return context;
}

bool ensureGLContext() {
    HeadlessGLContext* context = glTestContext();
    return context && context->isCurrent();
}

Pixel readPixel(int x, int y) {
    Pixel p;
    uint8_t rgba[4] = {0, 0, 0, 0};
    GLint oldAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
    p.r = rgba[0];
    p.g = rgba[1];
    p.b = rgba[2];
    p.a = rgba[3];
    return p;
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels;
    if (width <= 0 || height <= 0) {
        return pixels;
    }
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    GLint oldAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
    return pixels;
}

} // namespace kiln::test
