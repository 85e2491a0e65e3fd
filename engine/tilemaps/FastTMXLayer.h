#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "core/Types.h"
#include "core/Value.h"
#include "core/math/Mat4.h"
#include "scene/Node.h"
#include "tilemaps/TMXTilesetInfo.h"

namespace kiln {

class IndexBuffer;
class Primitive;
class PrimitiveCommand;
class Sprite;
class Texture2D;
class TMXLayerInfo;
class TMXMapInfo;
class VertexBuffer;
class VertexData;

namespace experimental {

// A tile layer drawn from its own buffers: one quad per non-empty cell in a
// vertex buffer rebuilt only when cells change, and per frame the indices of
// the cells on screen, drawn as one primitive per vertex Z value.
class TMXLayer : public Node {
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    Sprite* getTileAt(const Vec2& tileCoordinate);
    int getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags_* flags = nullptr);
    void setTileGID(int gid, const Vec2& tileCoordinate);
    void setTileGID(int gid, const Vec2& tileCoordinate, TMXTileFlags_ flags);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;
    void setupTileSprite(Sprite* sprite, Vec2 pos, int gid);

    // --- accessors ---
    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& name) { _layerName = name; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    const uint32_t* getTiles() const { return _tiles; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // --- Node overrides ---
    std::string getDescription() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    // Also forgets the cells shown by sprites.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // Introspection for tests: commands queued by the last draw, and the
    // quad and index counts of the primitive of a vertex Z (-1 when none).
    int getQueuedCommandCount() const { return _queuedCommands; }
    int getPrimitiveStart(int vertexZ) const;
    int getPrimitiveCount(int vertexZ) const;
    float getQueuedGlobalZ(int i) const;
    size_t getQuadCount() const { return _quadCount; }
    const V3F_C4B_T2F_Quad* getQuads() const { return _totalQuads.data(); }
    bool usesWideIndices() const { return _wideIndices; }

protected:
    void updateTotalQuads();
    void updateTiles(const Rect& culledRect);
    void updateVertexBuffer();
    void updateIndexBuffer();
    void updatePrimitives();
    void parseInternalProperties();
    int getVertexZForPos(const Vec2& pos) const;
    bool cellAt(const Vec2& pos, const char* operation, size_t* index) const;
    void setCell(size_t cell, uint32_t value);

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    size_t _tileCount = 0;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;
    Texture2D* _texture = nullptr;
    // Cells shown by sprites: cell index -> (sprite, cell value).
    std::map<int, std::pair<Sprite*, uint32_t>> _spriteContainer;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Mat4 _tileToNodeTransform;
    bool _quadsDirty = true;
    std::vector<int> _tileToQuadIndex;
    std::vector<V3F_C4B_T2F_Quad> _totalQuads;
    size_t _quadCount = 0;
    // 16-bit indices while the quads fit them, 32-bit past 16,384 quads
    // when the driver takes them.
    bool _wideIndices = false;
    std::vector<uint16_t> _indices16;
    std::vector<uint32_t> _indices32;
    std::map<int, int> _indicesVertexZOffsets;
    std::unordered_map<int, int> _indicesVertexZNumber;
    std::vector<std::unique_ptr<PrimitiveCommand>> _renderCommands;
    int _queuedCommands = 0;
    bool _dirty = true;
    VertexBuffer* _vertexBuffer = nullptr;
    VertexData* _vData = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    std::map<int, Primitive*> _primitives;
};

} // namespace experimental
} // namespace kiln
