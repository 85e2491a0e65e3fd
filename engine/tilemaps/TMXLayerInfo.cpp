#include "tilemaps/TMXLayerInfo.h"

#include <cstdlib>

namespace kiln {

// Frees the layer record's cell array only when it owns it, and counts its cells.
TMXLayerInfo::~TMXLayerInfo() {
    if (_ownTiles) {
        std::free(_tiles);
    }
    _tiles = nullptr;
}

size_t TMXLayerInfo::cellCount() const {
    // Written as a negation so NaN sizes also give 0.
    if (!(_layerSize.width >= 1.0f && _layerSize.height >= 1.0f)) {
        return 0;
    }
    return static_cast<size_t>(_layerSize.width * _layerSize.height);
}

} // namespace kiln
