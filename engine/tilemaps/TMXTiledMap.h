#pragma once

#include <string>

#include "tilemaps/TMXLayer.h"
#include "tilemaps/TiledMapNode.h"

namespace kiln {

// A TMX map whose visible layers are sprite-batch layers (TMXLayer).
class TMXTiledMap : public TiledMapNode<TMXTiledMap, TMXLayer> {
public:
    // "<TMXTiledMap | Tag = %d, Layers = %d" (no closing bracket).
    std::string getDescription() const override;

protected:
    TMXTiledMap() = default;
    ~TMXTiledMap() override = default;
    friend class TiledMapNode<TMXTiledMap, TMXLayer>;
};

} // namespace kiln
