#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Geometry.h"
#include "core/math/Vec2.h"

namespace kiln {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// Helpers the two kinds of tile layer share.
namespace tmx {

// The cell index of a tile coordinate (x + y x width), or false when the
// coordinate lies outside the layer or its cell array.
bool cellIndex(const Vec2& tile, const Size& layerSize, size_t cellCount, size_t* index);

// The tileset a layer draws from: the last one whose first gid is not above
// some gid of the layer; null when no cell fits one.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

// A copy of the layer info's cells (width x height values, malloc'd); null
// for a layer without cells.
uint32_t* copyCells(const TMXLayerInfo* layerInfo, size_t* count);

// The pixel offset of a layer offset given in tiles; the staggered rule only
// for the layers that know it.
Vec2 layerOffset(int orientation, const Vec2& offset, const Size& mapTileSize, bool staggered);

// Places a tile sprite on its cell: position, vertex Z, anchor, opacity,
// and the rotation or flips its flag bits ask for.
void placeTileSprite(Sprite* sprite, const Vec2& position, float vertexZ, uint8_t opacity, uint32_t gid);

// The rectangle of a gid in points.
Rect tileRectInPoints(const TMXTilesetInfo* tileset, uint32_t gid);

} // namespace tmx
} // namespace kiln
