/*
 * Builds and edits a tile layer drawn through its sprite batch: init copies the layer record's
 * cells and sets size and position, and setupTiles then appends one atlas quad per drawable cell
 * in cell order. _atlasIndexArray maps each atlas slot to its cell index and stays sorted, so a
 * binary search finds a cell's quad. Edits go through setTileGID and removeTileAt, which insert,
 * rewrite or remove quads and shift the atlas indexes of sprite children to match. One retained
 * sprite is reused to write every quad; a cell only becomes its own child sprite through
 * getTileAt, tagged with its cell index.
 */
#include "tilemaps/TMXLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXLayerInfo.h"
#include "tilemaps/TMXMapInfo.h"
#include "tilemaps/TMXTileCells.h"

namespace kiln {

// The layer comes from a nothrow new, with initWithTilesetInfo passed to createAutoreleased as the
// setup step.
TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createAutoreleased(new (std::nothrow) TMXLayer(), [&](TMXLayer* layer) {
        return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo);
    });
}

TMXLayer::TMXLayer() = default;

// The cell array comes from malloc-style allocation (copyCells or setTiles), so it is released
// with free rather than delete.
TMXLayer::~TMXLayer() {
    KILN_SAFE_RELEASE(_tileSet);
    KILN_SAFE_RELEASE(_reusedTile);
    std::free(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    Texture2D* texture = nullptr;
    if (!tmx::loadLayerSources(tilesetInfo, layerInfo, mapInfo, &texture)) {
        return false;
    }
    const Size& size = layerInfo->_layerSize;
    const float totalTiles = size.width * size.height;
    // Atlas capacity is a guess of about a third of the cells; a 10 x 10 layer asks for 100 * 0.35
    // + 1 = 36 quads.
    const ssize_t capacity = static_cast<ssize_t>(totalTiles * 0.35f + 1);

    if (!texture) {
        // No cell fits a tileset: an empty layer that draws nothing.
        texture = new (std::nothrow) Texture2D();
        if (!texture) {
            return false;
        }
        texture->autorelease();
    }
    if (!SpriteBatchNode::initWithTexture(texture, capacity)) {
        return false;
    }

    _layerName = layerInfo->_name;
    _layerSize = size;
    // Any earlier array is freed first, so calling init again does not leak cells.
    std::free(_tiles);
    // A copy: the record keeps its own cells, so no array has two owners.
    _tiles = tmx::copyCells(layerInfo, &_tileCount);
    _opacity = layerInfo->_opacity;
    _properties = layerInfo->getProperties();
    _contentScaleFactor = RenderServices::get()->getContentScaleFactor();

    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const Vec2 offset = tmx::layerOffset(_layerOrientation, layerInfo->_offset, _mapTileSize, true);
    // The offset is in pixels, as is the content size below; both are divided by the content scale
    // factor, so a 10 x 10 layer of 32 x 32 tiles at factor 2 is 160 x 160 points.
    setPosition(Vec2(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor));
    _atlasIndexArray.clear();
    _atlasIndexArray.reserve(static_cast<size_t>(totalTiles));
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    // Vertex Z starts fixed at 0; setupTiles may change it through the layer properties.
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    // Retain comes before release, so passing the current tileset again does not free it.
    KILN_SAFE_RETAIN(info);
    KILN_SAFE_RELEASE(_tileSet);
    _tileSet = info;
}

void TMXLayer::setTiles(uint32_t* tiles) {
    const float cells = _layerSize.width * _layerSize.height;
    // Sizes below one cell give a count of 0; the negated test also catches NaN.
    setTiles(tiles, cells >= 1 ? static_cast<size_t>(cells) : 0);
}

void TMXLayer::setTiles(uint32_t* tiles, size_t count) {
    // Passing the array the layer already holds keeps it instead of freeing it.
    if (tiles != _tiles) {
        std::free(_tiles);
    }
    _tiles = tiles;
    // A null array always has a count of 0, which makes cellAt refuse every coordinate.
    _tileCount = tiles ? count : 0;
}

void TMXLayer::releaseMap() {
    std::free(_tiles);
    _tiles = nullptr;
    _tileCount = 0;
    _atlasIndexArray.clear();
    // With the slot map cleared, atlasIndexForCell finds no quad for any cell.
    _atlasIndexArray.shrink_to_fit();
}

void TMXLayer::setupTiles() {
    // Without a tileset, an atlas or cells it returns quietly and appends nothing.
    if (!_tileSet || !_textureAtlas || !_tiles) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    _tileSet->_imageSize = texture->getContentSizeInPixels();
    // The tileset's image size is taken from the texture in pixels before any tile rect is
    // computed from it.
    texture->setAliasTexParameters();
    parseInternalProperties();

    const int width = static_cast<int>(_layerSize.width);
    const int height = static_cast<int>(_layerSize.height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Row-major order: cell = x + y * width, so in a layer 10 wide, (3, 2) is cell 23.
            // Walking cells in this order lets appendTileForGID push onto _atlasIndexArray and
            // keep it sorted.
            const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
            // Cells past _tileCount are skipped when the array is shorter than width x height.
            if (cell < _tileCount && _tiles[cell] != 0) {
                appendTileForGID(_tiles[cell], Vec2(static_cast<float>(x), static_cast<float>(y)));
            }
        }
    }
}

void TMXLayer::parseInternalProperties() {
    const tmx::VertexZProperty vertexZ = tmx::readVertexZ(_properties);
    // Automatic vertex Z switches to the alpha-test shader and passes it the threshold; otherwise
    // a present fixed value replaces the 0 set in init.
    if (vertexZ.automatic) {
        _useAutomaticVertexZ = true;
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
        if (GLProgram* program = getGLProgram()) {
            tmx::setAlphaThreshold(program, vertexZ.alphaThreshold);
        }
    } else if (vertexZ.present) {
        _vertexZvalue = vertexZ.fixedZ;
    }
}

// --- placement -----------------------------------------------------------------------

Vec2 TMXLayer::getPositionAt(const Vec2& pos) {
    Vec2 ret;
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float width = _layerSize.width;
    const float height = _layerSize.height;
    // The range test comes before the cast, since converting a float outside int's range is
    // undefined.
    auto oddInt = [](float v) { return v > -2147483648.0f && v < 2147483648.0f && static_cast<int>(v) % 2 == 1; };
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        // Rows count downward from the top: with 32 x 32 tiles and height 10, (2, 3) lands at (64,
        // 32 * (10 - 3 - 1)) = (64, 192) pixels.
        ret = Vec2(pos.x * tw, th * (height - pos.y - 1));
        break;
    case TMXOrientationHex:
        // Columns advance by three quarters of a tile, and odd columns drop half a tile.
        ret = Vec2(pos.x * tw * 3 * 0.25f, (oddInt(pos.x) ? -th / 2 : 0) + th * (height - pos.y - 1));
        break;
    case TMXOrientationIso:
        // With 64 x 32 tiles in a 10 x 10 map, (0, 0) lands at (32 * 9, 16 * 18) = (288, 288)
        // pixels.
        ret = Vec2(tw / 2 * (width + pos.x - pos.y - 1), th / 2 * (height * 2 - pos.x - pos.y - 2));
        break;
    case TMXOrientationStaggered:
        // Odd rows shift right by half a tile, and rows advance by half a tile height.
        ret = Vec2((oddInt(pos.y) ? tw / 2 : 0) + pos.x * tw, th * (height - pos.y - 1) * 0.5f);
        break;
    // An unknown orientation places every tile at the origin.
    default:
        break;
    }
    // Pixel results are converted to points, as in init.
    return Vec2(ret.x / _contentScaleFactor, ret.y / _contentScaleFactor);
}

int TMXLayer::getVertexZForPos(const Vec2& pos) const {
    return _useAutomaticVertexZ ? tmx::automaticVertexZ(_layerOrientation, _layerSize, pos, true) : _vertexZvalue;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
    tmx::placeTileSprite(sprite, getPositionAt(pos), static_cast<float>(getVertexZForPos(pos)), _opacity, gid);
}

Sprite* TMXLayer::reusedTileWithRect(const Rect& rect) {
    // The one shared sprite is retained on first use and released in the destructor; later calls
    // only change its rect.
    if (_reusedTile) {
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    } else {
        _reusedTile = Sprite::createWithTexture(getTexture(), rect, false);
        if (!_reusedTile) {
            return nullptr;
        }
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
    }
    return _reusedTile;
}

// --- cells -----------------------------------------------------------------------------

bool TMXLayer::cellAt(const Vec2& pos, const char* operation, size_t* index) const {
    // The index comes back as the row-major cell, checked against _tileCount.
    return tmx::layerCellAt(_tiles, _tileCount, _layerSize, pos, operation, index);
}

bool TMXLayer::drawsGid(uint32_t gid) const {
    // Flip flags are masked off before comparing, so a flipped tile counts the same as an
    // unflipped one.
    gid &= kTMXFlippedMask;
    return gid != 0 && _tileSet && static_cast<int>(gid) >= static_cast<int>(_tileSet->_firstGid);
}

ssize_t TMXLayer::atlasIndexForCell(size_t cell) const {
    const int key = static_cast<int>(cell);
    // Lower bound on the sorted slot map: for [0, 3, 7], cell 3 gives slot 1, while cell 4 stops
    // at 7 and gives -1.
    auto it = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), key);
    if (it == _atlasIndexArray.end() || *it != key) {
        return -1;
    }
    return it - _atlasIndexArray.begin();
}

Sprite* TMXLayer::reusedTileForGID(uint32_t gid, const Vec2& pos) {
    if (!drawsGid(gid)) {
        return nullptr;
    }
    Sprite* tile = reusedTileWithRect(tmx::tileRectInPoints(_tileSet, gid));
    if (tile) {
        setupTileSprite(tile, pos, gid);
    }
    return tile;
}

Sprite* TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos) {
    Sprite* tile = reusedTileForGID(gid, pos);
    if (!tile) {
        return nullptr;
    }
    // The quad goes at the end of the atlas, so callers must add cells in increasing order to keep
    // the slot map sorted.
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    const ssize_t indexForZ = static_cast<ssize_t>(_atlasIndexArray.size());
    insertQuadFromSprite(tile, indexForZ);
    // A slot other than the one asked for means the quad was not added, so no slot entry is
    // recorded.
    if (tile->getAtlasIndex() != indexForZ) {
        return nullptr;  // the atlas could not grow (logged)
    }
    _atlasIndexArray.push_back(z);
    return tile;
}

Sprite* TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos) {
    Sprite* tile = reusedTileForGID(gid, pos);
    if (!tile) {
        return nullptr;
    }
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    // Upper bound gives the first slot whose cell lies after z; with cells [0, 3, 7], cell 5 goes
    // into slot 2.
    const ssize_t atlasIndex =
        std::upper_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z) - _atlasIndexArray.begin();
    insertQuadFromSprite(tile, atlasIndex);
    if (tile->getAtlasIndex() != atlasIndex) {
        return nullptr;
    }
    _atlasIndexArray.insert(_atlasIndexArray.begin() + atlasIndex, z);
    // Every child at or after the new slot moves up by one, so its atlas index still names its own
    // quad.
    for (Node* child : _children) {
        auto* sprite = static_cast<Sprite*>(child);
        if (sprite->getAtlasIndex() >= atlasIndex) {
            sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
        }
    }
    _tiles[z] = gid;
    return tile;
}

Sprite* TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos) {
    // Only a cell that already has a quad is rewritten; atlasIndexForCell returns -1 for the rest,
    // and then nothing changes.
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    const ssize_t atlasIndex = atlasIndexForCell(static_cast<size_t>(z));
    Sprite* tile = atlasIndex < 0 ? nullptr : reusedTileForGID(gid, pos);
    if (!tile) {
        return nullptr;
    }
    // The shared sprite is pointed at the cell's existing slot and marked dirty, so its update
    // writes that quad rather than adding one.
    tile->setAtlasIndex(atlasIndex);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[z] = gid;
    return tile;
}

Sprite* TMXLayer::getTileAt(const Vec2& pos) {
    size_t z = 0;
    if (!cellAt(pos, "getTileAt", &z)) {
        return nullptr;
    }
    const uint32_t gid = _tiles[z] & kTMXFlippedMask;
    if (!drawsGid(gid)) {
        return nullptr;
    }
    const int tag = static_cast<int>(z);
    // The child tag is the cell index, so a repeated call returns the same sprite.
    if (Node* child = getChildByTag(tag)) {
        return static_cast<Sprite*>(child);
    }
    const ssize_t index = atlasIndexForCell(z);
    if (index < 0) {
        return nullptr;
    }
    Sprite* tile = Sprite::createWithTexture(getTexture(), tmx::tileRectInPoints(_tileSet, gid), false);
    if (!tile) {
        return nullptr;
    }
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    // The new sprite is bound to the quad already in the atlas at that slot; no second quad is
    // added.
    addSpriteWithoutQuad(tile, static_cast<int>(index), tag);
    return tile;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags_* flags) {
    size_t z = 0;
    // Flags are cleared first, so a refused coordinate reports no flags along with gid 0.
    if (flags) {
        *flags = static_cast<TMXTileFlags_>(0);
    }
    if (!cellAt(pos, "getTileGIDAt", &z)) {
        return 0;
    }
    const uint32_t tile = _tiles[z];
    if (flags) {
        *flags = static_cast<TMXTileFlags_>(tile & kTMXFlipedAll);
    }
    return tile & kTMXFlippedMask;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos) { setTileGID(gid, pos, static_cast<TMXTileFlags_>(0)); }

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags_ flags) {
    size_t z = 0;
    if (!cellAt(pos, "setTileGID", &z)) {
        return;
    }
    if (!_tileSet) {
        log("TMXLayer::setTileGID: the layer has no tileset");
        return;
    }
    const uint32_t current = _tiles[z];
    const uint32_t flagBits = static_cast<uint32_t>(flags) & kTMXFlipedAll;
    // The same gid with the same flags changes nothing.
    if ((current & kTMXFlippedMask) == gid && (current & kTMXFlipedAll) == flagBits) {
        return;
    }
    // Gid 0 means empty, so it becomes a removal.
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    const uint32_t value = gid | flagBits;
    // drawsGid masks off the flag bits, so this tests only gid against the tileset's first gid.
    if (!drawsGid(value)) {
        log("TMXLayer::setTileGID: gid %u lies below the tileset's first gid %u", gid, _tileSet->_firstGid);
        return;
    }
    if (!drawsGid(current)) {
        // An empty cell (or one whose gid no tileset draws) gets a new quad.
        insertTileForGID(value, pos);
        return;
    }
    // A cell shown as a child sprite is retextured through that sprite; other cells get their quad
    // rewritten in place.
    if (auto* sprite = static_cast<Sprite*>(getChildByTag(static_cast<int>(z)))) {
        const Rect rect = tmx::tileRectInPoints(_tileSet, gid);
        sprite->setTextureRect(rect, false, rect.size);
        // Flip flags are reapplied only when some are set.
        if (flagBits != 0) {
            setupTileSprite(sprite, pos, value);
        }
        _tiles[z] = value;
    } else {
        updateTileForGID(value, pos);
    }
}

void TMXLayer::removeTileAt(const Vec2& pos) {
    size_t z = 0;
    if (!cellAt(pos, "removeTileAt", &z)) {
        return;
    }
    const uint32_t gid = _tiles[z] & kTMXFlippedMask;
    if (gid == 0) {
        return;
    }
    // The cell is cleared before any atlas work, so it reads as empty even when no quad existed.
    _tiles[z] = 0;
    const ssize_t atlasIndex = atlasIndexForCell(z);
    if (atlasIndex < 0) {
        return;  // a gid no tileset draws had no quad
    }
    _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
    if (Node* sprite = getChildByTag(static_cast<int>(z))) {
        // The base removal is called directly because this class's removeChild would erase the
        // slot entry a second time.
        SpriteBatchNode::removeChild(sprite, true);
        return;
    }
    if (_textureAtlas && atlasIndex < _textureAtlas->getTotalQuads()) {
        _textureAtlas->removeQuadAtIndex(atlasIndex);
    }
    // Without a sprite, the quad is removed here and every later child moves down one slot.
    for (Node* child : _children) {
        auto* sprite = static_cast<Sprite*>(child);
        if (sprite->getAtlasIndex() >= atlasIndex) {
            sprite->setAtlasIndex(sprite->getAtlasIndex() - 1);
        }
    }
}

void TMXLayer::addChild(Node*, int, int) { log("TMXLayer::addChild: tiles can't be added as children"); }

void TMXLayer::addChild(Node*, int, const std::string&) { log("TMXLayer::addChild: tiles can't be added as children"); }

void TMXLayer::removeChild(Node* node, bool cleanup) {
    // Null nodes and nodes with another parent are ignored.
    if (!node || node->getParent() != this) {
        return;
    }
    auto* sprite = dynamic_cast<Sprite*>(node);
    const ssize_t atlasIndex = sprite ? sprite->getAtlasIndex() : -1;
    // A sprite with a valid slot also empties its cell and loses its slot entry, so the cell data
    // and the slot map keep matching the atlas.
    if (atlasIndex >= 0 && atlasIndex < static_cast<ssize_t>(_atlasIndexArray.size())) {
        const size_t z = static_cast<size_t>(_atlasIndexArray[static_cast<size_t>(atlasIndex)]);
        if (_tiles && z < _tileCount) {
            _tiles[z] = 0;
        }
        _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
    }
    SpriteBatchNode::removeChild(node, cleanup);
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    // A missing property gives an empty Value.
    return it == _properties.end() ? Value() : it->second;
}

std::string TMXLayer::getDescription() const {
    char text[96];
    // Text beyond 95 characters is cut off by snprintf.
    std::snprintf(text, sizeof(text), "<TMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
    return text;
}

} // namespace kiln
