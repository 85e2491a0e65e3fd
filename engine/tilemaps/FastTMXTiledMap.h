#pragma once

#include <string>

#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/TiledMapNode.h"

namespace kiln {
namespace experimental {

// A TMX map whose visible layers are layers drawn from their own buffers (experimental::TMXLayer).
class TMXTiledMap : public TiledMapNode<TMXTiledMap, TMXLayer> {
public:
    // "<FastTMXTiledMap | Tag = %d, Layers = %d" (no closing bracket).
    std::string getDescription() const override;

protected:
    TMXTiledMap() = default;
    ~TMXTiledMap() override = default;
    friend class TiledMapNode<TMXTiledMap, TMXLayer>;
};
} // namespace experimental

} // namespace kiln
