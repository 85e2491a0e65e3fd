#pragma once

#include <cstdint>

namespace kiln {

typedef unsigned char etc1_byte;
typedef int etc1_bool;
typedef unsigned int etc1_uint32;

constexpr int ETC1_ENCODED_BLOCK_SIZE = 8;
constexpr int ETC_PKM_HEADER_SIZE = 16;

// Decodes one 8-byte ETC1 block into 16 RGB888 pixels, row-major.
void etc1_decode_block(const etc1_byte* pIn, etc1_byte* pOut);

// Bytes of ETC1 data for an image of the given size (whole 4x4 blocks).
etc1_uint32 etc1_get_encoded_data_size(etc1_uint32 width, etc1_uint32 height);

// Decodes an image of ((width + 3) / 4) x ((height + 3) / 4) blocks into
// pixels of pixelSize bytes (3: RGB888, 2: RGB565), rows `stride` bytes
// apart. 0 on success, -1 for an unsupported pixel size.
int etc1_decode_image(const etc1_byte* pIn, etc1_byte* pOut, etc1_uint32 width, etc1_uint32 height,
                      etc1_uint32 pixelSize, etc1_uint32 stride);

// The 16-byte PKM header: "PKM 10", format 0, encoded and real sizes.
etc1_bool etc1_pkm_is_valid(const etc1_byte* pHeader);
etc1_uint32 etc1_pkm_get_width(const etc1_byte* pHeader);
etc1_uint32 etc1_pkm_get_height(const etc1_byte* pHeader);
void etc1_pkm_format_header(etc1_byte* pHeader, etc1_uint32 width, etc1_uint32 height);

}  // namespace kiln
