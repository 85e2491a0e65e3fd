/*
 * Builds the debug description of the buffer-drawn tile map, with its tag and its count of child
 * nodes as layers.
 */
#include "tilemaps/FastTMXTiledMap.h"

#include <cstdio>

namespace kiln::experimental {

std::string TMXTiledMap::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<FastTMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
    return text;
}

} // namespace kiln::experimental
