/*
 * Builds and draws a rectangle filled with one colour or with a separate colour per corner. All
 * three create paths end in initWithColor. setContentSize keeps the four corner positions in step
 * with the node size, and updateColor fills the four corner colours from the displayed colour and
 * opacity. Each frame, draw queues a custom command and works out the corners in eye space; the
 * queued onDraw then passes those arrays straight to GL as a four-vertex triangle strip. draw must
 * run before its command executes, since onDraw only reads what draw stored.
 */
#include "scene/LayerColor.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/StringUtils.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/SceneServices.h"

namespace kiln {

// The corner arrays are handed to GL as tightly packed floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "packed eye-space corners");
static_assert(sizeof(Color4F) == 4 * sizeof(float), "packed corner colours");

LayerColor::LayerColor() = default;

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create() {
    return createAutoreleased(new (std::nothrow) LayerColor(),
                              [](LayerColor* layer) { return layer->init(); });
}

LayerColor* LayerColor::create(const Color4B& color, GLfloat width, GLfloat height) {
    return createAutoreleased(new (std::nothrow) LayerColor(), [&](LayerColor* layer) {
        return layer->initWithColor(color, width, height);
    });
}

LayerColor* LayerColor::create(const Color4B& color) {
    return createAutoreleased(new (std::nothrow) LayerColor(),
                              [&](LayerColor* layer) { return layer->initWithColor(color); });
}

bool LayerColor::init() {
    const Size& size = SceneServices::get()->getWinSize();
    // Width and height come from the window, so the default layer is fully transparent and covers
    // the window.
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, GLfloat width, GLfloat height) {
    // Layer::init sets the content size to the window size, and setContentSize below then replaces
    // it with the requested size.
    Layer::init();

    // Replaces the premultiplied default that the member declaration sets.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Real and displayed colour start out equal, and the alpha of the input becomes the node
    // opacity.
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;

    // Corner 0 stays at the origin. setContentSize writes only the x of corner 1, the y of corner
    // 2 and both coordinates of corner 3, so the zeros set here remain.
    for (Vec2& vertex : _squareVertices) {
        vertex = Vec2(0.0f, 0.0f);
    }
    // This call is virtual, so a subclass's updateColor, such as the gradient fill, runs here.
    updateColor();
    setContentSize(Size(width, height));

    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& size = SceneServices::get()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

std::string LayerColor::getDescription() const {
    return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

void LayerColor::setContentSize(const Size& size) {
    // For a size of 100 x 50 the corners become (0,0), (100,0), (0,50) and (100,50), matching the
    // strip order bottom-left, bottom-right, top-left, top-right.
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(GLfloat width, GLfloat height) { setContentSize(Size(width, height)); }

void LayerColor::changeWidth(GLfloat width) { setContentSize(Size(width, _contentSize.height)); }

void LayerColor::changeHeight(GLfloat height) { setContentSize(Size(_contentSize.width, height)); }

void LayerColor::updateColor() {
    // Bytes become floats from 0 to 1; for example 255 gives 1.0 and 51 gives 0.2. Every corner
    // gets the same colour.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) {
        corner = color;
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // One command is reused by the node each frame. The lambda copies the transform and flags, so
    // their values still hold when the renderer runs it.
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, renderer, transform, flags]() { onDraw(renderer, transform, flags); };
    renderer->addCommand(&_customCommand);

    // The corners go to the GPU already in eye space: the program applies
    // only the projection.
    for (int i = 0; i < 4; ++i) {
        Vec4 position(_squareVertices[i].x, _squareVertices[i].y, Node::getPositionZ(), 1.0f);
        Vec4 eye;
        _modelViewTransform.transformVector(position, &eye);
        // Dividing by w turns the homogeneous result back into a 3-D point.
        _noMVPVertices[i] = Vec3(eye.x / eye.w, eye.y / eye.w, eye.z / eye.w);
    }
}

void LayerColor::onDraw(Renderer* renderer, const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    // Without a program nothing is drawn and no statistics are counted.
    if (!program) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // Client-side arrays: no vertex-array object or buffer may be bound.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Each corner is three tightly packed floats, as the static_asserts above require.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    // Each corner colour is four floats, in the same corner order as the positions.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);

    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Four vertices drawn as a triangle strip give two triangles that cover the rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Statistics are counted only when draw captured a renderer.
    if (renderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

} // namespace kiln
