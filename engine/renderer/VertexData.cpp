/*
 * Maps each attribute semantic to one retained VertexBuffer and the layout read from it. setStream
 * and removeStream keep exactly one reference per stored entry, and the destructor drops the ones
 * that remain. use() turns the map into GL attribute state before a draw.
 */
#include "renderer/VertexData.h"

#include <cstdint>
#include <new>

#include "renderer/GLStateCache.h"
#include "renderer/VertexBuffer.h"

namespace kiln {

VertexData* VertexData::create() {
    VertexData* data = new (std::nothrow) VertexData();
    if (data) {
        data->autorelease();
    }
    return data;
}

VertexData::VertexData() = default;

VertexData::~VertexData() {
    // Each stored entry holds the single reference setStream took for it.
    for (auto& entry : _vertexStreams) {
        entry.second._buffer->release();
    }
    _vertexStreams.clear();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream) {
    if (!buffer) {
        return false;
    }
    // The new buffer is retained before the old one is released. This matters when the same buffer
    // is set again for its semantic: releasing first could free it before it is stored back.
    buffer->retain();
    auto it = _vertexStreams.find(stream._semantic);
    if (it != _vertexStreams.end()) {
        it->second._buffer->release();
        it->second._buffer = buffer;
        it->second._stream = stream;
    } else {
        _vertexStreams[stream._semantic] = BufferAttribute{buffer, stream};
    }
    return true;
}

void VertexData::removeStream(int semantic) {
    auto it = _vertexStreams.find(semantic);
    // An unknown semantic leaves the map and every reference count untouched.
    if (it != _vertexStreams.end()) {
        it->second._buffer->release();
        _vertexStreams.erase(it);
    }
}

const VertexStreamAttribute* VertexData::getStreamAttribute(int semantic) const {
    auto it = _vertexStreams.find(semantic);
    // The pointer refers into the map node. setStream on the same semantic overwrites that node in
    // place, so the pointer survives it and shows the new layout, but it is invalid after
    // removeStream or destruction.
    return it != _vertexStreams.end() ? &it->second._stream : nullptr;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const {
    auto it = _vertexStreams.find(semantic);
    return it != _vertexStreams.end() ? it->second._buffer : nullptr;
}

void VertexData::use() {
    // Example: streams at semantics 0 and 2 give flags 0b101, which is 5.
    uint32_t flags = 0;
    for (const auto& entry : _vertexStreams) {
        // Locations past the mask's width cannot be enabled through it.
        if (entry.first >= 0 && entry.first < 32) {
            flags |= 1u << entry.first;
        }
    }
    GL::enableVertexAttribs(flags);

    for (const auto& entry : _vertexStreams) {
        const VertexStreamAttribute& stream = entry.second._stream;
        VertexBuffer* buffer = entry.second._buffer;
        // The stride is the buffer's whole vertex size. The last argument is a byte offset into
        // the buffer bound just before, because GL reads the pointer argument that way while an
        // array buffer is bound.
        glBindBuffer(GL_ARRAY_BUFFER, buffer->getVBO());
        glVertexAttribPointer(static_cast<GLuint>(stream._semantic), stream._size,
                              static_cast<GLenum>(stream._type),
                              stream._normalize ? GL_TRUE : GL_FALSE,
                              buffer->getSizePerVertex(),
                              reinterpret_cast<GLvoid*>(static_cast<intptr_t>(stream._offset)));
    }
}

} // namespace kiln
