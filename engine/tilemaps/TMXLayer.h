#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Value.h"
#include "scene/SpriteBatchNode.h"
#include "tilemaps/TMXTilesetInfo.h"

namespace kiln {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;

// A tile layer drawn as a sprite batch: one atlas quad per non-empty cell, in
// cell order. A cell becomes a sprite child only when asked for (getTileAt).
// Coordinates outside the layer are refused with a log line.
class TMXLayer : public SpriteBatchNode {
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags_* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags_ flags);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;
    // Frees the cells; afterwards only drawing the existing quads is meaningful.
    void releaseMap();

    // --- accessors ---
    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& name) { _layerName = name; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    uint32_t* getTiles() const { return _tiles; }
    // Takes a malloc'd array of layer width x height cells (the layer frees it).
    void setTiles(uint32_t* tiles);
    void setTiles(uint32_t* tiles, size_t count);
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    int getVertexZValue() const { return _vertexZvalue; }
    bool usesAutomaticVertexZ() const { return _useAutomaticVertexZ; }
    const std::vector<int>& getAtlasIndexArray() const { return _atlasIndexArray; }

    // --- Node overrides ---
    std::string getDescription() const override;
    using SpriteBatchNode::addChild;
    // Tiles are not added as children.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;

protected:
    void parseInternalProperties();
    int getVertexZForPos(const Vec2& pos) const;
    Sprite* appendTileForGID(uint32_t gid, const Vec2& pos);
    Sprite* insertTileForGID(uint32_t gid, const Vec2& pos);
    Sprite* updateTileForGID(uint32_t gid, const Vec2& pos);
    Sprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    // The reused tile sprite set up to show gid at pos; null when the gid
    // draws nothing here or no sprite can be made.
    Sprite* reusedTileForGID(uint32_t gid, const Vec2& pos);
    // The cell of a coordinate; false (logged) outside the layer or without cells.
    bool cellAt(const Vec2& pos, const char* operation, size_t* index) const;
    // True when the gid has a quad: non-zero and not below the tileset's first gid.
    bool drawsGid(uint32_t gid) const;
    // The atlas position of a cell's quad, or -1.
    ssize_t atlasIndexForCell(size_t cell) const;

    std::string _layerName;
    uint8_t _opacity = 0;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    std::vector<int> _atlasIndexArray;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    size_t _tileCount = 0;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;
};

} // namespace kiln
