// Renderer throughput: N moving quads of one texture submitted as quad
// commands, against a minimal raw GL ES loop that draws the same quads from
// one vertex array as the floor. Run by hand:
//   EGL_PLATFORM=surfaceless ./renderer_bench [frames] [plain|vao] [N] [px]
// "plain" forces the path without vertex-array objects; N and px pick one
// case of the table (for profiling), 0 meaning all.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "director/Director.h"
#include "director/HeadlessGLContext.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"

using namespace kiln;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since start on the steady clock, as a double so sub-millisecond stages keep their
// precision.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The same extent sets the area the movers bounce in, the orthographic projection and the viewport
// in main, so one unit is one pixel.
constexpr float kWidth = 960.0f;
constexpr float kHeight = 640.0f;

// Deterministic positions and velocities shared by both loops.
struct Mover {
    // x and y are the quad's lower-left corner and vx and vy its movement per frame, in pixels.
    float x, y, vx, vy;
};

// A linear congruential generator with a fixed seed makes the output depend only on n and size, so
// the engine and the floor loop each build an identical set. next() takes 16 bits of the state and
// scales them to [0, 1]: positions fall in [0, kWidth - size], e.g. [0, 928] at size 32, and
// velocities in [-4, 4].
std::vector<Mover> makeMovers(int n, float size) {
    std::vector<Mover> movers(static_cast<size_t>(n));
    unsigned int seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (Mover& m : movers) {
        m.x = next() * (kWidth - size);
        m.y = next() * (kHeight - size);
        m.vx = (next() - 0.5f) * 8.0f;
        m.vy = (next() - 0.5f) * 8.0f;
    }
    return movers;
}

// A coordinate is not clamped: it may overshoot by one step and then turns back. For example, size
// 32, x = 926, vx = 3 gives x = 929 > 928, so vx becomes -3 and x returns to 926 the next frame.
void step(std::vector<Mover>& movers, float size) {
    for (Mover& m : movers) {
        m.x += m.vx;
        m.y += m.vy;
        if (m.x < 0 || m.x > kWidth - size) {
            m.vx = -m.vx;
        }
        if (m.y < 0 || m.y > kHeight - size) {
            m.vy = -m.vy;
        }
    }
}

// The texture is fully opaque, with alpha 255. The min filter is set to GL_LINEAR because the GL
// default expects mipmaps, and without mipmap levels the texture would be incomplete.
GLuint makeTexture() {
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<uint8_t>(i);
        pixels[i + 1] = 200;
        pixels[i + 2] = static_cast<uint8_t>(i >> 5);
        pixels[i + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2D(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return texture;
}

// A size-by-size square at the origin in local space, white, with texture corners (0,0) to (1,1);
// only the transform given to the command places it on screen.
V3F_C4B_T2F_Quad localQuad(float size) {
    V3F_C4B_T2F_Quad quad{};
    const Color4B white(255, 255, 255, 255);
    quad.bottomLeft = {Vec3(0, 0, 0), white, Tex2F(0, 0)};
    quad.bottomRight = {Vec3(size, 0, 0), white, Tex2F(1, 0)};
    quad.topLeft = {Vec3(0, size, 0), white, Tex2F(0, 1)};
    quad.topRight = {Vec3(size, size, 0), white, Tex2F(1, 1)};
    return quad;
}

// Nodes keep their quad and command as members and re-initialise the command
// every frame with the node's current transform.
struct Sprite {
    // The quad and its command live in one element of an array that is never resized, so the
    // command's pointer to the quad stays valid across frames.
    V3F_C4B_T2F_Quad quad;
    QuadCommand command;
};

// Times in milliseconds. The engine fills every field from its clocks and the renderer's stage
// times; the floor fills only fill, submit and frame, so its queue and sortBatch stay 0.
struct Stages {
    double queue = 0, sortBatch = 0, fill = 0, submit = 0, frame = 0;
};

// Takes the values by copy and sorts them; with an even count it returns the upper middle, e.g.
// index 2 of 4 values.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The engine side: N sprites queued as quad commands and rendered.
class EngineScene {
public:
    // Each quad is set once here and never changes; a sprite moves only through the transform
    // built each frame.
    EngineScene(Renderer& renderer, GLProgramState* state, GLuint texture, const Mat4& projection,
                int n, float size)
        : _renderer(renderer),
          _state(state),
          _texture(texture),
          _projection(projection),
          _n(n),
          _size(size),
          _movers(makeMovers(n, size)),
          _sprites(new Sprite[static_cast<size_t>(n)]) {
        for (int i = 0; i < n; ++i) {
            _sprites[static_cast<size_t>(i)].quad = localQuad(size);
        }
    }

    Stages frame() {
        // Another loop shares the context: forget the cached GL state (this
        // also resets the director's matrix stacks).
        GL::invalidateStateCache();
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION,
                                            _projection);
        Stages stages;
        const Clock::time_point frameStart = Clock::now();
        step(_movers, _size);
        const Clock::time_point queueStart = Clock::now();
        // The model-view stays identity apart from elements 12 and 13, which take the mover's
        // position, so each quad lands where the floor draws the same mover.
        Mat4 mv = Mat4::IDENTITY;
        for (int i = 0; i < _n; ++i) {
            Sprite& sprite = _sprites[static_cast<size_t>(i)];
            mv.m[12] = _movers[static_cast<size_t>(i)].x;
            mv.m[13] = _movers[static_cast<size_t>(i)].y;
            // Every command gets the same texture, program state and blend function, with one quad
            // each.
            sprite.command.init(0, _texture, _state, BlendFunc::ALPHA_PREMULTIPLIED, &sprite.quad,
                                1, mv);
            _renderer.addCommand(&sprite.command);
        }
        // Queue time covers stepping the transforms, the command init and addCommand, but not the
        // movers' own step.
        stages.queue = msSince(queueStart);
        // Draw stats are cleared every frame, so getDrawnBatches in main reports the last frame
        // rendered.
        _renderer.clearDrawStats();
        _renderer.render();
        // glFinish makes the frame time include the GPU finishing the draw, not just the handing
        // of commands to the driver.
        glFinish();
        stages.frame = msSince(frameStart);
        const Renderer::StageTimes& t = _renderer.getLastStageTimes();
        // The renderer reports nanoseconds; dividing by 1e6 gives milliseconds, with sort and
        // batch summed into one figure.
        stages.sortBatch = (t.sortNs + t.batchNs) / 1e6;
        stages.fill = t.fillNs / 1e6;
        stages.submit = t.submitNs / 1e6;
        return stages;
    }

private:
    // The renderer is held by reference and the program state by raw pointer: both must outlive
    // this scene, which main ensures by making the scene inside the case loop.
    Renderer& _renderer;
    GLProgramState* _state;
    GLuint _texture;
    Mat4 _projection;
    int _n;
    float _size;
    std::vector<Mover> _movers;
    std::unique_ptr<Sprite[]> _sprites;
};

// The vertex shader applies only the projection, because the floor writes positions already in
// screen pixels.
const char* kFloorVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_projection;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* kFloorFragment = R"(
precision mediump float;
uniform sampler2D u_texture;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }
)";

// Creates and compiles one shader of the given type; the caller attaches it and deletes it in
// ~FloorLoop.
GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The least a hand-written GL ES program does: one vertex array refilled by
// plain C++ every frame, one buffer upload and one glDrawElements (32-bit
// indices, so one call covers every quad).
class FloorLoop {
public:
    // Vertices are 4n long, one group of four per mover, and are rewritten every frame.
    FloorLoop(GLuint texture, const Mat4& projection, int n, float size)
        : _texture(texture), _projection(projection), _n(n), _size(size),
          _movers(makeMovers(n, size)), _vertices(static_cast<size_t>(n) * 4) {
        _program = glCreateProgram();
        _vs = compile(GL_VERTEX_SHADER, kFloorVertex);
        _fs = compile(GL_FRAGMENT_SHADER, kFloorFragment);
        glAttachShader(_program, _vs);
        glAttachShader(_program, _fs);
        // Attribute locations only take effect if bound before glLinkProgram; 0, 1 and 2 match the
        // indices passed to glVertexAttribPointer in frame().
        glBindAttribLocation(_program, 0, "a_position");
        glBindAttribLocation(_program, 1, "a_color");
        glBindAttribLocation(_program, 2, "a_texCoord");
        glLinkProgram(_program);
        std::vector<GLuint> indices(static_cast<size_t>(n) * 6);
        for (int i = 0; i < n; ++i) {
            // Per quad, vertices are top-left, bottom-left, top-right, bottom-right (the fill
            // order in frame()), so the triangles are (0,1,2) and (3,2,1). For example, quad 2
            // gives base 8 and indices 8 9 10 11 10 9.
            const GLuint base = static_cast<GLuint>(i) * 4;
            GLuint* index = &indices[static_cast<size_t>(i) * 6];
            index[0] = base;
            index[1] = base + 1;
            index[2] = base + 2;
            index[3] = base + 3;
            index[4] = base + 2;
            index[5] = base + 1;
        }
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        // Each GLuint index is 4 bytes; the index buffer is uploaded once as static, and only the
        // vertex buffer changes per frame.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4),
                     indices.data(), GL_STATIC_DRAW);
        // The element binding is cleared so the engine loop, which shares the context, does not
        // inherit it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    ~FloorLoop() {
        glDeleteBuffers(2, _buffers);
        // The program is unbound before it is deleted, so the deletion is not held back by the
        // program still being in use.
        glUseProgram(0);
        glDeleteProgram(_program);
        glDeleteShader(_vs);
        glDeleteShader(_fs);
    }

    Stages frame() {
        // The context is shared with the engine loop, so each frame sets its
        // GL state again, as the engine does after its cache is invalidated.
        Stages stages;
        const Clock::time_point frameStart = Clock::now();
        // Binding vertex array 0 makes the attribute pointers below go to the default vertex
        // array, not to one the engine's path may have left bound.
        if (glext::supportsVAO()) {
            glext::bindVertexArray(0);
        }
        glUseProgram(_program);
        // Uniform locations are looked up every frame, so that lookup counts toward the floor's
        // frame time.
        glUniformMatrix4fv(glGetUniformLocation(_program, "u_projection"), 1, GL_FALSE,
                           _projection.m);
        glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glEnable(GL_BLEND);
        // This is the premultiplied-alpha blend, matching the blend function the engine's commands
        // are given.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        for (GLuint i = 0; i < 3; ++i) {
            glEnableVertexAttribArray(i);
        }
        // The stride of 24 follows the Vertex layout: 12 bytes of position at offset 0, 4
        // normalised colour bytes at offset 12, and 8 bytes of texture coordinates at offset 16.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));

        // The movers are stepped outside the fill clock, so fill measures only the vertex writes.
        step(_movers, _size);
        const Clock::time_point fillStart = Clock::now();
        Vertex* v = _vertices.data();
        const float size = _size;
        for (const Mover& m : _movers) {
            // Texture coordinates match the engine's quad corners, e.g. top-left (0, 1), so both
            // loops sample the texture the same way.
            v[0] = {m.x, m.y + size, 0, 255, 255, 255, 255, 0, 1};
            v[1] = {m.x, m.y, 0, 255, 255, 255, 255, 0, 0};
            v[2] = {m.x + size, m.y + size, 0, 255, 255, 255, 255, 1, 1};
            v[3] = {m.x + size, m.y, 0, 255, 255, 255, 255, 1, 0};
            v += 4;
        }
        stages.fill = msSince(fillStart);
        const Clock::time_point submitStart = Clock::now();
        // The whole vertex array is uploaded every frame; submit covers the upload and the one
        // draw of n × 6 indices (6000 at n = 1000), but not the GPU completing the draw, which
        // glFinish adds to the frame time.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                     _vertices.data(), GL_DYNAMIC_DRAW);
        glDrawElements(GL_TRIANGLES, _n * 6, GL_UNSIGNED_INT, nullptr);
        stages.submit = msSince(submitStart);
        glFinish();
        stages.frame = msSince(frameStart);

        // Disabling the arrays and unbinding the buffers means the engine's next frame does not
        // find this loop's attribute state still set.
        for (GLuint i = 0; i < 3; ++i) {
            glDisableVertexAttribArray(i);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return stages;
    }

private:
    // Three floats, four bytes and two floats give 24 bytes with no padding, which is the stride
    // frame() declares.
    struct Vertex {
        float x, y, z;
        uint8_t r, g, b, a;
        float u, v;
    };

    GLuint _texture;
    Mat4 _projection;
    int _n;
    float _size;
    std::vector<Mover> _movers;
    std::vector<Vertex> _vertices;
    GLuint _program = 0;
    GLuint _vs = 0;
    GLuint _fs = 0;
    GLuint _buffers[2] = {0, 0};
};

// Each stage's median is taken on its own, so the fields can come from different frames and do not
// need to add up to the frame median.
Stages medianOf(const std::vector<Stages>& samples) {
    std::vector<double> queue, sortBatch, fill, submit, frame;
    for (const Stages& s : samples) {
        queue.push_back(s.queue);
        sortBatch.push_back(s.sortBatch);
        fill.push_back(s.fill);
        submit.push_back(s.submit);
        frame.push_back(s.frame);
    }
    Stages m;
    m.queue = median(queue);
    m.sortBatch = median(sortBatch);
    m.fill = median(fill);
    m.submit = median(submit);
    m.frame = median(frame);
    return m;
}

} // namespace

int main(int argc, char** argv) {
    // frames is at least 1; an N or px of 0, or one that is left out, keeps every case of the
    // table.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int warmup = 5;
    const bool plain = argc > 2 && std::strcmp(argv[2], "plain") == 0;
    const int onlyN = argc > 3 ? std::atoi(argv[3]) : 0;
    const float onlySize = argc > 4 ? static_cast<float>(std::atof(argv[4])) : 0.0f;

    HeadlessGLContext context;
    if (!context.init() || !context.makeCurrent()) {
        std::fprintf(stderr, "renderer_bench: no GL ES 2.0 context\n");
        return 1;
    }
    // At N = 50000 the floor indexes up to 4 × 50000 - 1 = 199999, beyond the 16-bit range, so it
    // needs 32-bit element indices.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_OES_element_index_uint")) {
        std::fprintf(stderr, "renderer_bench: the floor needs GL_OES_element_index_uint\n");
        return 1;
    }
    // The path choice is set before the renderer is made and initialised, and usesVAO() then
    // reports the path in use.
    glext::setForcePlainPath(plain);

    Director* director = Director::getInstance();
    Mat4 projection;
    // With the origin at the bottom left and the 960x640 viewport, one unit is one pixel; the wide
    // z range leaves room for the z = 0 quads.
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    glViewport(0, 0, static_cast<GLsizei>(kWidth), static_cast<GLsizei>(kHeight));

    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    const GLuint texture = makeTexture();

    std::printf("renderer_bench: %d frames (+%d warm-up), %s path, %s\n", frames, warmup,
                renderer->usesVAO() ? "vertex-array-object" : "plain",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("median ms per frame. queue/sortbat/fill/submit: stage breakdown from frames "
                "that clock every vertex write;\ncpu: engine work before the driver (queue + "
                "sort/batch + fill) and frame: whole frame, both from frames without those "
                "clocks, alternated with the floor's;\nf.*: the raw GL floor\n");
    std::printf("%6s %4s | %7s %7s %7s %7s %7s %8s %5s | %7s %7s %8s | %6s %8s\n", "N", "px",
                "queue", "sortbat", "fill", "submit", "cpu", "frame", "draws", "f.fill",
                "f.submit", "f.frame", "ratio", "cpu/fill");
    bool ok = true;
    // Six cases: quads of 32 and 2 pixels, each at 1000, 10000 and 50000 movers, less any that the
    // command-line filter drops.
    for (float size : {32.0f, 2.0f}) {
        for (int n : {1000, 10000, 50000}) {
            if ((onlyN != 0 && n != onlyN) || (onlySize != 0.0f && size != onlySize)) {
                continue;
            }
            // Both loops are built per case and destroyed at its end, and the floor's destructor
            // frees its program and buffers before the next case.
            EngineScene engine(*renderer, state, texture, projection, n, size);
            FloorLoop floorLoop(texture, projection, n, size);
            // Engine and floor frames alternate, so that a change of machine
            // load hits both alike; medians drop the outliers.
            std::vector<Stages> engineFrames;
            std::vector<Stages> floorFrames;
            renderer->setStageTimingEnabled(false);
            // The first warmup frames of each loop are dropped, and the two loops take turns
            // within every frame index.
            for (int frame = 0; frame < warmup + frames; ++frame) {
                const Stages e = engine.frame();
                const Stages f = floorLoop.frame();
                if (frame >= warmup) {
                    engineFrames.push_back(e);
                    floorFrames.push_back(f);
                }
            }
            // The stage breakdown, from extra frames that clock every vertex write.
            std::vector<Stages> timedFrames;
            renderer->setStageTimingEnabled(true);
            // These timed frames are not paired with floor frames; they supply only the queue,
            // sortbat, fill and submit columns.
            for (int frame = 0; frame < frames; ++frame) {
                timedFrames.push_back(engine.frame());
            }
            renderer->setStageTimingEnabled(false);
            // This is the batch count from the last timed frame, because the stats are cleared at
            // the start of every frame.
            const long drawCalls = static_cast<long>(renderer->getDrawnBatches());

            const Stages e = medianOf(engineFrames);
            const Stages f = medianOf(floorFrames);
            const Stages t = medianOf(timedFrames);
            // Uninstrumented, the vertex writing is inside the batching figure.
            const double cpu = e.queue + e.sortBatch + e.fill;
            // With median frame times of 2.2 ms for the engine and 2.0 ms for the floor, the ratio
            // is 1.1, which still passes, since only a ratio above 1.1 fails.
            const double ratio = e.frame / f.frame;
            const double cpuOverFill = cpu / f.fill;
            std::printf("%6d %4.0f | %7.3f %7.3f %7.3f %7.3f %7.3f %8.3f %5ld | %7.3f %7.3f "
                        "%8.3f | %6.3f %8.2f\n",
                        n, size, t.queue, t.sortBatch, t.fill, t.submit, cpu, e.frame, drawCalls,
                        f.fill, f.submit, f.frame, ratio, cpuOverFill);
            if (ratio > 1.1) {
                ok = false;
            }
            // The CPU target is checked only at the largest N, where per-quad cost outweighs fixed
            // per-frame overhead.
            if (n == 50000 && cpuOverFill > 5.0) {
                ok = false;
            }
        }
    }
    std::printf("targets (frame <= 1.1x floor; cpu <= 5x floor fill at N=50000): %s\n",
                ok ? "met" : "NOT met");
    // The texture and the renderer are freed while the GL context declared earlier in main is
    // still current.
    GL::deleteTexture(texture);
    renderer.reset();
    return 0;
}
