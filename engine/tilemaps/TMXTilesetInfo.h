#pragma once

#include <cstdint>
#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"

namespace kiln {

// The flag bits of a TMX cell value; the gid is the value without them.
enum TMXTileFlags_ : uint32_t {
    kTMXTileHorizontalFlag = 0x80000000u,
    kTMXTileVerticalFlag = 0x40000000u,
    kTMXTileDiagonalFlag = 0x20000000u,
    kTMXFlipedAll = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag,
    kTMXFlippedMask = ~kTMXFlipedAll,
};

// One tileset: an image cut into equal tiles numbered from the first gid.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    // The tile's rectangle in the image, pixels, origin top-left, y downward.
    Rect getRectForGID(uint32_t gid) const;

    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    // Set by the layers from the loaded image, in pixels.
    Size _imageSize;
};

} // namespace kiln
