#pragma once

#include <cstddef>
#include <string>

#include "platform/DecodedPixels.h"

namespace kiln {

// JPEG through libjpeg. Greyscale decodes to I8, everything else to RGB888.
class JpegCodec {
public:
    static bool decode(const unsigned char* data, size_t length, DecodedPixels* out);
    // Encodes 8-bit RGB rows (3 bytes per pixel) at the given quality (0-100).
    static bool encode(const unsigned char* rgb, int width, int height, int quality,
                       std::string* encoded);
};

}  // namespace kiln
