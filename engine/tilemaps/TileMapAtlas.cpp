/*
 * Draws a tile map stored as a 24-bit TGA image through one atlas quad per non-empty cell.
 * initWithTileFile loads and keeps the image, counts the cells whose first byte is nonzero to size
 * the atlas, then updateAtlasValues walks the image column by column. Each walk writes one quad
 * per non-empty cell and records the cell's "x,y" key with its quad index. setTile edits a pixel
 * in place and rewrites the quad found under that key, so both methods must build keys the same
 * way. The image is owned here and freed by releaseMap or the destructor; after release, getTileAt
 * and setTile only log.
 */
#include "tilemaps/TileMapAtlas.h"

#include <new>
#include <string>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/TgaLoader.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace kiln {

namespace {

// Builds the string key of a cell from its whole coordinates, e.g. (3, 12) gives "3,12".
std::string keyOf(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                   int tileHeight) {
    return createAutoreleased(new (std::nothrow) TileMapAtlas(), [&](TileMapAtlas* atlas) {
        return atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight);
    });
}

TileMapAtlas::TileMapAtlas() = default;

TileMapAtlas::~TileMapAtlas() { releaseMap(); }

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight) {
    // A second init first frees the earlier image and forgets its quad indices, so old positions
    // can't point into the new atlas.
    releaseMap();
    _posToAtlasIndex.clear();
    sImageTGA* map = tgaLoad(FileUtils::getInstance()->fullPathForFilename(mapFile).c_str());
    // On this failure _TGAInfo stays null, so later getTileAt or setTile calls log the map as
    // released.
    if (!map || map->status != TGA_OK || map->pixelDepth != 24 || map->width <= 0 || map->height <= 0 ||
        !map->imageData) {
        log("TileMapAtlas: \"%s\" is not a readable 24-bit TGA map", mapFile.c_str());
        tgaDestroy(map);
        return false;
    }
    _TGAInfo = map;
    // Counts the pixels whose first byte is nonzero; that count becomes the atlas capacity, e.g. a
    // 4x2 map with three such pixels gets 3 quads.
    const int pixels = map->width * map->height;
    _itemsToRender = 0;
    for (int i = 0; i < pixels; ++i) {
        _itemsToRender += map->imageData[i * 3] != 0;
    }
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender)) {
        return false;
    }
    // Checked after the base init because updateAtlasValueAt divides the first byte by
    // _itemsPerRow.
    if (_itemsPerRow <= 0) {
        log("TileMapAtlas: the sheet \"%s\" is narrower than one %d-point item", tile.c_str(), tileWidth);
        return false;
    }
    updateAtlasValues();
    // The node covers the whole grid in points, e.g. a 10x8 map of 16x16 items gives 160x128.
    setContentSize(Size(static_cast<float>(map->width * _itemWidth), static_cast<float>(map->height * _itemHeight)));
    return true;
}

void TileMapAtlas::releaseMap() {
    tgaDestroy(_TGAInfo);
    // Nulling the pointer makes cellAt and updateAtlasValues treat the map as released.
    _TGAInfo = nullptr;
}

unsigned char* TileMapAtlas::cellAt(const Vec2& position, const char* operation) const {
    if (!_TGAInfo) {
        log("TileMapAtlas::%s: the map was released", operation);
        return nullptr;
    }
    // Written as a negated test so a NaN coordinate is rejected as well.
    if (!(position.x >= 0 && position.y >= 0 && position.x < _TGAInfo->width && position.y < _TGAInfo->height)) {
        log("TileMapAtlas::%s: (%g, %g) lies outside the map", operation, position.x, position.y);
        return nullptr;
    }
    // Row-major pixel index with 3 bytes per pixel, e.g. (3, 2) on a 10-wide map is pixel 23,
    // bytes 69 to 71.
    const size_t index = static_cast<size_t>(position.x + position.y * _TGAInfo->width);
    if (index >= static_cast<size_t>(_TGAInfo->width * _TGAInfo->height)) {
        return nullptr;
    }
    return _TGAInfo->imageData + index * 3;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
    const unsigned char* cell = cellAt(position, "getTileAt");
    return cell ? Color3B(cell[0], cell[1], cell[2]) : Color3B(0, 0, 0);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
    unsigned char* cell = cellAt(position, "setTile");
    // Only cells that already own a quad can change; empty cells have none.
    if (!cell || cell[0] == 0) {
        return;
    }
    cell[0] = tile.r;
    cell[1] = tile.g;
    cell[2] = tile.b;
    const int x = static_cast<int>(position.x);
    const int y = static_cast<int>(position.y);
    // Uses the quad index that updateAtlasValues recorded for this cell; when none is recorded the
    // write goes to quad 0.
    auto it = _posToAtlasIndex.find(keyOf(x, y));
    updateAtlasValueAt(position, tile, it == _posToAtlasIndex.end() ? 0 : it->second.asInt());
}

void TileMapAtlas::updateAtlasValueAt(const Vec2& pos, const Color3B& value, int index) {
    // Does nothing when there is no atlas or the index falls outside its capacity.
    if (!_textureAtlas || _itemsPerRow <= 0 || index < 0 || index >= _textureAtlas->getCapacity()) {
        return;
    }
    // The first byte selects a sheet item in row-major order, e.g. 7 on a sheet with 4 items per
    // row is row 1, column 3.
    const int row = value.r / _itemsPerRow;
    const int col = value.r % _itemsPerRow;
    // Texture coordinates come from item size in pixels (points times content scale) over the
    // texture's pixel size, e.g. a 16-point item at scale 2 on a 128-pixel texture, column 3: left
    // 0.75, right 1.0.
    const float scale = RenderServices::get()->getContentScaleFactor();
    const float itemW = _itemWidth * scale;
    const float itemH = _itemHeight * scale;
    Texture2D* texture = _textureAtlas->getTexture();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float left = col * itemW / textureWide;
    const float right = left + itemW / textureWide;
    const float top = row * itemH / textureHigh;
    const float bottom = top + itemH / textureHigh;

    // Vertex positions are in points with y growing upward, so map row 0 sits at the bottom of the
    // node.
    const float x = static_cast<float>(static_cast<int>(pos.x) * _itemWidth);
    const float y = static_cast<float>(static_cast<int>(pos.y) * _itemHeight);
    const float w = static_cast<float>(_itemWidth);
    const float h = static_cast<float>(_itemHeight);
    const Color4B colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[index];
    quad.topLeft = {Vec3(x, y + h, 0), colour, Tex2F(left, top)};
    quad.bottomLeft = {Vec3(x, y, 0), colour, Tex2F(left, bottom)};
    quad.topRight = {Vec3(x + w, y + h, 0), colour, Tex2F(right, top)};
    quad.bottomRight = {Vec3(x + w, y, 0), colour, Tex2F(right, bottom)};
    _textureAtlas->setDirty(true);
    // Raises the drawn quad count to cover this index, e.g. 5 drawn quads and index 7 adds 3.
    if (index + 1 > _textureAtlas->getTotalQuads()) {
        _textureAtlas->increaseTotalQuadsWith(index + 1 - _textureAtlas->getTotalQuads());
    }
}

// Walks x in the outer loop, so quad indices run column by column.
void TileMapAtlas::updateAtlasValues() {
    if (!_TGAInfo) {
        return;
    }
    int total = 0;
    for (int x = 0; x < _TGAInfo->width; ++x) {
        for (int y = 0; y < _TGAInfo->height; ++y) {
            // Stops once every quad counted at init is assigned, so capacity is never exceeded.
            if (total >= _itemsToRender) {
                return;
            }
            const unsigned char* cell = _TGAInfo->imageData + (x + y * _TGAInfo->width) * 3;
            if (cell[0] != 0) {
                updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)),
                                   Color3B(cell[0], cell[1], cell[2]), total);
                _posToAtlasIndex[keyOf(x, y)] = Value(total);
                ++total;
            }
        }
    }
}

} // namespace kiln
