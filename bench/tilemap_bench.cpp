// Tile-map scrolling: a 200 x 200 orthogonal map of 32 x 32 tiles moved every
// frame, drawn by the buffer-drawn layer and by the sprite-batch layer,
// against the raw GL floor of the renderer benchmark (bench/renderer_bench.cpp):
// a hand-written loop that fills one vertex array with the tiles on screen
// and draws them with one call. Whole frames (clear, draw, glFinish) are
// timed; engine and floor frames alternate. Run by hand:
//   EGL_PLATFORM=surfaceless ./tilemap_bench [frames] [plain|vao]
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "director/Director.h"
#include "core/math/Mat4.h"
#include "director/GLViewImpl.h"
#include "director/HeadlessGLContext.h"
#include "platform/Image.h"
#include "director/RenderView.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXTiledMap.h"

using namespace kiln;

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time in milliseconds as a double, so sub-millisecond frames keep their
// fraction.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The screen shows 960 / 32 = 30 full columns and 640 / 32 = 20 full rows of the 200 x 200 map.
constexpr int kMapSide = 200;
constexpr int kTile = 32;
constexpr int kSetColumns = 8;  // the tileset holds 8 x 8 tiles
constexpr float kWidth = 960.0f;
constexpr float kHeight = 640.0f;

// Tile id in 1..64, because the tileset's firstgid is 1; for example x = 2, y = 1 gives 1 + (14 +
// 13) % 64 = 28. The floor loop recomputes the same ids, so both paths draw the same map.
int gidAt(int x, int y) { return 1 + (x * 7 + y * 13) % (kSetColumns * kSetColumns); }

// The scroll of frame f: a slow diagonal sweep that stays inside the map.
Vec2 scrollAt(int frame) {
    // span is 200 * 32 - 960 = 5440 px; t runs from 0 to 399/400 and wraps every 400 frames, so x
    // goes from 0 to about -5426 and y to about -2873, half the vertical room of 6400 - 640 =
    // 5760.
    const float span = kMapSide * kTile - kWidth;
    const float t = static_cast<float>(frame % 400) / 400.0f;
    return Vec2(-span * t, -(kMapSide * kTile - kHeight) * 0.5f * t);
}

// Builds a 256 x 256 RGBA image: red encodes the tile index as 40 + 3 * tile (at most 229, so it
// fits a byte), while green and blue ramp 0..248 across each tile. Returns false if either
// building or saving the image fails.
bool writeTileset(const std::string& path) {
    const int side = kSetColumns * kTile;
    std::vector<unsigned char> pixels(static_cast<size_t>(side * side * 4));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>((y * side + x) * 4)];
            const int tile = (y / kTile) * kSetColumns + x / kTile;
            p[0] = static_cast<unsigned char>(40 + tile * 3);
            p[1] = static_cast<unsigned char>((x % kTile) * 8);
            p[2] = static_cast<unsigned char>((y % kTile) * 8);
            p[3] = 255;
        }
    }
    Image* image = new Image();
    const bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8) &&
                    image->saveToFile(path, false);
    // The image is released whether or not saving succeeded; ok carries the outcome.
    image->release();
    return ok;
}

// TMX XML with the ground layer as CSV: values are comma-separated, with no comma after the last,
// and rows end in newlines. The image source is a bare name that createWithXML resolves against
// the folder it is given.
std::string mapDocument() {
    std::string csv;
    // Reserves four characters per tile: up to two digits, a comma and some slack for the
    // newlines.
    csv.reserve(kMapSide * kMapSide * 4);
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x) {
            csv += std::to_string(gidAt(x, y));
            csv += (x == kMapSide - 1 && y == kMapSide - 1) ? "" : ",";
        }
        csv += "\n";
    }
    const std::string side = std::to_string(kMapSide);
    const std::string tile = std::to_string(kTile);
    return "<map orientation=\"orthogonal\" width=\"" + side + "\" height=\"" + side + "\" tilewidth=\"" + tile +
           "\" tileheight=\"" + tile + "\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"" + tile +
           "\" tileheight=\"" + tile + "\"><image source=\"bench_tiles.png\"/></tileset><layer name=\"ground\" width=\"" +
           side + "\" height=\"" + side + "\"><data encoding=\"csv\">" + csv + "</data></layer></map>";
}

// Takes a copy so the caller's samples stay in frame order. For an even count it returns the upper
// of the two middle values; an empty vector gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Positions arrive in screen pixels and u_projection maps them to clip space; color and texture
// coordinates pass straight through.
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

// Compiles one shader stage and returns its handle; the FloorLoop destructor deletes both stages.
GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The floor: the tiles on screen written into one vertex array each frame,
// one upload, one draw.
class FloorLoop {
public:
    // The attribute locations bound here, before the link, must match the indices used with
    // glVertexAttribPointer in frame: 0 position, 1 color, 2 texCoord.
    FloorLoop(GLuint texture, const Mat4& projection) : _texture(texture), _projection(projection) {
        _program = glCreateProgram();
        _vs = compile(GL_VERTEX_SHADER, kFloorVertex);
        _fs = compile(GL_FRAGMENT_SHADER, kFloorFragment);
        glAttachShader(_program, _vs);
        glAttachShader(_program, _fs);
        glBindAttribLocation(_program, 0, "a_position");
        glBindAttribLocation(_program, 1, "a_color");
        glBindAttribLocation(_program, 2, "a_texCoord");
        glLinkProgram(_program);
        // Two extra tiles per axis cover the partial tiles at both edges when the scroll is not a
        // multiple of 32: (30 + 2) * (20 + 2) = 704 quads, or 2816 vertices, well within GLushort
        // indices.
        const int maxQuads = (static_cast<int>(kWidth) / kTile + 2) * (static_cast<int>(kHeight) / kTile + 2);
        std::vector<GLushort> indices(static_cast<size_t>(maxQuads) * 6);
        for (int i = 0; i < maxQuads; ++i) {
            const GLushort base = static_cast<GLushort>(i * 4);
            // Each quad is two triangles, (0, 1, 2) and (3, 2, 1), over the order frame writes:
            // bottom-left, top-left, bottom-right, top-right.
            const GLushort pattern[6] = {base, static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
                                         static_cast<GLushort>(base + 3), static_cast<GLushort>(base + 2),
                                         static_cast<GLushort>(base + 1)};
            std::memcpy(&indices[static_cast<size_t>(i) * 6], pattern, sizeof(pattern));
        }
        _vertices.resize(static_cast<size_t>(maxQuads) * 4);
        // _buffers[0] receives the vertices again every frame; _buffers[1] holds the indices,
        // uploaded once. The element binding is cleared afterwards so the engine starts from no
        // bound index buffer.
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Needs the GL context current; the program is unbound before it is deleted.
    ~FloorLoop() {
        glDeleteBuffers(2, _buffers);
        glUseProgram(0);
        glDeleteProgram(_program);
        glDeleteShader(_vs);
        glDeleteShader(_fs);
    }

    // Times clear, state setup, vertex fill, upload, draw and glFinish. The teardown after the
    // measurement is left out of the returned milliseconds.
    double frame(const Vec2& scroll) {
        const Clock::time_point start = Clock::now();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Binding vertex array 0 makes the attribute pointers and element binding below go to the
        // default state, not to an object the engine left bound.
        if (glext::supportsVAO()) {
            glext::bindVertexArray(0);
        }
        glUseProgram(_program);
        // Uniform locations are looked up every frame, so that cost is part of the timed floor.
        glUniformMatrix4fv(glGetUniformLocation(_program, "u_projection"), 1, GL_FALSE, _projection.m);
        glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        for (GLuint i = 0; i < 3; ++i) {
            glEnableVertexAttribArray(i);
        }
        // A stride of 24 bytes is 12 for the position, 4 for the color and 8 for the texture
        // coordinates, at the Vertex offsets 0, 12 and 16.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));

        // Screen x = scroll.x + 32 * column; screen y = scroll.y + 32 * (199 - row).
        const int firstColumn = std::max(0, static_cast<int>(std::floor(-scroll.x / kTile)));
        // Example: with scroll.x = -100, firstColumn is floor(3.125) = 3 and lastColumn is
        // ceil(1060 / 32) = 34, giving 31 columns. Both ends are clamped to the map's 0..200.
        const int lastColumn = std::min(kMapSide, static_cast<int>(std::ceil((kWidth - scroll.x) / kTile)));
        // Rows are counted from the bottom of the screen, because map row 0 is drawn at the top;
        // row = 199 - b converts back.
        const int firstFromBottom = std::max(0, static_cast<int>(std::floor(-scroll.y / kTile)));
        const int lastFromBottom = std::min(kMapSide, static_cast<int>(std::ceil((kHeight - scroll.y) / kTile)));
        const float unit = 1.0f / kSetColumns;
        Vertex* v = _vertices.data();
        int quads = 0;
        for (int b = firstFromBottom; b < lastFromBottom; ++b) {
            const int row = kMapSide - 1 - b;
            for (int column = firstColumn; column < lastColumn; ++column) {
                // Tileset index from the 1-based id: index 27 sits in column 3, row 3, giving u0 =
                // v0 = 0.375.
                const int tile = gidAt(column, row) - 1;
                const float u0 = (tile % kSetColumns) * unit;
                const float v0 = (tile / kSetColumns) * unit;
                const float x0 = scroll.x + column * kTile;
                const float y0 = scroll.y + b * kTile;
                // The top edge samples v0 and the bottom edge v0 + unit, in the vertex order the
                // index pattern expects.
                v[0] = {x0, y0, 0, 255, 255, 255, 255, u0, v0 + unit};
                v[1] = {x0, y0 + kTile, 0, 255, 255, 255, 255, u0, v0};
                v[2] = {x0 + kTile, y0, 0, 255, 255, 255, 255, u0 + unit, v0 + unit};
                v[3] = {x0 + kTile, y0 + kTile, 0, 255, 255, 255, 255, u0 + unit, v0};
                v += 4;
                ++quads;
            }
        }
        // Only the quads written are uploaded, reallocating the buffer's storage every frame.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 4 * sizeof(Vertex)), _vertices.data(),
                     GL_DYNAMIC_DRAW);
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        // glFinish makes the measured time include the GPU's work, not just command submission.
        glFinish();
        const double ms = msSince(start);
        for (GLuint i = 0; i < 3; ++i) {
            glDisableVertexAttribArray(i);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // The floor changed program, texture, blending and buffers behind the engine, so its
        // cached GL state is dropped.
        GL::invalidateStateCache();
        return ms;
    }

private:
    // 24 bytes with no padding, matching the stride and offsets given to glVertexAttribPointer.
    struct Vertex {
        float x, y, z;
        uint8_t r, g, b, a;
        float u, v;
    };

    // The texture handle comes from the engine's texture cache and is not deleted here.
    GLuint _texture;
    Mat4 _projection;
    std::vector<Vertex> _vertices;
    GLuint _program = 0;
    GLuint _vs = 0;
    GLuint _fs = 0;
    GLuint _buffers[2] = {0, 0};
};

// One engine frame: the map moves, the director draws the scene.
double engineFrame(Director* director, Node* map, const Vec2& scroll) {
    // Times the move, the director's whole scene draw and glFinish, matching what FloorLoop::frame
    // measures.
    const Clock::time_point start = Clock::now();
    map->setPosition(scroll);
    director->drawScene();
    glFinish();
    return msSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    // A frame count that doesn't parse reads as 0 and is raised to 1; the default is 200. The
    // first 10 frames are drawn but not recorded.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int warmup = 10;
    // Only "plain" forces the non-VAO path; any other second argument, "vao" included, keeps the
    // default.
    const bool plain = argc > 2 && std::strcmp(argv[2], "plain") == 0;

    HeadlessGLContext context;
    if (!context.init() || !context.makeCurrent()) {
        std::fprintf(stderr, "tilemap_bench: no GL ES 2.0 context\n");
        return 1;
    }
    glext::setForcePlainPath(plain);
    RenderView::Config config;
    config.frame = Rect(0, 0, kWidth, kHeight);
    std::unique_ptr<RenderView> view = RenderView::createNull(config);
    Director* director = Director::getInstance();
    director->setOpenGLView(GLViewImpl::createWithEAGLView(view.get()));
    director->setProjection(Director::Projection::_2D);
    director->setDisplayStats(false);

    // The tileset goes to /tmp, and the map document's bare image name is resolved against that
    // same folder.
    const std::string folder = "/tmp";
    if (!writeTileset(folder + "/bench_tiles.png")) {
        std::fprintf(stderr, "tilemap_bench: can't write the tileset image\n");
        return 1;
    }
    const std::string document = mapDocument();
    Texture2D* tileset = director->getTextureCache()->addImage(folder + "/bench_tiles.png");
    Mat4 projection;
    // Pixel coordinates with the origin at the bottom-left of the 960 x 640 view and a depth range
    // of ±1024.
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);

    std::printf("tilemap_bench: %dx%d tiles of %d px scrolling, %d frames (+%d warm-up), %s path, %s\n", kMapSide,
                kMapSide, kTile, frames, warmup, glext::supportsVAO() ? "vertex-array-object" : "plain",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%-14s | %9s %9s | %9s %7s\n", "layer", "frame ms", "floor ms", "ratio", "draws");
    // Kind 0 is the buffer-drawn layer (experimental::TMXTiledMap) and kind 1 the sprite-batch
    // layer (TMXTiledMap), matching the labels printed below.
    for (int kind = 0; kind < 2; ++kind) {
        Scene* scene = Scene::create();
        Node* map = kind == 0 ? static_cast<Node*>(experimental::TMXTiledMap::createWithXML(document, folder))
                              : static_cast<Node*>(TMXTiledMap::createWithXML(document, folder));
        if (!map) {
            std::fprintf(stderr, "tilemap_bench: the map can't be built\n");
            return 1;
        }
        scene->addChild(map);
        // The first pass starts the director with runWithScene; the second swaps its scene in with
        // replaceScene.
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        director->mainLoop();  // makes the scene the running one
        // A fresh floor is built for each kind and destroyed at the end of the pass, along with
        // its program and buffers.
        FloorLoop floorLoop(tileset->getName(), projection);
        std::vector<double> engine;
        std::vector<double> floor;
        for (int f = 0; f < warmup + frames; ++f) {
            const Vec2 scroll = scrollAt(f);
            // Dropped before each engine frame so the engine doesn't rely on cached state from
            // whatever drew last.
            GL::invalidateStateCache();
            const double e = engineFrame(director, map, scroll);
            const double r = floorLoop.frame(scroll);
            if (f >= warmup) {
                engine.push_back(e);
                floor.push_back(r);
            }
        }
        // A ratio above 1 means the engine frame is slower than the floor. The draw count is the
        // renderer's batch count after the last frame.
        const double e = median(engine);
        const double r = median(floor);
        std::printf("%-14s | %9.3f %9.3f | %9.2f %7ld\n", kind == 0 ? "buffer-drawn" : "sprite-batch", e, r, e / r,
                    static_cast<long>(director->getRenderer()->getDrawnBatches()));
    }
    // The director is ended and then run once more so it handles its end request.
    director->end();
    director->mainLoop();
    return 0;
}
