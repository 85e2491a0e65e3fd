/*
 * Wraps one GL element buffer. init allocates it at full size with no data, and updateIndices
 * clamps a range and writes it with glBufferSubData. It also writes a CPU shadow copy, which
 * exists only if the static switch was on when init ran.
 */
#include "renderer/IndexBuffer.h"

#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

bool IndexBuffer::_enableShadowCopy = false;

IndexBuffer* IndexBuffer::create(IndexType type, int number) {
    return createAutoreleased(new (std::nothrow) IndexBuffer(),
                              [&](IndexBuffer* buffer) { return buffer->init(type, number); });
}

IndexBuffer::IndexBuffer() : _vbo(0), _type(IndexType::INDEX_TYPE_SHORT_16), _indexNumber(0) {}

IndexBuffer::~IndexBuffer() {
    // glIsBuffer is false for name 0, so a buffer whose init never ran is not deleted.
    if (glIsBuffer(_vbo)) {
        glDeleteBuffers(1, &_vbo);
        _vbo = 0;
    }
}

bool IndexBuffer::init(IndexType type, int number) {
    if (number <= 0) {
        return false;
    }
    _type = type;
    _indexNumber = number;
    if (_enableShadowCopy) {
        // Sized in bytes, matching the GL buffer, so offsets computed in updateIndices index both
        // alike.
        _shadowCopy.assign(static_cast<size_t>(getSize()), 0);
    }
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(getSize()), nullptr,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    if (!indices || count <= 0) {
        return false;
    }
    if (begin < 0) {
        begin = 0;
    }
    // Example: with 100 indices, begin 90 and count 20 gives count 10; begin 120 gives -20, which
    // returns false below.
    if (begin + count > _indexNumber) {
        count = _indexNumber - begin;
    }
    // A begin at or past the end leaves nothing to write.
    if (count <= 0) {
        return false;
    }
    // Offsets are in bytes: begin 90 with 16-bit indices starts 180 bytes in.
    const size_t offset = static_cast<size_t>(begin) * static_cast<size_t>(getSizePerIndex());
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(getSizePerIndex());
    // The copy is written only if init allocated it, so turning the switch on later has no effect
    // on existing buffers.
    if (!_shadowCopy.empty()) {
        std::memcpy(_shadowCopy.data() + offset, indices, bytes);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(bytes), indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

} // namespace kiln
