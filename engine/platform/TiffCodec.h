#pragma once

#include <cstddef>

#include "platform/DecodedPixels.h"

namespace kiln {

// TIFF through libtiff, read from memory as premultiplied RGBA8888.
class TiffCodec {
public:
    static bool decode(const unsigned char* data, size_t length, DecodedPixels* out);
};

}  // namespace kiln
