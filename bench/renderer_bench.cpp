// Renderer throughput: N moving quads of one texture submitted as quad
// commands, against a minimal raw GL ES loop that draws the same quads from
// one vertex array as the floor. Run by hand:
//   EGL_PLATFORM=surfaceless ./renderer_bench [frames]
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Director.h"
#include "core/Types.h"
#include "core/math/Mat4.h"
#include "platform/HeadlessGLContext.h"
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

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr float kWidth = 960.0f;
constexpr float kHeight = 640.0f;

// Deterministic positions and velocities shared by both loops.
struct Mover {
    float x, y, vx, vy;
};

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

V3F_C4B_T2F_Quad localQuad(float size) {
    V3F_C4B_T2F_Quad quad{};
    const Color4B white(255, 255, 255, 255);
    quad.bottomLeft = {Vec3(0, 0, 0), white, Tex2F(0, 0)};
    quad.bottomRight = {Vec3(size, 0, 0), white, Tex2F(1, 0)};
    quad.topLeft = {Vec3(0, size, 0), white, Tex2F(0, 1)};
    quad.topRight = {Vec3(size, size, 0), white, Tex2F(1, 1)};
    return quad;
}

struct EngineResult {
    double queue = 0, sortBatch = 0, fill = 0, submit = 0, frame = 0;
    long drawCalls = 0;
};

// Nodes keep their quad and command as members and re-initialise the command
// every frame with the node's current transform.
struct Sprite {
    V3F_C4B_T2F_Quad quad;
    QuadCommand command;
};

EngineResult runEngine(Renderer& renderer, GLProgramState* state, GLuint texture, int n,
                       float size, int frames, int warmup) {
    std::vector<Mover> movers = makeMovers(n, size);
    std::unique_ptr<Sprite[]> sprites(new Sprite[static_cast<size_t>(n)]);
    for (int i = 0; i < n; ++i) {
        sprites[static_cast<size_t>(i)].quad = localQuad(size);
    }
    EngineResult total;
    for (int frame = 0; frame < warmup + frames; ++frame) {
        const Clock::time_point frameStart = Clock::now();
        step(movers, size);
        const Clock::time_point queueStart = Clock::now();
        Mat4 mv = Mat4::IDENTITY;
        for (int i = 0; i < n; ++i) {
            Sprite& sprite = sprites[static_cast<size_t>(i)];
            mv.m[12] = movers[static_cast<size_t>(i)].x;
            mv.m[13] = movers[static_cast<size_t>(i)].y;
            sprite.command.init(0, texture, state, BlendFunc::ALPHA_PREMULTIPLIED, &sprite.quad, 1,
                                mv);
            renderer.addCommand(&sprite.command);
        }
        const double queueMs = msSince(queueStart);
        renderer.clearDrawStats();
        renderer.render();
        glFinish();
        const double frameMs = msSince(frameStart);
        if (frame >= warmup) {
            const Renderer::StageTimes& t = renderer.getLastStageTimes();
            total.queue += queueMs;
            total.sortBatch += (t.sortNs + t.batchNs) / 1e6;
            total.fill += t.fillNs / 1e6;
            total.submit += t.submitNs / 1e6;
            total.frame += frameMs;
            total.drawCalls = static_cast<long>(renderer.getDrawnBatches());
        }
    }
    total.queue /= frames;
    total.sortBatch /= frames;
    total.fill /= frames;
    total.submit /= frames;
    total.frame /= frames;
    return total;
}

struct FloorResult {
    double fill = 0, submit = 0, frame = 0;
};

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

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The least a hand-written GL ES program does: one vertex array refilled by
// plain C++ every frame, one buffer upload and one glDrawElements.
FloorResult runFloor(GLuint texture, const Mat4& projection, int n, float size, int frames,
                     int warmup) {
    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, kFloorVertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFloorFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection.m);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // 32-bit indices let one draw call cover every quad.
    std::vector<GLuint> indices(static_cast<size_t>(n) * 6);
    for (int i = 0; i < n; ++i) {
        const GLuint base = static_cast<GLuint>(i) * 4;
        GLuint* index = &indices[static_cast<size_t>(i) * 6];
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 3;
        index[4] = base + 2;
        index[5] = base + 1;
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4),
                 indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));

    struct Vertex {
        float x, y, z;
        uint8_t r, g, b, a;
        float u, v;
    };
    std::vector<Vertex> vertices(static_cast<size_t>(n) * 4);
    std::vector<Mover> movers = makeMovers(n, size);
    FloorResult total;
    for (int frame = 0; frame < warmup + frames; ++frame) {
        const Clock::time_point frameStart = Clock::now();
        step(movers, size);
        const Clock::time_point fillStart = Clock::now();
        Vertex* v = vertices.data();
        for (const Mover& m : movers) {
            v[0] = {m.x, m.y + size, 0, 255, 255, 255, 255, 0, 1};
            v[1] = {m.x, m.y, 0, 255, 255, 255, 255, 0, 0};
            v[2] = {m.x + size, m.y + size, 0, 255, 255, 255, 255, 1, 1};
            v[3] = {m.x + size, m.y, 0, 255, 255, 255, 255, 1, 0};
            v += 4;
        }
        const double fillMs = msSince(fillStart);
        const Clock::time_point submitStart = Clock::now();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                     vertices.data(), GL_DYNAMIC_DRAW);
        glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_INT, nullptr);
        const double submitMs = msSince(submitStart);
        glFinish();
        const double frameMs = msSince(frameStart);
        if (frame >= warmup) {
            total.fill += fillMs;
            total.submit += submitMs;
            total.frame += frameMs;
        }
    }
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    total.fill /= frames;
    total.submit /= frames;
    total.frame /= frames;
    return total;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int warmup = 5;
    const bool plain = argc > 2 && std::strcmp(argv[2], "plain") == 0;

    HeadlessGLContext context;
    if (!context.init() || !context.makeCurrent()) {
        std::fprintf(stderr, "renderer_bench: no GL ES 2.0 context\n");
        return 1;
    }
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_OES_element_index_uint")) {
        std::fprintf(stderr, "renderer_bench: the floor needs GL_OES_element_index_uint\n");
        return 1;
    }
    glext::setForcePlainPath(plain);

    Director* director = Director::getInstance();
    Mat4 projection;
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
    std::printf("times in ms per frame; engine CPU = queue + sort/batch + fill\n");
    std::printf("%6s %4s | %7s %7s %7s %7s %7s %8s %5s | %7s %7s %8s | %6s %8s\n", "N", "px",
                "queue", "sortbat", "fill", "submit", "cpu", "frame", "draws", "f.fill",
                "f.submit", "f.frame", "ratio", "cpu/fill");
    bool ok = true;
    for (float size : {32.0f, 2.0f}) {
        for (int n : {1000, 10000, 50000}) {
            glClear(GL_COLOR_BUFFER_BIT);
            const EngineResult e =
                runEngine(*renderer, state, texture, n, size, frames, warmup);
            if (std::getenv("KILN_BENCH_DEBUG")) {
                std::vector<uint8_t> px(static_cast<size_t>(kWidth * kHeight * 4));
                glReadPixels(0, 0, 960, 640, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
                long lit = 0;
                for (size_t i = 0; i < px.size(); i += 4) lit += px[i + 1] != 0;
                std::printf("engine lit %ld err %x\n", lit, glGetError());
            }
            // Invalidation also resets the director's matrix stacks.
            GL::invalidateStateCache();
            director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
            glClear(GL_COLOR_BUFFER_BIT);
            const FloorResult f = runFloor(texture, projection, n, size, frames, warmup);
            if (std::getenv("KILN_BENCH_DEBUG")) {
                std::vector<uint8_t> px(static_cast<size_t>(kWidth * kHeight * 4));
                glReadPixels(0, 0, 960, 640, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
                long lit = 0;
                for (size_t i = 0; i < px.size(); i += 4) lit += px[i + 1] != 0;
                std::printf("floor lit %ld err %x\n", lit, glGetError());
            }
            GL::invalidateStateCache();
            director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
            const double cpu = e.queue + e.sortBatch + e.fill;
            const double ratio = e.frame / f.frame;
            const double cpuOverFill = cpu / f.fill;
            std::printf("%6d %4.0f | %7.3f %7.3f %7.3f %7.3f %7.3f %8.3f %5ld | %7.3f %7.3f "
                        "%8.3f | %6.3f %8.2f\n",
                        n, size, e.queue, e.sortBatch, e.fill, e.submit, cpu, e.frame,
                        e.drawCalls, f.fill, f.submit, f.frame, ratio, cpuOverFill);
            if (ratio > 1.1) {
                ok = false;
            }
            if (n == 50000 && cpuOverFill > 5.0) {
                ok = false;
            }
        }
    }
    std::printf("targets (frame <= 1.1x floor; cpu <= 5x floor fill at N=50000): %s\n",
                ok ? "met" : "NOT met");
    GL::deleteTexture(texture);
    renderer.reset();
    return 0;
}
