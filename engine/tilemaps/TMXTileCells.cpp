/*
 * Helpers that a tile layer uses with the parsed records. They provide bounds-checked cell
 * lookups, choose the tileset for a layer's cells, and give callers their own copy of the cells.
 * They also convert layer offsets and vertex Z values for each orientation, and place tile sprites
 * according to the flip flags carried in a cell's gid. Texture loading and the vertex Z properties
 * are read from the same map, layer and tileset records.
 */
#include "tilemaps/TMXTileCells.h"

#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/RenderServices.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXLayerInfo.h"
#include "tilemaps/TMXMapInfo.h"
#include "tilemaps/TMXTilesetInfo.h"

namespace kiln::tmx {

// Row-major index: in a 4 x 3 layer, tile (2, 1) gives 2 + 1 * 4 = 6. The later checks guard
// against float rounding and NaN after the multiply.
bool cellIndex(const Vec2& tile, const Size& layerSize, size_t cellCount, size_t* index) {
    if (!(tile.x >= 0 && tile.y >= 0 && tile.x < layerSize.width && tile.y < layerSize.height)) {
        return false;
    }
    const float cell = tile.x + tile.y * layerSize.width;
    if (!(cell >= 0 && cell < static_cast<float>(cellCount))) {
        return false;
    }
    *index = static_cast<size_t>(cell);
    return *index < cellCount;
}

TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!layerInfo || !mapInfo || !layerInfo->_tiles) {
        return nullptr;
    }
    const size_t cells = layerInfo->cellCount();
    const auto& tilesets = mapInfo->getTilesets();
    // Scans the tilesets from last to first and returns the first one for which any nonzero cell,
    // masked with kTMXFlippedMask, is at or above its firstgid. It returns null when every cell is
    // 0.
    for (ssize_t i = tilesets.size() - 1; i >= 0; --i) {
        TMXTilesetInfo* tileset = tilesets.at(i);
        for (size_t c = 0; c < cells; ++c) {
            const uint32_t gid = layerInfo->_tiles[c] & kTMXFlippedMask;
            if (gid != 0 && gid >= tileset->_firstGid) {
                return tileset;
            }
        }
    }
    return nullptr;
}

uint32_t* copyCells(const TMXLayerInfo* layerInfo, size_t* count) {
    *count = 0;
    const size_t cells = layerInfo ? layerInfo->cellCount() : 0;
    if (!layerInfo || !layerInfo->_tiles || cells == 0) {
        return nullptr;
    }
    // The caller owns the copy and frees it with free; both the result and the count stay empty
    // when there are no cells or the allocation fails.
    auto* copy = static_cast<uint32_t*>(std::malloc(cells * sizeof(uint32_t)));
    if (copy) {
        std::memcpy(copy, layerInfo->_tiles, cells * sizeof(uint32_t));
        *count = cells;
    }
    return copy;
}

Vec2 layerOffset(int orientation, const Vec2& offset, const Size& tile, bool staggered) {
    switch (orientation) {
    case TMXOrientationOrtho:
        // Orthogonal offsets are in tiles, with y negated. For example, (2, 1) on 32 x 32 tiles
        // gives (64, -32).
        return Vec2(offset.x * tile.width, -offset.y * tile.height);
    case TMXOrientationIso:
        return Vec2(tile.width / 2 * (offset.x - offset.y), tile.height / 2 * (-offset.x - offset.y));
    case TMXOrientationStaggered:
        if (staggered) {
            const float dy = offset.y < 0 ? -offset.y : offset.y;
            // Odd rows shift by half a tile width. For example, offset (1, 3) on 64 x 32 tiles
            // gives (32 + 64, -48).
            const bool odd = dy < 2147483648.0f && (static_cast<long>(dy) % 2) == 1;
            return Vec2((odd ? tile.width / 2 : 0) + offset.x * tile.width, offset.y * tile.height * -0.5f);
        }
        return Vec2::ZERO;
    default:
        return Vec2::ZERO;
    }
}

void placeTileSprite(Sprite* sprite, const Vec2& position, float vertexZ, uint8_t opacity, uint32_t gid) {
    sprite->setPosition(position);
    sprite->setPositionZ(vertexZ);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(Vec2::ZERO);

    // A diagonal flag anchors the sprite at its centre, moves it by half the swapped size, and
    // turns it by 90 or 270 degrees, adding an X flip depending on which of the other two flags
    // are set.
    if (gid & kTMXTileDiagonalFlag) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size& size = sprite->getContentSize();
        sprite->setPosition(Vec2(position.x + size.height / 2, position.y + size.width / 2));
        const uint32_t flags = gid & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        if (flags == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flags == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flags == (kTMXTileHorizontalFlag | kTMXTileVerticalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & kTMXTileHorizontalFlag) {
            sprite->setFlippedX(true);
        }
        if (gid & kTMXTileVerticalFlag) {
            sprite->setFlippedY(true);
        }
    }
}

Rect tileRectInPoints(const TMXTilesetInfo* tileset, uint32_t gid) {
    Rect rect = tileset->getRectForGID(gid);
    // The tileset rect is in pixels and is divided by the content scale. At scale 2, (64, 0, 32,
    // 32) becomes (32, 0, 16, 16).
    const float scale = RenderServices::get()->getContentScaleFactor();
    return Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
}

bool loadLayerSources(const TMXTilesetInfo* tileset, const TMXLayerInfo* layerInfo, const TMXMapInfo* mapInfo,
                      Texture2D** texture) {
    *texture = nullptr;
    if (!layerInfo || !mapInfo) {
        log("TMXLayer: a layer needs its layer and map records");
        return false;
    }
    // A layer without a tileset succeeds with no texture.
    if (tileset) {
        *texture = RenderServices::get()->getTextureCache()->addImage(tileset->_sourceImage);
        if (!*texture) {
            log("TMXLayer: the tileset image \"%s\" can't be loaded", tileset->_sourceImage.c_str());
            return false;
        }
    }
    return true;
}

bool layerCellAt(const uint32_t* cells, size_t cellCount, const Size& layerSize, const Vec2& pos,
                 const char* operation, size_t* index) {
    if (!cells) {
        log("TMXLayer::%s: the layer has no cells", operation);
        return false;
    }
    if (!cellIndex(pos, layerSize, cellCount, index)) {
        log("TMXLayer::%s: (%g, %g) lies outside the layer", operation, pos.x, pos.y);
        return false;
    }
    return true;
}

// The value "automatic" asks for per-tile Z, with the alpha threshold taken from cc_alpha_func (or
// 0 when that is absent). Any other value is read as a fixed integer Z.
VertexZProperty readVertexZ(const ValueMap& properties) {
    VertexZProperty result;
    auto vertexZ = properties.find("cc_vertexz");
    if (vertexZ == properties.end()) {
        return result;
    }
    result.present = true;
    if (vertexZ->second.asString() == "automatic") {
        result.automatic = true;
        auto alphaFunc = properties.find("cc_alpha_func");
        result.alphaThreshold = alphaFunc == properties.end() ? 0.0f : alphaFunc->second.asFloat();
    } else {
        result.fixedZ = vertexZ->second.asInt();
    }
    return result;
}

void setAlphaThreshold(GLProgram* program, float threshold) {
    const GLint location = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
    // The program is made current before the uniform is set, since a GL uniform update goes to the
    // program in use.
    program->use();
    program->setUniformLocationWith1f(location, threshold);
}

int automaticVertexZ(int orientation, const Size& layerSize, const Vec2& pos, bool staggered) {
    switch (orientation) {
    case TMXOrientationIso: {
        const int maxVal = static_cast<int>(layerSize.width + layerSize.height);
        // Isometric tiles further back get a lower Z. For example, a 10 x 10 layer at (3, 4) gives
        // -(20 - 7) = -13.
        return static_cast<int>(-(static_cast<float>(maxVal) - (pos.x + pos.y)));
    }
    case TMXOrientationStaggered:
        if (!staggered) {
            return 0;
        }
        return static_cast<int>(-(layerSize.height - pos.y));
    case TMXOrientationOrtho:
        // Rows nearer the top get a lower Z. For example, height 10 at y 4 gives -6.
        return static_cast<int>(-(layerSize.height - pos.y));
    default:
        return 0;
    }
}

} // namespace kiln::tmx
