#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/Types.h"

namespace kiln {
class Texture2D;
}

namespace spine {

// Batches textured, tinted triangles of one texture and draws them from its
// own arrays in one indexed draw.
class PolygonBatch : public kiln::Ref {
public:
    // Indexes are 16 bits, so one batch holds at most this many vertices.
    static constexpr int kMaxCapacity = 65536;

    // `capacity` vertices and three times as many indexes; null when it
    // cannot be allocated.
    static PolygonBatch* createWithCapacity(int capacity);

    PolygonBatch();
    ~PolygonBatch() override;
    bool initWithCapacity(int capacity);

    // vertices and uvs hold verticesCount floats (x, y and u, v pairs);
    // triangles holds indexes into them. A texture change or a full batch
    // flushes first; an attachment larger than the batch grows it. False (and
    // nothing added) when an index is outside the vertices or the attachment
    // exceeds 16-bit indexes.
    bool add(const kiln::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
             const int* triangles, int trianglesCount, const kiln::Color4B& color);
    // Draws what is batched.
    void flush();

    int getCapacity() const { return _capacity; }
    int getVerticesCount() const { return _verticesCount; }
    int getTrianglesCount() const { return _trianglesCount; }

private:
    bool reserve(int vertices, int indexes);

    int _capacity = 0;
    kiln::V2F_C4B_T2F* _vertices = nullptr;
    int _verticesCount = 0;
    uint16_t* _triangles = nullptr;
    int _trianglesCount = 0;
    const kiln::Texture2D* _texture = nullptr;  // not retained
};

} // namespace spine
