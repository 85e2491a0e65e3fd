/*
 * Holds retained vertex data and an optional index buffer, and draws the start and count range. It
 * uses glDrawElements when indices exist and glDrawArrays otherwise.
 */
#include "renderer/Primitive.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/IndexBuffer.h"
#include "renderer/VertexData.h"

namespace kiln {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type) {
    return createAutoreleased(new (std::nothrow) Primitive(), [&](Primitive* primitive) {
        return primitive->init(verts, indices, type);
    });
}

Primitive::Primitive() : _verts(nullptr), _indices(nullptr), _start(0), _count(0), _type(GL_POINTS) {}

Primitive::~Primitive() {
    KILN_SAFE_RELEASE_NULL(_verts);
    KILN_SAFE_RELEASE_NULL(_indices);
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type) {
    if (!verts) {
        return false;
    }
    // The new object is retained before the old is released, and an unchanged pointer is skipped,
    // so re-initialising with the same data never drops its last reference.
    if (verts != _verts) {
        verts->retain();
        KILN_SAFE_RELEASE(_verts);
        _verts = verts;
    }
    if (indices != _indices) {
        KILN_SAFE_RETAIN(indices);
        KILN_SAFE_RELEASE(_indices);
        _indices = indices;
    }
    // _type is a GL primitive mode, cast to GLenum at draw time.
    _type = type;
    return true;
}

void Primitive::draw() {
    if (!_verts) {
        return;
    }
    _verts->use();
    if (_indices) {
        const GLenum type = _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16
                                ? GL_UNSIGNED_SHORT
                                : GL_UNSIGNED_INT;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // The index offset is in bytes: start 6 with 16-bit indices passes offset 12.
        const size_t offset =
            static_cast<size_t>(_start) * static_cast<size_t>(_indices->getSizePerIndex());
        glDrawElements(static_cast<GLenum>(_type), _count, type,
                       reinterpret_cast<GLvoid*>(static_cast<uintptr_t>(offset)));
    } else {
        glDrawArrays(static_cast<GLenum>(_type), _start, _count);
    }
    // Both buffer bindings are cleared after either draw path.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace kiln
