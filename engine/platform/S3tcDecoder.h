#pragma once

#include <cstdint>

namespace kiln {

enum class S3TCDecodeFlag { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Decodes the whole 4x4 blocks of one S3TC level into 32-bit RGBA pixels
// (rows of `width` pixels). `encoded` must hold ((width + 3) / 4) x
// ((height + 3) / 4) blocks. Levels under 4 pixels on a side stay zero.
void s3tc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height,
                 S3TCDecodeFlag decodeFlag);

}  // namespace kiln
