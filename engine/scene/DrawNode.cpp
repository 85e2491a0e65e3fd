/*
 * Stores the shapes of a DrawNode in three realloc-grown client vertex arrays (triangles, points,
 * lines). Each array is mirrored by a GL vertex buffer, plus a VAO when shareable VAOs are
 * supported; all of these are created in init. draw queues one custom command for each non-empty
 * array. At render time, each command re-uploads the array's whole capacity if its dirty flag is
 * set, binds attributes through the VAO or directly, issues one glDrawArrays, and reports one
 * batch and its vertex count to the renderer recorded by draw.
 */
#include "scene/DrawNode.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/Configuration.h"
#include "core/CreateAutoreleased.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kiln {

namespace {

// Grows a client vertex array so that `needed` more vertices fit: the
// capacity grows by the larger of itself and `needed`, so it at least doubles.
bool growArray(V2F_C4B_T2F** array, int* capacity, int count, int needed) {
    // Nothing grows when needed is zero or negative, or when there is room. For example, capacity
    // 512, count 500 and needed 20 give 520, which exceeds 512, so the array grows.
    if (needed <= 0 || count + needed <= *capacity) {
        return true;
    }
    // For example, capacity 512 with needed 20 gives 1024, and capacity 0 with needed 64 gives 64,
    // which is how init reserves from empty.
    const int newCapacity = *capacity + std::max(*capacity, needed);
    void* grown = std::realloc(*array, static_cast<size_t>(newCapacity) * sizeof(V2F_C4B_T2F));
    // realloc keeps the old block on failure, so the array and its capacity stay unchanged.
    if (grown == nullptr) {
        return false;
    }
    *array = static_cast<V2F_C4B_T2F*>(grown);
    // Keeps the never-written tail defined for the whole-capacity uploads.
    std::fill(*array + *capacity, *array + newCapacity, V2F_C4B_T2F{});
    *capacity = newCapacity;
    return true;
}

void pointAttributes(GLuint texCoordAttrib) {
    // The pointers are byte offsets into the bound GL_ARRAY_BUFFER, so the vertex buffer must be
    // bound before this call.
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, position)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, color)));
    glVertexAttribPointer(texCoordAttrib, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, texCoord)));
}

}  // namespace

// The blend function is set again in init.
DrawNode::DrawNode() { _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED; }

DrawNode::~DrawNode() {
    std::free(_buffer);
    _buffer = nullptr;
    std::free(_bufferGLPoint);
    _bufferGLPoint = nullptr;
    std::free(_bufferGLLine);
    _bufferGLLine = nullptr;

    // A zero name means the buffer was never generated, so it is skipped.
    const GLuint buffers[] = {_vbo, _vboGLPoint, _vboGLLine};
    for (GLuint buffer : buffers) {
        if (buffer != 0) {
            glDeleteBuffers(1, &buffer);
        }
    }
    // VAOs are deleted only when init created them. Binding 0 afterwards keeps the cached binding
    // from naming a deleted array.
    if (_usesVAO) {
        const GLuint arrays[] = {_vao, _vaoGLPoint, _vaoGLLine};
        for (GLuint array : arrays) {
            if (array != 0) {
                glext::deleteVertexArrays(1, &array);
            }
        }
        GL::bindVAO(0);
    }
}

DrawNode* DrawNode::create() {
    return createAutoreleased(new (std::nothrow) DrawNode(),
                              [](DrawNode* node) { return node->init(); });
}

bool DrawNode::ensureCapacity(int count) {
    return growArray(&_buffer, &_bufferCapacity, _bufferCount, count);
}

bool DrawNode::ensureCapacityGLPoint(int count) {
    return growArray(&_bufferGLPoint, &_bufferCapacityGLPoint, _bufferCountGLPoint, count);
}

bool DrawNode::ensureCapacityGLLine(int count) {
    return growArray(&_bufferGLLine, &_bufferCapacityGLLine, _bufferCountGLLine, count);
}

void DrawNode::setupBuffer(GLuint* vao, GLuint* vbo, const V2F_C4B_T2F* data, int capacity) {
    if (_usesVAO) {
        glext::genVertexArrays(1, vao);
        GL::bindVAO(*vao);
    }
    glGenBuffers(1, vbo);
    glBindBuffer(GL_ARRAY_BUFFER, *vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F) * capacity), data,
                 GL_STREAM_DRAW);
    if (_usesVAO) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(_texCoordAttrib);
        pointAttributes(_texCoordAttrib);
    }
}

bool DrawNode::init() {
    if (!Node::init()) {
        return false;
    }
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // The length program's texture coordinate is not a predefined attribute
    // name, so ask the linker where it went.
    _texCoordAttrib = GLProgram::VERTEX_ATTRIB_TEX_COORD;
    if (GLProgram* program = getGLProgram()) {
        // A negative location means the attribute is not active, so the predefined location stays.
        const GLint location = program->getAttribLocation("a_texcoord");
        if (location >= 0) {
            _texCoordAttrib = static_cast<GLuint>(location);
        }
    }

    // The arrays are reserved before setupBuffer, which uploads them at their full capacity.
    if (!ensureCapacity(DEFAULT_TRIANGLE_CAPACITY) || !ensureCapacityGLPoint(DEFAULT_POINT_CAPACITY) ||
        !ensureCapacityGLLine(DEFAULT_LINE_CAPACITY)) {
        return false;
    }

    // Decided before the buffers are made, because setupBuffer and every later bind and deletion
    // branch on it.
    _usesVAO = Configuration::getInstance()->supportsShareableVAO() && glext::supportsVAO();
    setupBuffer(&_vao, &_vbo, _buffer, _bufferCapacity);
    setupBuffer(&_vaoGLLine, &_vboGLLine, _bufferGLLine, _bufferCapacityGLLine);
    setupBuffer(&_vaoGLPoint, &_vboGLPoint, _bufferGLPoint, _bufferCapacityGLPoint);
    // Unbinds so that later GL code does not write into this node's last buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) {
        GL::bindVAO(0);
    }

    // The first draw uploads each array, even though setupBuffer already did.
    _dirty = true;
    _dirtyGLLine = true;
    _dirtyGLPoint = true;
    return true;
}

void DrawNode::clear() {
    // Only the counts are reset. The dirty flags make the next draw upload the emptied state.
    _bufferCount = 0;
    _dirty = true;
    _bufferCountGLLine = 0;
    _dirtyGLLine = true;
    _bufferCountGLPoint = 0;
    _dirtyGLPoint = true;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Recorded every visit, so the render callbacks report their statistics to this frame's
    // renderer.
    _drawRenderer = renderer;
    if (_bufferCount != 0) {
        _customCommand.init(_globalZOrder);
        // transform and flags are captured by value because the command runs after visit has
        // returned.
        _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
        renderer->addCommand(&_customCommand);
    }
    if (_bufferCountGLPoint != 0) {
        _customCommandGLPoint.init(_globalZOrder);
        _customCommandGLPoint.func = [this, transform, flags]() { onDrawGLPoint(transform, flags); };
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_bufferCountGLLine != 0) {
        _customCommandGLLine.init(_globalZOrder);
        _customCommandGLLine.func = [this, transform, flags]() { onDrawGLLine(transform, flags); };
        renderer->addCommand(&_customCommandGLLine);
    }
}

void DrawNode::bindForDraw(GLuint vao, GLuint vbo, const V2F_C4B_T2F* data, int capacity, bool* dirty,
                           uint32_t plainAttribs) {
    if (*dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // The whole capacity is uploaded, not only the count. glBufferData reallocates the GL
        // storage, so a grown array is matched.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F) * capacity), data,
                     GL_STREAM_DRAW);
        *dirty = false;
    }
    // The VAO already holds the attribute setup. Without one, the attributes are enabled through
    // the state cache and repointed on every draw.
    if (_usesVAO) {
        GL::bindVAO(vao);
    } else {
        GL::enableVertexAttribs(plainAttribs);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        pointAttributes(_texCoordAttrib);
    }
}

void DrawNode::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    const uint32_t attribs = GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR |
                             (1u << _texCoordAttrib);
    bindForDraw(_vao, _vbo, _buffer, _bufferCapacity, &_dirty, attribs);
    // The count is in vertices, so three per triangle.
    glDrawArrays(GL_TRIANGLES, 0, _bufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) {
        GL::bindVAO(0);
    }
    if (Renderer* renderer = _drawRenderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_bufferCount);
    }
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);

    const uint32_t attribs = GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR |
                             (1u << _texCoordAttrib);
    bindForDraw(_vaoGLLine, _vboGLLine, _bufferGLLine, _bufferCapacityGLLine, &_dirtyGLLine, attribs);
    // The lines are drawn at a fixed width of 2.
    glLineWidth(2);
    glDrawArrays(GL_LINES, 0, _bufferCountGLLine);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) {
        GL::bindVAO(0);
    }
    if (Renderer* renderer = _drawRenderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_bufferCountGLLine);
    }
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    // Colour and size are uniforms, one value for every point in the array.
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), _pointColor.r,
                                      _pointColor.g, _pointColor.b, _pointColor.a);
    program->setUniformLocationWith1f(program->getUniformLocation("u_pointSize"),
                                      static_cast<float>(_pointSize));

    bindForDraw(_vaoGLPoint, _vboGLPoint, _bufferGLPoint, _bufferCapacityGLPoint, &_dirtyGLPoint,
                GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glDrawArrays(GL_POINTS, 0, _bufferCountGLPoint);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) {
        GL::bindVAO(0);
    }
    // Statistics go only to the renderer recorded by the last draw call.
    if (Renderer* renderer = _drawRenderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_bufferCountGLPoint);
    }
}

}  // namespace kiln
