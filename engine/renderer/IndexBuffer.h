#pragma once

#include <GLES2/gl2.h>

#include <vector>

#include "core/Ref.h"

namespace kiln {

// 16- or 32-bit indices in one GL element buffer, allocated once at full
// size and then updated in ranges.
class IndexBuffer : public Ref {
public:
    enum class IndexType {
        INDEX_TYPE_SHORT_16,
        INDEX_TYPE_UINT_32,
    };

    // Null when the count is below 1.
    static IndexBuffer* create(IndexType type, int number);

    IndexBuffer();
    ~IndexBuffer() override;

    bool init(IndexType type, int number);

    // Same rules as VertexBuffer::updateVertices, counted in indices.
    bool updateIndices(const void* indices, int count, int begin);

    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }
    int getSize() const { return getSizePerIndex() * _indexNumber; }
    GLuint getVBO() const { return _vbo; }

    static void enableShadowCopy(bool enabled) { _enableShadowCopy = enabled; }
    static bool isShadowCopyEnabled() { return _enableShadowCopy; }
    const std::vector<unsigned char>& getShadowCopy() const { return _shadowCopy; }

protected:
    GLuint _vbo;
    IndexType _type;
    int _indexNumber;
    std::vector<unsigned char> _shadowCopy;

    static bool _enableShadowCopy;
};

} // namespace kiln
