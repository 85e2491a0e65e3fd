#pragma once

#include <cstddef>

#include "platform/DecodedPixels.h"

namespace kiln {

// WebP through libwebp, decoded to RGBA8888 with premultiplied alpha.
class WebpCodec {
public:
    static bool decode(const unsigned char* data, size_t length, DecodedPixels* out);
};

}  // namespace kiln
