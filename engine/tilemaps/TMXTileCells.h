#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Geometry.h"
#include "core/Value.h"
#include "core/math/Vec2.h"

namespace kiln {

class GLProgram;
class Sprite;
class Texture2D;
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

// Checks a layer's records and loads its tileset's image into *texture (null
// for a layer no tileset fits); false, with a log line, when a record is
// missing or the image can't be loaded.
bool loadLayerSources(const TMXTilesetInfo* tileset, const TMXLayerInfo* layerInfo, const TMXMapInfo* mapInfo,
                      Texture2D** texture);

// A layer's cell at a tile coordinate; false, with a log line naming the
// operation, when the layer has no cells or the coordinate lies outside.
bool layerCellAt(const uint32_t* cells, size_t cellCount, const Size& layerSize, const Vec2& pos,
                 const char* operation, size_t* index);

// The layer properties "cc_vertexz" ("automatic", or a fixed Z) and
// "cc_alpha_func" (the alpha-test threshold of automatic Z, 0 when absent).
struct VertexZProperty {
    bool present = false;
    bool automatic = false;
    int fixedZ = 0;
    float alphaThreshold = 0.0f;
};
VertexZProperty readVertexZ(const ValueMap& properties);

// Sets the alpha-test program's threshold.
void setAlphaThreshold(GLProgram* program, float threshold);

// A tile's automatic vertex Z: by diagonal on isometric maps, by row on
// orthogonal ones (and staggered ones, for the layers that know them), else 0.
int automaticVertexZ(int orientation, const Size& layerSize, const Vec2& pos, bool staggered);

} // namespace tmx
} // namespace kiln
