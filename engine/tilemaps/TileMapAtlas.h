#pragma once

#include <string>

#include "core/Types.h"
#include "core/Value.h"
#include "scene/AtlasNode.h"

namespace kiln {

struct sImageTGA;

// A map kept as a small 24-bit TGA image: each pixel is a cell whose red
// value picks a tile of the sheet (0 is empty). One atlas quad per non-empty
// cell, ordered column by column.
class TileMapAtlas : public AtlasNode {
public:
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas();
    ~TileMapAtlas() override;

    // False (logged) when the map is not a readable 24-bit TGA or the sheet
    // can't be used.
    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);
    // The cell's three bytes; black (logged) outside the map.
    Color3B getTileAt(const Vec2& position) const;
    // Changes a non-empty cell; empty cells and positions outside stay as they are.
    void setTile(const Color3B& tile, const Vec2& position);
    void releaseMap();
    void updateAtlasValues() override;

    int getItemsToRender() const { return _itemsToRender; }
    const ValueMap& getPositionToAtlasIndex() const { return _posToAtlasIndex; }

protected:
    void updateAtlasValueAt(const Vec2& pos, const Color3B& value, int index);
    // The first byte of the cell's pixel; null (logged) outside the map.
    unsigned char* cellAt(const Vec2& position, const char* operation) const;

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    sImageTGA* _TGAInfo = nullptr;
};

} // namespace kiln
