#include "tilemaps/TMXTilesetInfo.h"

#include <cmath>

namespace kiln {

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    Rect rect;
    rect.size = _tileSize;
    const uint32_t localId = (gid & kTMXFlippedMask) - _firstGid;
    const float step = _tileSize.width + static_cast<float>(_spacing);
    const float across = (static_cast<float>(_spacing) + (_imageSize.width - 2.0f * static_cast<float>(_margin))) / step;
    // An image narrower than one tile (or a step of no width) has no columns:
    // every tile then sits in row 0 at its own column.
    const uint32_t columns = step > 0.0f && across >= 1.0f && across < 4294967296.0f ? static_cast<uint32_t>(across) : 0;
    const uint32_t column = columns ? localId % columns : localId;
    const uint32_t row = columns ? localId / columns : 0;
    rect.origin.x = static_cast<float>(_margin) + step * static_cast<float>(column);
    rect.origin.y = static_cast<float>(_margin) + (_tileSize.height + static_cast<float>(_spacing)) * static_cast<float>(row);
    return rect;
}

} // namespace kiln
