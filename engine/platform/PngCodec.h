#pragma once

#include <cstddef>
#include <string>

#include "platform/DecodedPixels.h"

namespace kiln {

// PNG through libpng. Decoding yields I8, AI88, RGB888 or RGBA8888 (the
// last premultiplied); false and a log line on any library error.
class PngCodec {
public:
    static bool decode(const unsigned char* data, size_t length, DecodedPixels* out);
    // Encodes 8-bit RGB (3 bytes per pixel) or RGBA (4) rows into a PNG file
    // image held in `encoded`. `unpremultiply` turns premultiplied colours
    // back into straight alpha as PNG stores it.
    static bool encode(const unsigned char* pixels, int width, int height, int bytesPerPixel,
                       bool unpremultiply, std::string* encoded);
};

}  // namespace kiln
