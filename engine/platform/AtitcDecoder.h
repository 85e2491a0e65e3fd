#pragma once

#include <cstdint>

namespace kiln {

enum class ATITCDecodeFlag { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

// Decodes the whole 4x4 blocks of one ATC level into 32-bit pixels (rows of
// `width` pixels). `encoded` must hold ((width + 3) / 4) x ((height + 3) / 4)
// blocks. Levels under 4 pixels on a side stay zero.
void atitc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height,
                  ATITCDecodeFlag decodeFlag);

}  // namespace kiln
