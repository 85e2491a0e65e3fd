#pragma once

#include <cstddef>
#include <cstdint>

namespace kiln {

// Bytes of PVRTC data for one level: blocks of 8x4 (2 bits per pixel) or
// 4x4 (4 bits) pixels, at least 2 blocks each way, 8 bytes per block.
size_t pvrtcLevelSize(int width, int height, bool twoBitMode);

// Decompresses one PVRTC level into width x height RGBA8888 pixels. The
// block counts must be powers of two (PVRTC's twiddled layout); the data
// must hold pvrtcLevelSize bytes. Returns the bytes consumed, 0 on failure.
int PVRTDecompressPVRTC(const void* compressedData, int twoBitMode, int width, int height,
                        unsigned char* outputData);

}  // namespace kiln
