#pragma once

#include <cstdint>
#include <vector>

namespace kiln {

// An offscreen OpenGL ES 2.0 context: EGL on Mesa's surfaceless platform with
// a pbuffer surface. Used by the headless back end and by tests, so drawing
// runs for real without a display.
class HeadlessGLContext {
public:
    struct Config {
        int width = 960;
        int height = 640;
        int redBits = 8;
        int greenBits = 8;
        int blueBits = 8;
        int alphaBits = 8;
        int depthBits = 24;
        int stencilBits = 8;
    };

    HeadlessGLContext();
    ~HeadlessGLContext();

    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Opens the display, picks a config, makes the pbuffer and the context.
    // False (with a log line) when any step fails; the object is then empty.
    bool init(const Config& config);
    bool init() { return init(Config()); }
    void destroy();

    bool isValid() const { return _context != nullptr; }
    bool makeCurrent();
    // Releases the context from the calling thread.
    void doneCurrent();
    bool isCurrent() const;
    bool swapBuffers();

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

    // Reads a rectangle of the current framebuffer as RGBA8, rows bottom-up
    // as GL returns them. Empty when the rectangle is empty or invalid.
    std::vector<uint8_t> readPixels(int x, int y, int width, int height) const;
    // Whole-surface read.
    std::vector<uint8_t> readPixels() const { return readPixels(0, 0, _width, _height); }

    // The EGL handles, for code that needs them (opaque here to keep EGL out
    // of every includer).
    void* getDisplay() const { return _display; }
    void* getContext() const { return _context; }
    void* getSurface() const { return _surface; }

private:
    void* _display = nullptr;
    void* _config = nullptr;
    void* _surface = nullptr;
    void* _context = nullptr;
    int _width = 0;
    int _height = 0;
};

} // namespace kiln
