/*
 * Draws the built-in scene every frame. update advances a rotation angle. draw queues a custom
 * command whose callback, onDraw, builds a vertex list on the CPU and draws it from client memory
 * with the position-colour program. The list holds a two-triangle background gradient followed by
 * three rotated squares, each turning by the shared angle in its own way.
 */
#include "scene/BuiltinScene.h"

#include <GLES2/gl2.h>
#include <cmath>
#include <vector>

#include "core/CreateAutoreleased.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kiln {

namespace {

// The layout matches the two attribute pointers in onDraw: two position floats, then four colour
// floats, with a stride of sizeof(ColorVertex).
struct ColorVertex {
    float x, y;
    float r, g, b, a;
};

// Appends one square of a single colour as two triangles, six vertices in all; half is half the
// side length.
void addQuad(std::vector<ColorVertex>& out, float cx, float cy, float half, float angle,
             const float color[4]) {
    // Example: at angle 0, c = half and s = 0, so the corners are (-half,-half), (half,-half),
    // (half,half) and (-half,half).
    float c = std::cos(angle) * half;
    float s = std::sin(angle) * half;
    // Corners of a square turned by angle around its centre.
    const float corners[4][2] = {{-c + s, -s - c}, {c + s, s - c}, {c - s, s + c}, {-c - s, -s + c}};
    // Triangles 0-1-2 and 0-2-3 split the square along one diagonal.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int index : order) {
        out.push_back({cx + corners[index][0], cy + corners[index][1], color[0], color[1],
                       color[2], color[3]});
    }
}

} // namespace

BuiltinScene* BuiltinScene::create() {
    return createAutoreleased(new (std::nothrow) BuiltinScene(),
                              [](BuiltinScene* scene) { return scene->init(); });
}

bool BuiltinScene::init() {
    if (!Scene::init()) {
        return false;
    }
    scheduleUpdate();
    return true;
}

void BuiltinScene::update(float delta) {
    Scene::update(delta);
    // About 23 degrees per second: the turn shows between screenshots.
    _angle = std::fmod(_angle + delta * 0.4f, 6.2831855f);
}

void BuiltinScene::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    _customCommand.init(_globalZOrder);
    // The transform is captured by value because the command runs after draw has returned.
    _customCommand.func = [this, transform]() { onDraw(transform); };
    renderer->addCommand(&_customCommand);
}

void BuiltinScene::onDraw(const Mat4& transform) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    if (!program) {
        return;
    }
    float w = _contentSize.width;
    float h = _contentSize.height;

    std::vector<ColorVertex> vertices;
    // Background: deep blue at the bottom to teal at the top.
    const ColorVertex bottomLeft{0, 0, 0.05f, 0.10f, 0.30f, 1.0f};
    const ColorVertex bottomRight{w, 0, 0.05f, 0.10f, 0.30f, 1.0f};
    const ColorVertex topRight{w, h, 0.10f, 0.55f, 0.60f, 1.0f};
    const ColorVertex topLeft{0, h, 0.10f, 0.55f, 0.60f, 1.0f};
    vertices.insert(vertices.end(), {bottomLeft, bottomRight, topRight, bottomLeft, topRight,
                                     topLeft});

    const float red[4] = {0.90f, 0.25f, 0.20f, 1.0f};
    const float yellow[4] = {0.95f, 0.80f, 0.20f, 1.0f};
    const float green[4] = {0.30f, 0.80f, 0.35f, 1.0f};
    // Each square's half side is 12% of the smaller dimension; for example, 800 x 600 gives 72.
    float half = std::min(w, h) * 0.12f;
    addQuad(vertices, w * 0.25f, h * 0.5f, half, _angle, red);
    // The yellow square turns the opposite way and the green one turns twice as fast.
    addQuad(vertices, w * 0.50f, h * 0.5f, half, -_angle, yellow);
    addQuad(vertices, w * 0.75f, h * 0.5f, half, _angle * 2.0f, green);

    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // Client-side arrays: no buffer object may stay bound.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Attribute 0 reads positions and attribute 1 reads colours straight from the vector, which
    // must stay alive until glDrawArrays returns.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), &vertices[0].x);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), &vertices[0].r);
    // Draws 6 background vertices plus 18 for the squares, 24 in all.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

} // namespace kiln
