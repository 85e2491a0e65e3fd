/*
 * Uploads one parsed mesh record to the GPU as a shared vertex buffer plus one index buffer per
 * non-empty index list. MeshVertexData::create checks the record first. It then lays out the
 * vertex streams from the attribute list in order, fills the vertex buffer and wraps each index
 * list in a MeshIndexData that holds its own reference to both buffers. Each part points back at
 * its vertex data without holding it, and the vertex data's destructor clears those back pointers
 * so a part that lives on sees null.
 */
#include "3d/MeshVertexData.h"

#include <new>

#include "3d/Bundle3D.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/IndexBuffer.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"

namespace kiln {

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData,
                                     IndexBuffer* indexbuffer, const AABB& aabb) {
    auto* data = new (std::nothrow) MeshIndexData();
    if (!data) {
        return nullptr;
    }
    data->_id = id;
    data->_vertexData = vertexData;
    data->_indexBuffer = indexbuffer;
    // The part takes its own reference to both buffers and releases them in its destructor, so it
    // may outlive the vertex data that made it.
    KILN_SAFE_RETAIN(indexbuffer);
    data->_vertexBuffer = vertexData ? vertexData->getVertexBuffer() : nullptr;
    KILN_SAFE_RETAIN(data->_vertexBuffer);
    data->_aabb = aabb;
    data->autorelease();
    return data;
}

MeshIndexData::~MeshIndexData() {
    KILN_SAFE_RELEASE(_indexBuffer);
    KILN_SAFE_RELEASE(_vertexBuffer);
}

MeshVertexData* MeshVertexData::create(const MeshData& meshdata) {
    const int stride = meshdata.getPerVertexSize();
    const size_t vertexCount = meshdata.getVertexCount();
    if (vertexCount == 0) {
        log("MeshVertexData: a mesh without vertices is skipped");
        return nullptr;
    }
    // Every index is checked before anything is allocated, so a rejected record creates no
    // buffers; with 4 vertices, an index of 4 fails.
    for (const auto& indices : meshdata.partIndices) {
        for (unsigned short index : indices) {
            if (index >= vertexCount) {
                log("MeshVertexData: index %u past the %zu vertices", index, vertexCount);
                return nullptr;
            }
        }
    }
    auto* data = new (std::nothrow) MeshVertexData();
    if (!data) {
        return nullptr;
    }
    // Autoreleased at once so each early return below leaves nothing behind.
    data->autorelease();
    data->_vertexBuffer = VertexBuffer::create(stride, static_cast<int>(vertexCount));
    data->_vertexData = VertexData::create();
    if (!data->_vertexBuffer || !data->_vertexData) {
        // Cleared before returning because neither buffer has been retained yet, and the
        // destructor releases whatever these fields hold.
        data->_vertexBuffer = nullptr;
        data->_vertexData = nullptr;
        return nullptr;
    }
    data->_vertexBuffer->retain();
    data->_vertexData->retain();

    // Offsets follow the attribute order: a 12-byte position followed by an 8-byte unknown slot
    // puts the next attribute at byte 20.
    int offset = 0;
    for (const MeshVertexAttrib& attrib : meshdata.attributes) {
        // A slot the programs do not know takes room in the vertex but feeds nothing.
        if (attrib.attribute < 0 || attrib.attribute >= GLProgram::VERTEX_ATTRIB_MAX) {
            offset += attrib.sizeInBytes;
            continue;
        }
        data->_vertexData->setStream(
            data->_vertexBuffer,
            VertexStreamAttribute(offset, attrib.attribute, static_cast<int>(attrib.type), attrib.size));
        offset += attrib.sizeInBytes;
    }
    data->_attribs = meshdata.attributes;
    data->_vertexBuffer->updateVertices(meshdata.vertices.data(), static_cast<int>(vertexCount), 0);

    // Stored boxes are used only when there is exactly one per index list; otherwise each part's
    // box is computed from the vertices its indices reach.
    const bool boxesGiven = meshdata.partBoxes.size() == meshdata.partIndices.size();
    for (size_t i = 0; i < meshdata.partIndices.size(); ++i) {
        const auto& indices = meshdata.partIndices[i];
        if (indices.empty()) {
            continue;
        }
        IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                                  static_cast<int>(indices.size()));
        if (!buffer) {
            continue;
        }
        buffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
        // A part beyond the end of the id list gets an empty id.
        const std::string id = i < meshdata.partIds.size() ? meshdata.partIds[i] : std::string();
        const AABB box = boxesGiven ? meshdata.partBoxes[i]
                                    : Bundle3D::calculateAABB(meshdata.vertices, stride, indices);
        if (MeshIndexData* part = MeshIndexData::create(id, data, buffer, box)) {
            data->_indexs.pushBack(part);
        }
    }
    return data;
}

MeshVertexData::~MeshVertexData() {
    // Parts that outlive their vertex data (held by a mesh) forget it.
    for (MeshIndexData* part : _indexs) {
        part->_vertexData = nullptr;
    }
    _indexs.clear();
    KILN_SAFE_RELEASE(_vertexData);
    KILN_SAFE_RELEASE(_vertexBuffer);
}

MeshIndexData* MeshVertexData::getMeshIndexDataByIndex(int index) const {
    // Negative and past-the-end indices give null instead of reaching at().
    if (index < 0 || index >= _indexs.size()) {
        return nullptr;
    }
    return _indexs.at(index);
}

MeshIndexData* MeshVertexData::getMeshIndexDataById(const std::string& id) const {
    for (MeshIndexData* part : _indexs) {
        if (part->getId() == id) {
            return part;
        }
    }
    return nullptr;
}

bool MeshVertexData::hasVertexAttrib(int attrib) const {
    for (const MeshVertexAttrib& a : _attribs) {
        if (a.attribute == attrib) {
            return true;
        }
    }
    return false;
}

int MeshVertexData::getSizePerVertex() const {
    return _vertexBuffer ? _vertexBuffer->getSizePerVertex() : 0;
}

} // namespace kiln
