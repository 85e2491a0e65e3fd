#pragma once

// Image files built in memory for the image tests, so that no binary
// fixtures need to be kept.

#include <cstdint>
#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace imagefixtures {

using Bytes = std::vector<unsigned char>;

struct PngParams {
    int width = 0;
    int height = 0;
    int colorType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    Bytes rows;          // packed rows exactly as PNG stores them
    Bytes palette;       // RGB triplets for palette images
    Bytes transparency;  // tRNS entries (palette alphas)
};

Bytes encodePng(const PngParams& params);
// components 1 (grey) or 3 (RGB).
Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality = 95);
// RGBA pixels with unassociated alpha.
Bytes encodeTiff(int width, int height, const Bytes& rgba);
Bytes encodeWebpLossless(int width, int height, const Bytes& rgba);

Bytes makeTga(uint8_t type, uint8_t depth, int width, int height, uint8_t descriptor, const Bytes& body,
              const Bytes& idField = Bytes());

Bytes gzipWrap(const Bytes& data);
Bytes cczWrap(const Bytes& data);

Bytes makePvrV2(uint8_t formatCode, uint32_t width, uint32_t height, const Bytes& payload,
                uint32_t declaredLength = UINT32_MAX);
Bytes makePvrV3(uint64_t formatCode, uint32_t width, uint32_t height, uint32_t mipmaps, uint32_t flags,
                const Bytes& payload, const Bytes& metadata = Bytes());
Bytes makePkm(uint16_t width, uint16_t height, const Bytes& blocks);
Bytes makeDds(const char* fourCC, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& payload);
// Each level is preceded by its 4-byte size, as KTX stores it.
// The header declares `keyValueBytes` of key/value data; they are written only
// when `writeKeyValueData` (a header may claim more than the file holds).
Bytes makeKtx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
              uint32_t keyValueBytes = 0, bool writeKeyValueData = true);

// A PVRTC 4-bit block whose colours A and B are both `rgb555` (opaque) and
// whose modulation word is `modulation`.
Bytes pvrtcOpaqueBlock(uint16_t colourA555, uint16_t colourB555, uint32_t modulation, bool punchThrough);

// Collects the engine's log lines while it lives.
using kiln::test::LogCapture;

// Reads a whole file, empty when missing.
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace imagefixtures
