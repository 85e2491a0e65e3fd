/*
 * Builds and tears down an offscreen OpenGL ES 2.0 context on an EGL display, preferring Mesa's
 * surfaceless platform and falling back to the default display. init runs display, initialize, API
 * bind, config choice, pbuffer and context in that order, and every failure after eglInitialize
 * goes through destroy so the partial state is undone. A file-wide counter guarded by a mutex
 * counts the objects holding an initialized display, and destroy terminates the display only when
 * that count drops to zero. Making current, swapping and reading pixels all need a live context,
 * and readPixels also needs it current on the calling thread.
 */
#include "director/HeadlessGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "renderer/GLFrame.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace kiln {

namespace {

// EGL displays are process-wide and eglTerminate kills every context on one,
// so the display is terminated only when the last user goes.
std::mutex s_displayMutex;
// Incremented once per successful eglInitialize in init and decremented once per destroy that
// finds _display set; read and written only under s_displayMutex.
int s_displayUsers = 0;

// Looks for an exact whole-word match in the space-separated client extension list, so a name that
// is only a prefix of a longer entry does not count. For example, with the list "EGL_FOO_bar
// EGL_FOO" and the name "EGL_FOO", the first hit fails endOk because '_' follows it, and the loop
// moves past it to the second hit, which ends at '\0'.
bool hasClientExtension(const char* name) {
    // A null list is treated as having no client extensions.
    const char* list = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!list) {
        return false;
    }
    const size_t len = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len) {
        const bool startOk = (p == list) || p[-1] == ' ';
        const bool endOk = p[len] == ' ' || p[len] == '\0';
        if (startOk && endOk) {
            return true;
        }
    }
    return false;
}

// Returns the surfaceless platform display only when the extension, its entry point and the call
// itself all succeed; any failure along that path falls through to eglGetDisplay.
EGLDisplay openSurfacelessDisplay() {
    if (hasClientExtension("EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY) {
                return display;
            }
        }
    }
    // Without the extension, the default display honours EGL_PLATFORM.
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

} // namespace

HeadlessGLContext::HeadlessGLContext() = default;

HeadlessGLContext::~HeadlessGLContext() { destroy(); }

bool HeadlessGLContext::init(const Config& cfg) {
    // Releasing any earlier context first lets init be called again on the same object.
    destroy();
    // The size is checked before any EGL call, so a bad size takes no display reference.
    if (cfg.width <= 0 || cfg.height <= 0) {
        log("HeadlessGLContext: invalid surface size %dx%d", cfg.width, cfg.height);
        return false;
    }

    EGLDisplay display = openSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY) {
        log("HeadlessGLContext: no EGL display");
        return false;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        log("HeadlessGLContext: eglInitialize failed (0x%x)", eglGetError());
        return false;
    }
    {
        // The count goes up only after eglInitialize succeeds, and _display is set right after, so
        // the destroy calls on the failure paths below each balance this increment exactly once.
        std::lock_guard<std::mutex> lock(s_displayMutex);
        ++s_displayUsers;
    }
    _display = display;

    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        log("HeadlessGLContext: eglBindAPI failed (0x%x)", eglGetError());
        destroy();
        return false;
    }

    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, cfg.redBits,
        EGL_GREEN_SIZE, cfg.greenBits,
        EGL_BLUE_SIZE, cfg.blueBits,
        EGL_ALPHA_SIZE, cfg.alphaBits,
        EGL_DEPTH_SIZE, cfg.depthBits,
        EGL_STENCIL_SIZE, cfg.stencilBits,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only one config is asked for, and eglChooseConfig can succeed with zero matches, hence the
    // separate count check.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        log("HeadlessGLContext: no matching EGL config (0x%x)", eglGetError());
        destroy();
        return false;
    }
    _config = config;

    const EGLint surfaceAttribs[] = {EGL_WIDTH, cfg.width, EGL_HEIGHT, cfg.height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE) {
        log("HeadlessGLContext: eglCreatePbufferSurface failed (0x%x)", eglGetError());
        destroy();
        return false;
    }
    _surface = surface;

    // Client version 2 matches the ES2 renderable bit requested of the config.
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        log("HeadlessGLContext: eglCreateContext failed (0x%x)", eglGetError());
        destroy();
        return false;
    }
    _context = context;
    _width = cfg.width;
    _height = cfg.height;
    return true;
}

void HeadlessGLContext::destroy() {
    // Does nothing when no display reference is held, so the destructor and repeated calls add no
    // further release.
    if (!_display) {
        return;
    }
    EGLDisplay display = static_cast<EGLDisplay>(_display);
    // The context is unbound only when it is current on the calling thread.
    if (_context && eglGetCurrentContext() == static_cast<EGLContext>(_context)) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (_context) {
        eglDestroyContext(display, static_cast<EGLContext>(_context));
    }
    if (_surface) {
        eglDestroySurface(display, static_cast<EGLSurface>(_surface));
    }
    // Every path reaching here holds exactly one display reference taken in init.
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s_displayMutex);
        last = --s_displayUsers == 0;
    }
    if (last) {
        eglTerminate(display);
    }
    // Clearing _context makes isValid false for every later call.
    _display = _config = _surface = _context = nullptr;
    _width = _height = 0;
}

bool HeadlessGLContext::makeCurrent() {
    if (!isValid()) {
        return false;
    }
    // The pbuffer is bound as both draw and read surface.
    if (!eglMakeCurrent(static_cast<EGLDisplay>(_display), static_cast<EGLSurface>(_surface),
                        static_cast<EGLSurface>(_surface), static_cast<EGLContext>(_context))) {
        log("HeadlessGLContext: eglMakeCurrent failed (0x%x)", eglGetError());
        return false;
    }
    return true;
}

void HeadlessGLContext::doneCurrent() {
    // Unbinds only when this object's context is the calling thread's current one, so a different
    // context current on the thread is left alone.
    if (_display && isCurrent()) {
        eglMakeCurrent(static_cast<EGLDisplay>(_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       EGL_NO_CONTEXT);
    }
}

bool HeadlessGLContext::isCurrent() const {
    return _context && eglGetCurrentContext() == static_cast<EGLContext>(_context);
}

bool HeadlessGLContext::swapBuffers() {
    if (!isValid()) {
        return false;
    }
    // A pbuffer has a single buffer and swapping it does not flush: without
    // this the driver queues frames and draws them in bursts.
    GL::flush();
    return eglSwapBuffers(static_cast<EGLDisplay>(_display), static_cast<EGLSurface>(_surface)) ==
           EGL_TRUE;
}

// Returns an empty vector unless this context is current on the calling thread and the rectangle
// lies wholly inside the surface. Four bytes per pixel: a whole-surface read of 960x640 yields
// 2,457,600 bytes.
std::vector<uint8_t> HeadlessGLContext::readPixels(int x, int y, int width, int height) const {
    std::vector<uint8_t> pixels;
    if (!isCurrent() || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > _width ||
        y + height > _height) {
        return pixels;
    }
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    GL::readPixels(x, y, width, height, pixels.data());
    return pixels;
}

} // namespace kiln
