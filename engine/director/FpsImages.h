#pragma once

#include <cstddef>

namespace kiln {

// The statistics display's glyph sheet: a PNG of 999 x 54 RGBA pixels whose
// 12 x 32 cells hold the characters from "." upwards in code order (white
// glyphs on transparent). The pixels are drawn in code and encoded on first use.
const unsigned char* cc_fps_images_png();
size_t cc_fps_images_len();

} // namespace kiln
