/*
 * Owns one GL array buffer that init sizes once to sizePerVertex × vertexNumber bytes, with an
 * optional CPU mirror. updateVertices clips a vertex range to that size, copies it into the mirror
 * when there is one, then uploads it to GL.
 */
#include "renderer/VertexBuffer.h"

#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

// Only init reads this flag, so changing it affects buffers initialised afterwards and never
// existing ones.
bool VertexBuffer::_enableShadowCopy = false;

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber) {
    // init runs through the lambda with the caller's two arguments, and its result decides what
    // create returns.
    return createAutoreleased(new (std::nothrow) VertexBuffer(), [&](VertexBuffer* buffer) {
        return buffer->init(sizePerVertex, vertexNumber);
    });
}

VertexBuffer::VertexBuffer() : _vbo(0), _sizePerVertex(0), _vertexNumber(0) {}

VertexBuffer::~VertexBuffer() {
    // glIsBuffer is false for name 0, so a buffer whose init failed or never ran issues no delete.
    if (glIsBuffer(_vbo)) {
        glDeleteBuffers(1, &_vbo);
        _vbo = 0;
    }
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber) {
    if (sizePerVertex == 0 || vertexNumber == 0) {
        return false;
    }
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    // The mirror is zero-filled at full size up front, so updateVertices can copy into any clipped
    // range without growing it.
    if (_enableShadowCopy && getSize() > 0) {
        _shadowCopy.assign(static_cast<size_t>(getSize()), 0);
    }
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // A null data pointer only reserves the full size; the contents stay undefined until
    // updateVertices writes them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(getSize()), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin) {
    if (!verts || count <= 0) {
        return false;
    }
    if (begin < 0) {
        begin = 0;
    }
    // Example: with 100 vertices, begin 95 and count 10, count is cut to 5; with 24-byte vertices
    // the write covers bytes 2280 to 2399.
    if (begin + count > _vertexNumber) {
        count = _vertexNumber - begin;
    }
    // A begin at or past the end leaves nothing to write.
    if (count <= 0) {
        return false;
    }
    const size_t offset = static_cast<size_t>(begin) * static_cast<size_t>(_sizePerVertex);
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(_sizePerVertex);
    if (!_shadowCopy.empty()) {
        std::memcpy(_shadowCopy.data() + offset, verts, bytes);
    }
    // Binding and then unbinding leaves GL_ARRAY_BUFFER at 0 after the call, so later array-buffer
    // calls elsewhere don't land in this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                    verts);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

} // namespace kiln
