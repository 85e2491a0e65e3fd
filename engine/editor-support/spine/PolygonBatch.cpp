/*
 * Collects attachment triangles into one client-side pair of vertex and index arrays and issues
 * one glDrawElements per run of geometry with the same texture. add checks indexes, grows the
 * arrays through reserve when one attachment is too big, flushes on a texture change or overflow,
 * then appends rebased indexes and vertices. flush binds the texture and the client arrays, draws,
 * and empties the batch. Whatever remains after the last add is drawn only by an explicit flush.
 */
#include "editor-support/spine/PolygonBatch.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/spine/Extension.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace spine {

PolygonBatch* PolygonBatch::createWithCapacity(int capacity) {
    return kiln::createAutoreleased(new (std::nothrow) PolygonBatch(),
                                    [&](PolygonBatch* batch) { return batch->initWithCapacity(capacity); });
}

PolygonBatch::PolygonBatch() = default;

PolygonBatch::~PolygonBatch() {
    SP_FREE(_vertices);
    SP_FREE(_triangles);
}

bool PolygonBatch::initWithCapacity(int capacity) {
    // The upper bound keeps every vertex addressable by a 16-bit index.
    if (capacity <= 0 || capacity > kMaxCapacity) {
        return false;
    }
    // The old arrays are freed first so reserve can re-initialise in place. Resetting the counts
    // loses nothing there because reserve flushes beforehand.
    SP_FREE(_vertices);
    SP_FREE(_triangles);
    _vertices = SP_CALLOC(kiln::V2F_C4B_T2F, capacity);
    _triangles = SP_CALLOC(uint16_t, capacity * 3);
    _capacity = capacity;
    _verticesCount = 0;
    _trianglesCount = 0;
    // False when either allocation failed.
    return _vertices && _triangles;
}

bool PolygonBatch::reserve(int vertices, int indexes) {
    if (vertices <= _capacity && indexes <= _capacity * 3) {
        return true;
    }
    // Grown to the attachment, keeping room for three indexes per vertex.
    int capacity = _capacity;
    // Doubles until both counts fit, stopping at kMaxCapacity. For example, capacity 100 and an
    // attachment of 300 vertices grow to 200 and then 400. A need of 70000 vertices stops at 65536
    // and is refused.
    while (capacity < vertices || capacity * 3 < indexes) {
        capacity = capacity * 2 > kMaxCapacity ? kMaxCapacity : capacity * 2;
        if (capacity == kMaxCapacity) {
            break;
        }
    }
    if (capacity < vertices || capacity * 3 < indexes) {
        return false;
    }
    // The batched data lives in the arrays about to be replaced, so it is drawn first.
    flush();
    return initWithCapacity(capacity);
}

bool PolygonBatch::add(const kiln::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
                       const int* triangles, int trianglesCount, const kiln::Color4B& color) {
    // verticesCount counts floats, two per vertex.
    const int count = verticesCount / 2;
    // Indexes are validated before anything changes, so a rejected attachment leaves the batch as
    // it was.
    for (int i = 0; i < trianglesCount; ++i) {
        if (triangles[i] < 0 || triangles[i] >= count) {
            return false;
        }
    }
    if (!reserve(count, trianglesCount)) {
        kiln::log("Spine: an attachment of %d vertices is too large to draw", count);
        return false;
    }
    // reserve has already ensured that the attachment fits an empty batch, so one flush always
    // leaves room for it.
    if (texture != _texture || _verticesCount + count > _capacity ||
        _trianglesCount + trianglesCount > _capacity * 3) {
        flush();
        _texture = texture;
    }

    for (int i = 0; i < trianglesCount; ++i) {
        // Indexes are rebased onto the vertices already batched, so this loop must run before the
        // vertex loop advances _verticesCount. For example, with 10 vertices batched, index 2
        // becomes 12. _trianglesCount counts indexes, three per triangle.
        _triangles[_trianglesCount++] = static_cast<uint16_t>(triangles[i] + _verticesCount);
    }
    for (int i = 0; i < count; ++i) {
        kiln::V2F_C4B_T2F& vertex = _vertices[_verticesCount++];
        vertex.position.x = vertices[i * 2];
        vertex.position.y = vertices[i * 2 + 1];
        vertex.color = color;
        vertex.texCoord.u = uvs[i * 2];
        vertex.texCoord.v = uvs[i * 2 + 1];
    }
    return true;
}

void PolygonBatch::flush() {
    if (_verticesCount == 0) {
        return;
    }
    // A null texture binds texture 0.
    kiln::GL::bindTexture2D(_texture ? _texture->getName() : 0);
    kiln::GL::bindVAO(0);
    // Drawn from the batch's own arrays, not from buffer objects.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    kiln::GL::enableVertexAttribs(kiln::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const GLsizei stride = sizeof(kiln::V2F_C4B_T2F);
    glVertexAttribPointer(kiln::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          &_vertices[0].position);
    glVertexAttribPointer(kiln::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          &_vertices[0].color);
    glVertexAttribPointer(kiln::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          &_vertices[0].texCoord);
    // The count passed is the number of indexes, not triangles.
    glDrawElements(GL_TRIANGLES, _trianglesCount, GL_UNSIGNED_SHORT, _triangles);

    if (kiln::Renderer* renderer = kiln::RenderServices::get()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_verticesCount);
    }
    // The texture is kept, so the next add with the same texture does not flush again.
    _verticesCount = 0;
    _trianglesCount = 0;
}

} // namespace spine
