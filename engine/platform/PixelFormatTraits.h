#pragma once

#include "platform/PixelFormat.h"

namespace kiln {

// Bits per pixel, block compression and alpha of the formats textures are
// uploaded in (the rows of the texture format table; the renderer adds the GL
// formats to each).
struct PixelFormatTraits {
    int bpp;
    bool compressed;
    bool alpha;
};

// The traits of a format, or null for a format textures are not uploaded in
// (AUTO, NONE, ETC and the ATC formats, which are decoded in software). S3TC
// is uploaded compressed where the context offers it.
const PixelFormatTraits* findPixelFormatTraits(PixelFormat format);

} // namespace kiln
