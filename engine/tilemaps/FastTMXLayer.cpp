/*
 * Draws one TMX tile layer as batched quads. updateTotalQuads builds one quad per drawable cell
 * into a vertex buffer whenever cells change. When transform flags are set or the layer is dirty,
 * draw maps the window back into tile coordinates, writes indices only for visible cells grouped
 * by vertex Z, and points one Primitive per vertex Z at its slice of the index buffer. Each
 * nonempty primitive then becomes a reused PrimitiveCommand. _quadsDirty gates the quad rebuild
 * and _dirty the index rebuild; setCell raises both. getTileAt lifts a cell into a child Sprite,
 * zeroing the cell and keeping its gid in _spriteContainer, which the GID query, setTileGID and
 * removeTileAt consult.
 */
#include "tilemaps/FastTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/AffineTransform.h"
#include "core/Configuration.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXLayerInfo.h"
#include "tilemaps/TMXMapInfo.h"
#include "tilemaps/TMXTileCells.h"

namespace kiln::experimental {

namespace {

// 16-bit indices address this many quads.
constexpr size_t kShortIndexQuads = 16384;

// The integer range of [begin, end) cut to [0, limit); false when empty or
// not a number.
bool clampRange(float begin, float end, int limit, int* outBegin, int* outEnd) {
    // x == x is false only for NaN, so a NaN bound yields no range.
    if (!(begin == begin) || !(end == end)) {
        return false;
    }
    const float b = std::max(0.0f, begin);
    const float e = std::min(static_cast<float>(limit), end);
    // With begin -2.5, end 3.7 and limit 3, b is 0 and e is 3, giving cells 0 to 2. Bounds
    // truncate toward zero, so a begin of 1.5 starts at cell 1.
    if (!(b < e)) {
        return false;
    }
    *outBegin = static_cast<int>(b);
    *outEnd = static_cast<int>(e);
    // Truncation can make the ends equal: 1.2 and 1.8 both give 1, which counts as empty.
    return *outBegin < *outEnd;
}

}  // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createAutoreleased(new (std::nothrow) TMXLayer(), [&](TMXLayer* layer) {
        return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo);
    });
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer() {
    // Each _primitives entry was retained in updatePrimitives and is released in the loop below.
    KILN_SAFE_RELEASE(_tileSet);
    KILN_SAFE_RELEASE(_texture);
    KILN_SAFE_RELEASE(_vData);
    KILN_SAFE_RELEASE(_vertexBuffer);
    KILN_SAFE_RELEASE(_indexBuffer);
    for (auto& entry : _primitives) {
        entry.second->release();
    }
    std::free(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    Texture2D* texture = nullptr;
    if (!tmx::loadLayerSources(tilesetInfo, layerInfo, mapInfo, &texture)) {
        return false;
    }
    // Retaining the new texture before releasing the old one keeps it alive when both are the same
    // object.
    if (texture) {
        texture->retain();
        KILN_SAFE_RELEASE(_texture);
        _texture = texture;
    }

    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    // Any earlier cell array is freed before copyCells replaces it and sets _tileCount.
    std::free(_tiles);
    _tiles = tmx::copyCells(layerInfo, &_tileCount);
    // Both flags are raised so that the first draw builds quads and indices.
    _quadsDirty = true;
    _dirty = true;
    setOpacity(layerInfo->_opacity);
    _properties = layerInfo->getProperties();

    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    // Pixel sizes are divided by the content scale to get points; a 64-pixel map tile at scale 2
    // gives 32 points.
    const float scale = RenderServices::get()->getContentScaleFactor();
    const Vec2 offset = tmx::layerOffset(_layerOrientation, layerInfo->_offset, _mapTileSize, false);
    setPosition(Vec2(offset.x / scale, offset.y / scale));
    setContentSize(Size(_layerSize.width * _mapTileSize.width / scale,
                        _layerSize.height * _mapTileSize.height / scale));

    // Tile coordinate -> node position of the tile's corner.
    const float w = _mapTileSize.width / scale;
    const float h = _mapTileSize.height / scale;
    // offY puts row 0 at the top: with 10 rows of 32-point tiles, row 0 maps to y 288 and row 9 to
    // y 0.
    const float offY = (_layerSize.height - 1) * h;
    _tileToNodeTransform = Mat4::IDENTITY;
    // getPositionAt reads this matrix as node x = m[0]*x + m[4]*y + m[12] and node y = m[1]*x +
    // m[5]*y + m[13].
    float* m = _tileToNodeTransform.m;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        m[0] = w;
        m[5] = -h;
        m[13] = offY;
        break;
    // For iso, node x = (x - y)*w/2 + (width-1)*w/2 and node y = offY - (x + y)*h/2. With width 5
    // and w 64, cell (0,4) lands at x 0.
    case TMXOrientationIso:
        m[0] = w / 2;
        m[4] = -w / 2;
        m[12] = (_layerSize.width - 1) * w / 2;
        m[1] = -h / 2;
        m[5] = -h / 2;
        m[13] = offY;
        break;
    // Hex columns advance in x by h times the given factor and drop half a tile in y per column.
    case TMXOrientationHex:
        m[0] = h * 0.8660254f;
        m[1] = -h / 2;
        m[5] = -h;
        m[13] = offY;
        break;
    // Other orientations keep the identity matrix, so tile (x,y) maps to node (x,y).
    default:
        break;
    }

    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // Vertex Z stays fixed at 0 until parseInternalProperties, run from setupTiles, reads the
    // layer properties.
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    // Retaining before releasing keeps the tileset alive when the same one is set again.
    KILN_SAFE_RETAIN(info);
    KILN_SAFE_RELEASE(_tileSet);
    _tileSet = info;
}

void TMXLayer::setupTiles() {
    if (!_tileSet || !_texture) {
        return;
    }
    // updateTotalQuads divides each texture rect by this pixel size.
    _tileSet->_imageSize = _texture->getContentSizeInPixels();
    _texture->setAliasTexParameters();
    parseInternalProperties();
}

void TMXLayer::parseInternalProperties() {
    const tmx::VertexZProperty vertexZ = tmx::readVertexZ(_properties);
    // Automatic Z switches to the alpha-test shader with the property's threshold; a fixed Z only
    // sets _vertexZvalue.
    if (vertexZ.automatic) {
        _useAutomaticVertexZ = true;
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (program) {
            setGLProgram(program);
            tmx::setAlphaThreshold(program, vertexZ.alphaThreshold);
        }
    } else if (vertexZ.present) {
        _vertexZvalue = vertexZ.fixedZ;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) {
    const float* m = _tileToNodeTransform.m;
    // For ortho with 32-point tiles and 10 rows, tile (3,2) gives (96, 224).
    return Vec2(m[0] * pos.x + m[4] * pos.y + m[12], m[1] * pos.x + m[5] * pos.y + m[13]);
}

int TMXLayer::getVertexZForPos(const Vec2& pos) const {
    // This layer leaves staggered maps at Z 0.
    return _useAutomaticVertexZ ? tmx::automaticVertexZ(_layerOrientation, _layerSize, pos, false) : _vertexZvalue;
}

// --- quads, visible cells and primitives -------------------------------------------------

void TMXLayer::updateTotalQuads() {
    // Quads are rebuilt only after cells change; other draws reuse them.
    if (!_quadsDirty) {
        return;
    }
    _quadsDirty = false;
    _quadCount = 0;
    _indicesVertexZOffsets.clear();
    const size_t cells = _tiles ? _tileCount : 0;
    // -1 marks a cell without a quad, and updateTiles skips such cells.
    _tileToQuadIndex.assign(cells, -1);
    _totalQuads.resize(cells);
    // Without a tileset, a texture or any cells, the layer keeps zero quads and draws nothing.
    if (!_tileSet || !_texture || cells == 0) {
        return;
    }

    const float scale = RenderServices::get()->getContentScaleFactor();
    const Size tileSize(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale);
    const Size texSize = _tileSet->_imageSize;
    const bool wideAvailable = Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint");
    // Without 32-bit index support the quads stop at kShortIndexQuads: 16384 quads use 65536
    // vertices, which is indices 0 to 65535.
    const size_t maxQuads = wideAvailable ? cells : std::min(cells, kShortIndexQuads);
    const int width = static_cast<int>(_layerSize.width);
    const int height = static_cast<int>(_layerSize.height);
    bool cut = false;

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Cells are row-major, so cell (3,2) in a 10-wide layer is 23.
            const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
            if (cell >= cells) {
                continue;
            }
            const uint32_t tile = _tiles[cell];
            const uint32_t gid = tile & kTMXFlippedMask;
            // Cells whose gid lies below the tileset have no picture.
            if (gid == 0 || gid < _tileSet->_firstGid) {
                continue;
            }
            // Past the limit, cells are still scanned but get no quad; the scan only records that
            // the cut happened.
            if (_quadCount >= maxQuads) {
                cut = true;
                continue;
            }
            _tileToQuadIndex[cell] = static_cast<int>(_quadCount);
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            const Vec2 corner = getPositionAt(pos);
            const int z = getVertexZForPos(pos);
            // Counts quads per vertex Z; the loop after the scan turns these counts into start
            // offsets.
            ++_indicesVertexZOffsets[z];

            const bool diagonal = (tile & kTMXTileDiagonalFlag) != 0;
            // A diagonal flag swaps the quad's width and height and, below, changes which corner
            // gets which position. Horizontal and vertical flags swap the x or y ends.
            const float ex = diagonal ? tileSize.height : tileSize.width;
            const float ey = diagonal ? tileSize.width : tileSize.height;
            float x0 = corner.x;
            float x1 = corner.x + ex;
            float y0 = corner.y;
            float y1 = corner.y + ey;
            if (tile & kTMXTileHorizontalFlag) {
                std::swap(x0, x1);
            }
            if (tile & kTMXTileVerticalFlag) {
                std::swap(y0, y1);
            }
            const float vz = static_cast<float>(z);
            V3F_C4B_T2F_Quad& quad = _totalQuads[_quadCount];
            if (diagonal) {
                quad.topLeft.position = Vec3(x1, y1, vz);
                quad.bottomLeft.position = Vec3(x0, y1, vz);
                quad.topRight.position = Vec3(x1, y0, vz);
                quad.bottomRight.position = Vec3(x0, y0, vz);
            } else {
                quad.topLeft.position = Vec3(x0, y0, vz);
                quad.bottomLeft.position = Vec3(x0, y1, vz);
                quad.topRight.position = Vec3(x1, y0, vz);
                quad.bottomRight.position = Vec3(x1, y1, vz);
            }
            // Texture coordinates are the tile rect divided by the tileset image size: rect x 64
            // and width 32 on a 256-wide image give u 0.25 to 0.375.
            const Rect r = _tileSet->getRectForGID(tile);
            const float uL = r.origin.x / texSize.width;
            const float uR = uL + r.size.width / texSize.width;
            const float vT = r.origin.y / texSize.height;
            const float vB = vT + r.size.height / texSize.height;
            // Vertices at y0 take vB, and vertices at y1 take vT.
            quad.topLeft.texCoord = Tex2F(uL, vB);
            quad.bottomLeft.texCoord = Tex2F(uL, vT);
            quad.topRight.texCoord = Tex2F(uR, vB);
            quad.bottomRight.texCoord = Tex2F(uR, vT);
            quad.topLeft.color = quad.bottomLeft.color = quad.topRight.color = quad.bottomRight.color =
                Color4B::WHITE;
            ++_quadCount;
        }
    }
    if (cut) {
        log("TMXLayer: \"%s\" draws its first %zu tiles (16-bit indices)", _layerName.c_str(), maxQuads);
    }

    // Counts become prefix offsets: counts {-1: 3, 0: 5}, iterated in that order, become offsets
    // {-1: 0, 0: 3}. Each Z thus owns a contiguous run of quad slots in the index arrays.
    int offset = 0;
    for (auto& entry : _indicesVertexZOffsets) {
        const int count = entry.second;
        entry.second = offset;
        offset += count;
    }

    // Wide indices are needed only past 16384 quads, which happens only when the 32-bit extension
    // lifted the cap.
    const bool wide = _quadCount > kShortIndexQuads;
    if (wide != _wideIndices && _indexBuffer) {
        // The index type changes: the buffer and the primitives drawing from it are made again.
        // Commands of an earlier visit this frame may still draw them.
        Renderer::releaseAfterCurrentDraw(_indexBuffer);
        _indexBuffer = nullptr;
        for (auto& entry : _primitives) {
            Renderer::releaseAfterCurrentDraw(entry.second);
        }
        _primitives.clear();
    }
    _wideIndices = wide;
    // The index arrays hold six slots per cell, enough for every quad; the array of the unused
    // type is emptied.
    if (_wideIndices) {
        _indices16.clear();
        _indices32.assign(cells * 6, 0);
    } else {
        _indices32.clear();
        _indices16.assign(cells * 6, 0);
    }
    updateVertexBuffer();
}

void TMXLayer::updateVertexBuffer() {
    GL::bindVAO(0);
    // Nothing is uploaded when no cell has a quad.
    if (_quadCount == 0) {
        return;
    }
    if (!_vData) {
        // The buffer and vertex data are made once, sized for four vertices per cell.
        _vertexBuffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), static_cast<int>(4 * _totalQuads.size()));
        _vData = VertexData::create();
        if (!_vertexBuffer || !_vData) {
            // If either creation fails, both pointers are reset, so the next call creates both
            // again.
            _vertexBuffer = nullptr;
            _vData = nullptr;
            return;
        }
        _vertexBuffer->retain();
        _vData->retain();
        // Stream offsets 0, 12 and 16 follow V3F_C4B_T2F: three position floats (12 bytes), four
        // colour bytes, then two texture floats.
        _vData->setStream(_vertexBuffer, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
        _vData->setStream(_vertexBuffer,
                          VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
        _vData->setStream(_vertexBuffer, VertexStreamAttribute(16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2));
    }
    // The upload is clamped to the buffer's vertex count.
    const int vertices = std::min(static_cast<int>(_quadCount * 4), _vertexBuffer->getVertexNumber());
    _vertexBuffer->updateVertices(_totalQuads.data(), vertices, 0);
}

void TMXLayer::updateTiles(const Rect& culledRect) {
    // _indicesVertexZNumber is rebuilt on each call: it serves first as write cursors and ends as
    // visible quad counts per Z.
    _indicesVertexZNumber.clear();
    if (!_tileSet || _quadCount == 0) {
        return;
    }
    const float scale = RenderServices::get()->getContentScaleFactor();
    const Size mapTileSize(_mapTileSize.width / scale, _mapTileSize.height / scale);
    const float tileSizeMax = std::max(_tileSet->_tileSize.width, _tileSet->_tileSize.height) / scale;
    const Mat4 nodeToTile = _tileToNodeTransform.getInversed();

    // The culled rect, in node space, is mapped into tile space through the inverse of the
    // tile-to-node matrix.
    Rect visible = RectApplyTransform(culledRect, nodeToTile);
    // The rect is moved one row and widened to whole cells. A tile-space origin (2.3, 4.6) with
    // size (3.2, 1.1) becomes origin (2, 5) with size (4, 2).
    visible.origin.y += 1;
    visible.size.width = std::ceil(visible.origin.x + visible.size.width) - std::floor(visible.origin.x);
    visible.size.height = std::ceil(visible.origin.y + visible.size.height) - std::floor(visible.origin.y);
    visible.origin.x = std::floor(visible.origin.x);
    visible.origin.y = std::floor(visible.origin.y);

    float overX = 0;
    float overY = 0;
    // Tiles larger than a map cell spill into their neighbours, so the range widens by that many
    // cells. For ortho, 64-point tiles on 32-point cells give ceil(2) - 1 = 1 extra cell on each
    // side.
    if (_layerOrientation == TMXOrientationOrtho) {
        overX = std::max(0.0f, std::ceil(tileSizeMax / mapTileSize.width) - 1);
        overY = std::max(0.0f, std::ceil(tileSizeMax / mapTileSize.height) - 1);
    } else if (_layerOrientation == TMXOrientationIso) {
        // For iso, the overhang rect is mapped into tile space, and its rounded extent gives the
        // extra cells.
        const Rect over(0, 0, std::max(0.0f, tileSizeMax - mapTileSize.width),
                        std::max(0.0f, tileSizeMax - mapTileSize.height));
        const Rect tileRect = RectApplyTransform(over, nodeToTile);
        overX = std::ceil(tileRect.origin.x + tileRect.size.width) - std::floor(tileRect.origin.x);
        overY = std::ceil(tileRect.origin.y + tileRect.size.height) - std::floor(tileRect.origin.y);
    }

    // Each Z's cursor starts at that Z's offset from updateTotalQuads.
    for (const auto& entry : _indicesVertexZOffsets) {
        _indicesVertexZNumber[entry.first] = entry.second;
    }
    int yBegin = 0;
    int yEnd = 0;
    int xBegin = 0;
    int xEnd = 0;
    const int width = static_cast<int>(_layerSize.width);
    // Both ranges must be nonempty; when the y range is empty, && skips the x range.
    const bool any = clampRange(visible.origin.y - overY, visible.origin.y + visible.size.height + overY,
                                static_cast<int>(_layerSize.height), &yBegin, &yEnd) &&
                     clampRange(visible.origin.x - overX, visible.origin.x + visible.size.width + overX, width,
                                &xBegin, &xEnd);
    if (any) {
        for (int y = yBegin; y < yEnd; ++y) {
            for (int x = xBegin; x < xEnd; ++x) {
                const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
                if (cell >= _tileToQuadIndex.size()) {
                    continue;
                }
                const int quad = _tileToQuadIndex[cell];
                if (quad < 0) {
                    continue;
                }
                // The cell's Z is recomputed; a Z missing from the map gets no indices.
                auto number = _indicesVertexZNumber.find(getVertexZForPos(Vec2(static_cast<float>(x),
                                                                              static_cast<float>(y))));
                if (number == _indicesVertexZNumber.end()) {
                    continue;
                }
                // Each visible cell advances its Z's cursor by one quad, and o is that quad's
                // first of six index slots.
                const size_t o = static_cast<size_t>(number->second++) * 6;
                const uint32_t k = static_cast<uint32_t>(quad) * 4;
                // Two triangles over the quad's four vertices share vertices k+1 and k+2; quad 5
                // gives 20, 21, 22, 23, 22, 21.
                const uint32_t pattern[6] = {k, k + 1, k + 2, k + 3, k + 2, k + 1};
                for (int i = 0; i < 6; ++i) {
                    if (_wideIndices) {
                        _indices32[o + i] = pattern[i];
                    } else {
                        // In 16-bit mode quad indices stay below 16384, so k+3 fits in 16 bits.
                        _indices16[o + i] = static_cast<uint16_t>(pattern[i]);
                    }
                }
            }
        }
    }
    // Subtracting each start offset turns the cursors into counts: cursor 7 with offset 3 means 4
    // visible quads. Zs with none are dropped, and find succeeds because every key was copied in
    // above.
    for (const auto& entry : _indicesVertexZOffsets) {
        auto number = _indicesVertexZNumber.find(entry.first);
        number->second -= entry.second;
        if (number->second == 0) {
            _indicesVertexZNumber.erase(number);
        }
    }
}

void TMXLayer::updateIndexBuffer() {
    const size_t count = _wideIndices ? _indices32.size() : _indices16.size();
    if (count == 0) {
        return;
    }
    // Made once at the full six-per-cell size with the current index type; updateTotalQuads drops
    // it when that type changes.
    if (!_indexBuffer) {
        _indexBuffer = IndexBuffer::create(
            _wideIndices ? IndexBuffer::IndexType::INDEX_TYPE_UINT_32 : IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
            static_cast<int>(count));
        if (!_indexBuffer) {
            return;
        }
        _indexBuffer->retain();
    }
    // Only up to the last index a visible quad uses.
    size_t used = 0;
    // Each visible Z's slice ends at (offset + count)*6, and the furthest end bounds the upload.
    // Offsets 0 and 3 with counts 2 and 4 give max(12, 42) = 42.
    for (const auto& entry : _indicesVertexZNumber) {
        used = std::max(used, static_cast<size_t>(_indicesVertexZOffsets[entry.first] + entry.second) * 6);
    }
    // With no visible quads nothing is uploaded, and updatePrimitives then sets every count to
    // zero.
    if (used > 0) {
        const void* data = _wideIndices ? static_cast<const void*>(_indices32.data())
                                        : static_cast<const void*>(_indices16.data());
        _indexBuffer->updateIndices(data, static_cast<int>(std::min(used, count)), 0);
    }
}

void TMXLayer::updatePrimitives() {
    // Primitives need both buffers; if either is missing, the old ranges stay.
    if (!_vData || !_indexBuffer) {
        return;
    }
    for (const auto& entry : _indicesVertexZNumber) {
        const int z = entry.first;
        auto it = _primitives.find(z);
        Primitive* primitive = nullptr;
        if (it == _primitives.end()) {
            // One primitive per vertex Z shares the vertex data and index buffer. It is retained
            // here and released in the destructor or when the index type changes.
            primitive = Primitive::create(_vData, _indexBuffer, GL_TRIANGLES);
            if (!primitive) {
                continue;
            }
            primitive->retain();
            _primitives[z] = primitive;
        } else {
            primitive = it->second;
        }
        // Start and count are in indices, six per quad: offset 3 with 4 visible quads gives start
        // 18 and count 24.
        primitive->setStart(_indicesVertexZOffsets[z] * 6);
        primitive->setCount(entry.second * 6);
    }
    // A vertex Z with nothing on screen draws nothing (not its old range).
    for (auto& entry : _primitives) {
        if (_indicesVertexZNumber.find(entry.first) == _indicesVertexZNumber.end()) {
            entry.second->setCount(0);
        }
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Reset first, so an early return reports no queued commands.
    _queuedCommands = 0;
    updateTotalQuads();
    // Indices are recomputed when the parent passes transform flags or cells changed; otherwise
    // last frame's primitives are drawn again.
    if (flags != 0 || _dirty) {
        const Size& win = RenderServices::get()->getWinSize();
        // The window rect, mapped through the inverse of this node's transform, gives the visible
        // area in node space.
        const Rect culled = RectApplyTransform(Rect(0, 0, win.width, win.height), transform.getInversed());
        updateTiles(culled);
        updateIndexBuffer();
        updatePrimitives();
        _dirty = false;
    }
    if (!renderer || !_texture) {
        return;
    }
    // Commands are kept across frames and grow to one per primitive; they are never shrunk.
    while (_renderCommands.size() < _primitives.size()) {
        _renderCommands.push_back(std::make_unique<PrimitiveCommand>());
    }
    size_t i = 0;
    for (const auto& entry : _primitives) {
        // Empty primitives get no command, so commands fill from index 0 without gaps.
        if (entry.second->getCount() < 1) {
            continue;
        }
        PrimitiveCommand* command = _renderCommands[i++].get();
        command->init(static_cast<float>(entry.first), _texture->getName(), getGLProgramState(),
                      BlendFunc::ALPHA_NON_PREMULTIPLIED, entry.second, transform);
        renderer->addCommand(command);
    }
    _queuedCommands = static_cast<int>(i);
}

int TMXLayer::getPrimitiveStart(int vertexZ) const {
    auto it = _primitives.find(vertexZ);
    // -1 means no primitive was ever made for that Z; one that was made can still report count 0.
    return it == _primitives.end() ? -1 : it->second->getStart();
}

int TMXLayer::getPrimitiveCount(int vertexZ) const {
    auto it = _primitives.find(vertexZ);
    return it == _primitives.end() ? -1 : it->second->getCount();
}

float TMXLayer::getQueuedGlobalZ(int i) const {
    // Any i outside 0 to _queuedCommands - 1 returns 0.
    return i >= 0 && i < _queuedCommands ? _renderCommands[static_cast<size_t>(i)]->getGlobalOrder() : 0.0f;
}

// --- cells --------------------------------------------------------------------------------

bool TMXLayer::cellAt(const Vec2& pos, const char* operation, size_t* index) const {
    return tmx::layerCellAt(_tiles, _tileCount, _layerSize, pos, operation, index);
}

void TMXLayer::setCell(size_t cell, uint32_t value) {
    // Writing the value already there changes nothing and leaves both flags alone.
    if (_tiles[cell] != value) {
        _tiles[cell] = value;
        _quadsDirty = true;
        _dirty = true;
    }
}

int TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags_* flags) {
    if (flags) {
        *flags = static_cast<TMXTileFlags_>(0);
    }
    size_t cell = 0;
    if (!cellAt(pos, "getTileGIDAt", &cell)) {
        return 0;
    }
    uint32_t tile = _tiles[cell];
    // A zeroed cell may belong to a sprite from getTileAt, whose gid and flags live in
    // _spriteContainer.
    if (tile == 0) {
        auto it = _spriteContainer.find(static_cast<int>(cell));
        if (it != _spriteContainer.end()) {
            tile = it->second.second;
        }
    }
    if (flags) {
        *flags = static_cast<TMXTileFlags_>(tile & kTMXFlipedAll);
    }
    // The flag bits are masked off, so the return is the bare gid.
    return static_cast<int>(tile & kTMXFlippedMask);
}

Sprite* TMXLayer::getTileAt(const Vec2& pos) {
    const int gid = getTileGIDAt(pos);
    size_t cell = 0;
    // getTileGIDAt already resolves lifted sprites, and gid 0 means no tile, so no sprite is made.
    if (gid == 0 || !cellAt(pos, "getTileAt", &cell) || !_tileSet || !_texture) {
        return nullptr;
    }
    const int z = static_cast<int>(cell);
    auto it = _spriteContainer.find(z);
    // Each cell has at most one sprite, so repeated calls return the same one.
    if (it != _spriteContainer.end()) {
        return it->second.first;
    }
    Sprite* tile = Sprite::createWithTexture(_texture, tmx::tileRectInPoints(_tileSet, static_cast<uint32_t>(gid)), false);
    if (!tile) {
        return nullptr;
    }
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    tile->setOpacity(getOpacity());
    // The cell index serves as tag, local Z order and container key, so removeChild and setTileGID
    // can find the sprite.
    tile->setTag(z);
    addChild(tile, z, z);
    _spriteContainer[z] = std::make_pair(tile, static_cast<uint32_t>(gid));
    // Zeroing the cell drops its quad at the next rebuild, so the tile is not drawn twice; its gid
    // stays readable through the container.
    setCell(cell, 0);
    return tile;
}

void TMXLayer::setTileGID(int gid, const Vec2& pos) { setTileGID(gid, pos, static_cast<TMXTileFlags_>(0)); }

void TMXLayer::setTileGID(int gid, const Vec2& pos, TMXTileFlags_ flags) {
    size_t cell = 0;
    if (!cellAt(pos, "setTileGID", &cell)) {
        return;
    }
    TMXTileFlags_ currentFlags;
    const int currentGid = getTileGIDAt(pos, &currentFlags);
    // The two masks split the flags from the gid, so stray bits in either argument are dropped.
    const uint32_t flagBits = static_cast<uint32_t>(flags) & kTMXFlipedAll;
    const uint32_t gidBits = static_cast<uint32_t>(gid) & kTMXFlippedMask;
    if (static_cast<uint32_t>(currentGid) == gidBits && static_cast<uint32_t>(currentFlags) == flagBits) {
        return;
    }
    // A gid of 0 removes the tile, sprite included.
    if (gidBits == 0) {
        removeTileAt(pos);
        return;
    }
    const uint32_t value = gidBits | flagBits;
    const int z = static_cast<int>(cell);
    auto it = _spriteContainer.find(z);
    // A tile already lifted into a sprite is updated in place, and its cell stays 0.
    if (currentGid != 0 && it != _spriteContainer.end() && _tileSet) {
        Sprite* sprite = it->second.first;
        const Rect rect = tmx::tileRectInPoints(_tileSet, gidBits);
        sprite->setTextureRect(rect, false, rect.size);
        sprite->setLocalZOrder(z);
        // Only nonzero flags re-place the sprite, passing the combined value.
        if (flagBits != 0) {
            setupTileSprite(sprite, pos, static_cast<int>(value));
        }
        it->second.second = value;
        return;
    }
    // A plain cell just takes the new value, which marks the quads for rebuild.
    setCell(cell, value);
}

void TMXLayer::removeTileAt(const Vec2& pos) {
    size_t cell = 0;
    // Empty cells and positions outside the layer are ignored.
    if (getTileGIDAt(pos) == 0 || !cellAt(pos, "removeTileAt", &cell)) {
        return;
    }
    setCell(cell, 0);
    auto it = _spriteContainer.find(static_cast<int>(cell));
    if (it != _spriteContainer.end()) {
        // The removeChild override below also erases the container entry.
        removeChild(it->second.first, true);
    }
}

void TMXLayer::setupTileSprite(Sprite* sprite, Vec2 pos, int gid) {
    if (!sprite) {
        return;
    }
    // The sprite is placed at the node position and vertex Z its quad would have.
    tmx::placeTileSprite(sprite, getPositionAt(pos), static_cast<float>(getVertexZForPos(pos)), getOpacity(),
                         static_cast<uint32_t>(gid));
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (!child) {
        return;
    }
    // Linear search; only the first matching entry is erased.
    for (auto it = _spriteContainer.begin(); it != _spriteContainer.end(); ++it) {
        if (it->second.first == child) {
            _spriteContainer.erase(it);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup) {
    // The container is cleared first, so no entry points at a removed sprite.
    _spriteContainer.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    // A missing property gives a default-constructed Value.
    return it == _properties.end() ? Value() : it->second;
}

std::string TMXLayer::getDescription() const {
    char text[96];
    // Prints the map tile size in whole units; snprintf cuts the text at 95 characters.
    std::snprintf(text, sizeof(text), "<FastTMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
    return text;
}

} // namespace kiln::experimental
