#pragma once

#include <GLES2/gl2.h>
#include <string>
#include <vector>

#include "3d/AABB.h"
#include "3d/Bundle3DData.h"
#include "core/Ref.h"
#include "core/Vector.h"

namespace kiln {

class IndexBuffer;
class MeshVertexData;
class VertexBuffer;
class VertexData;

// One mesh part on the GPU: its index buffer, id and model-space box. The
// part keeps the shared vertex buffer alive; its owning vertex data is a
// plain back pointer (the vertex data owns its parts, so holding both ways
// would keep both alive for ever).
class MeshIndexData : public Ref {
public:
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData,
                                 IndexBuffer* indexbuffer, const AABB& aabb);

    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    const AABB& getAABB() const { return _aabb; }
    void setAABB(const AABB& aabb) { _aabb = aabb; }
    const std::string& getId() const { return _id; }
    GLenum getPrimitiveType() const { return _primitiveType; }
    void setPrimitiveType(GLenum primitive) { _primitiveType = primitive; }

protected:
    MeshIndexData() = default;
    ~MeshIndexData() override;

    friend class MeshVertexData;

    IndexBuffer* _indexBuffer = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    MeshVertexData* _vertexData = nullptr;
    AABB _aabb;
    std::string _id;
    GLenum _primitiveType = GL_TRIANGLES;
};

// The GPU form of one mesh record: one vertex buffer, its stream layout and
// one index part per index list.
class MeshVertexData : public Ref {
public:
    // Null (with a log line) for a record without vertices or with an index
    // past its vertices. Empty index lists give no part.
    static MeshVertexData* create(const MeshData& meshdata);

    ssize_t getMeshIndexDataCount() const { return _indexs.size(); }
    ssize_t getIndexDataCount() const { return _indexs.size(); }
    MeshIndexData* getMeshIndexDataByIndex(int index) const;
    MeshIndexData* getIndexDataAt(int index) const { return getMeshIndexDataByIndex(index); }
    MeshIndexData* getMeshIndexDataById(const std::string& id) const;
    bool hasVertexAttrib(int attrib) const;

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    VertexData* getVertexData() const { return _vertexData; }
    int getSizePerVertex() const;
    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_attribs.size()); }
    ssize_t getAttributeCount() const { return getMeshVertexAttribCount(); }
    const MeshVertexAttrib& getMeshVertexAttrib(int index) const { return _attribs[static_cast<size_t>(index)]; }
    const MeshVertexAttrib& getAttribute(int index) const { return getMeshVertexAttrib(index); }

protected:
    MeshVertexData() = default;
    ~MeshVertexData() override;

    VertexData* _vertexData = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    Vector<MeshIndexData*> _indexs;
    std::vector<MeshVertexAttrib> _attribs;
};

} // namespace kiln
