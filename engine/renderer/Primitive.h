#pragma once

#include <GLES2/gl2.h>

#include "core/Ref.h"

namespace kiln {

class IndexBuffer;
class VertexData;

// Draws a range of one vertex data set, indexed or not, with one primitive
// mode. The owner sets start and count before drawing: indices for an
// indexed primitive, vertices otherwise.
class Primitive : public Ref {
public:
    // Null for null vertex data.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    Primitive();
    ~Primitive() override;

    bool init(VertexData* verts, IndexBuffer* indices, int type);

    void draw();

    const VertexData* getVertexData() const { return _verts; }
    const IndexBuffer* getIndexData() const { return _indices; }
    int getType() const { return _type; }

    void setStart(int start) { _start = start; }
    int getStart() const { return _start; }
    void setCount(int count) { _count = count; }
    int getCount() const { return _count; }

protected:
    VertexData* _verts;
    IndexBuffer* _indices;
    int _start;
    int _count;
    int _type;
};

} // namespace kiln
