#pragma once

#include <cstddef>

#include "platform/PixelFormat.h"

namespace kiln {

// What an image codec hands back: a malloc'd pixel buffer (the receiver
// takes it over and frees it with free) and its description.
struct DecodedPixels {
    unsigned char* data = nullptr;
    size_t length = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;
    bool premultiplied = false;
};

// Decoders refuse images larger than this on either side, so a corrupt
// header can't make them allocate gigabytes.
constexpr int kMaxImageSide = 16384;

inline bool imageSizeIsSane(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

}  // namespace kiln
