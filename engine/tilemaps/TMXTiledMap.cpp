/*
 * Formats the map's tag and child-layer count into a fixed 96-byte buffer, truncating longer text.
 */
#include "tilemaps/TMXTiledMap.h"

#include <cstdio>

namespace kiln {

std::string TMXTiledMap::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<TMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
    return text;
}

} // namespace kiln
