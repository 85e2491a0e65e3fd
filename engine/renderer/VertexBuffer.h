#pragma once

#include <GLES2/gl2.h>

#include <vector>

#include "core/Ref.h"

namespace kiln {

// Fixed-size vertices in one GL buffer object, allocated once at full size
// and then updated in ranges.
class VertexBuffer : public Ref {
public:
    // Null when either argument is 0.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber);

    VertexBuffer();
    ~VertexBuffer() override;

    bool init(int sizePerVertex, int vertexNumber);

    // Writes count vertices starting at vertex begin; a negative begin starts
    // at 0 and a run past the end is cut. False for empty input or a begin at
    // or past the end.
    bool updateVertices(const void* verts, int count, int begin);

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    int getSize() const { return _sizePerVertex * _vertexNumber; }
    GLuint getVBO() const { return _vbo; }

    // When on, every buffer made afterwards keeps a CPU copy of its bytes.
    static void enableShadowCopy(bool enabled) { _enableShadowCopy = enabled; }
    static bool isShadowCopyEnabled() { return _enableShadowCopy; }
    const std::vector<unsigned char>& getShadowCopy() const { return _shadowCopy; }

protected:
    GLuint _vbo;
    int _sizePerVertex;
    int _vertexNumber;
    std::vector<unsigned char> _shadowCopy;

    static bool _enableShadowCopy;
};

} // namespace kiln
