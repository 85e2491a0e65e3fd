#pragma once

#include <GLES2/gl2.h>

#include <map>
#include <sys/types.h>

#include "core/Ref.h"

namespace kiln {

class VertexBuffer;

// Where one attribute reads from inside a vertex: the attribute location it
// feeds (semantic), its byte offset, component type and count.
struct VertexStreamAttribute {
    VertexStreamAttribute() : _normalize(false), _offset(0), _semantic(0), _type(0), _size(0) {}
    VertexStreamAttribute(int offset, int semantic, int type, int size)
        : _normalize(false), _offset(offset), _semantic(semantic), _type(type), _size(size) {}
    VertexStreamAttribute(int offset, int semantic, int type, int size, bool normalize)
        : _normalize(normalize), _offset(offset), _semantic(semantic), _type(type), _size(size) {}

    bool _normalize;
    int _offset;
    int _semantic;
    int _type;
    int _size;
};

// Binds attributes to streams inside vertex buffers, at most one stream per
// semantic.
class VertexData : public Ref {
public:
    static VertexData* create();

    VertexData();
    ~VertexData() override;

    // False for a null buffer. Replaces (and releases) the buffer the
    // semantic used before.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    void removeStream(int semantic);
    const VertexStreamAttribute* getStreamAttribute(int semantic) const;
    VertexBuffer* getStreamBuffer(int semantic) const;
    bool hasVertexAttrib(int semantic) const { return _vertexStreams.count(semantic) != 0; }
    ssize_t getVertexStreamCount() const { return static_cast<ssize_t>(_vertexStreams.size()); }

    // Enables exactly the stored semantics and points each at its buffer, in
    // ascending semantic order. The array buffer stays bound.
    void use();

protected:
    struct BufferAttribute {
        VertexBuffer* _buffer;
        VertexStreamAttribute _stream;
    };

    std::map<int, BufferAttribute> _vertexStreams;
};

} // namespace kiln
