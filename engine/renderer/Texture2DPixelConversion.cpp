// Pixel conversions of Texture2D: uncompressed data is converted to the
// requested format on the CPU before it is uploaded.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "renderer/Texture2D.h"

namespace kiln {

namespace {

using PF = Texture2D::PixelFormat;

// memcpy places the 16-bit value at byte offset index * 2 with no alignment demand on out, in host
// byte order, which is the order GL reads packed 16-bit pixel types in.
inline void store16(unsigned char* out, ssize_t index, uint16_t value) {
    std::memcpy(out + index * 2, &value, sizeof(value));
}

// Weighted channel average with weights summing to 1000; the +500 rounds to nearest instead of
// truncating. Example: (100, 0, 0) gives (29900 + 500) / 1000 = 30, and (255, 255, 255) gives
// 255500 / 1000 = 255.
inline unsigned char intensity(unsigned r, unsigned g, unsigned b) {
    return static_cast<unsigned char>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue. Example: (255, 128, 0) gives (31 << 11) |
// (32 << 5) | 0 = 0xFC00.
inline uint16_t rgb565(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// a4 must already be in 0..15 because it is ORed in unshifted; the three colours keep their top 4
// bits.
inline uint16_t rgba4444(unsigned r, unsigned g, unsigned b, unsigned a4) {
    return static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | a4);
}

// a1 must be 0 or 1; green takes bits 6..10 here (not 5..10 as in rgb565) so that bit 0 is free
// for alpha.
inline uint16_t rgb5a1(unsigned r, unsigned g, unsigned b, unsigned a1) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | a1);
}

// Packs each whole `Stride`-byte source pixel into 16 bits.
template <int Stride, typename Pack>
void pack16(const unsigned char* data, ssize_t dataLen, unsigned char* out, Pack pack) {
    // Integer division drops a trailing partial pixel. Example: dataLen 7 with Stride 3 packs 2
    // pixels and ignores the last byte.
    for (ssize_t i = 0; i < dataLen / Stride; ++i) {
        store16(out, i, pack(data + i * Stride));
    }
}

// Allocates the output for the whole pixels of the input; null on failure.
unsigned char* allocateFor(ssize_t dataLen, int srcBytes, int dstBytes, ssize_t* outDataLen) {
    // Zero or negative lengths give zero pixels. Example: dataLen 10, srcBytes 4, dstBytes 2 gives
    // 2 pixels, *outDataLen 4 and a 5-byte buffer.
    const ssize_t pixels = dataLen > 0 ? dataLen / srcBytes : 0;
    *outDataLen = pixels * dstBytes;
    // malloc(0) may return null; one spare byte keeps an empty result valid.
    return static_cast<unsigned char*>(std::malloc(static_cast<size_t>(*outDataLen) + 1));
}

using PairConverter = void (*)(const unsigned char*, ssize_t, unsigned char*);

// Runs one pair converter into a new buffer; on allocation failure the data
// stays in its source format.
PF convertWith(PairConverter converter, const unsigned char* data, ssize_t dataLen, PF source,
               PF target, int srcBytes, int dstBytes, unsigned char** outData,
               ssize_t* outDataLen) {
    // The converter gets the full dataLen and truncates to whole pixels itself. That matches the
    // count used here only while srcBytes equals the converter's own source stride.
    unsigned char* out = allocateFor(dataLen, srcBytes, dstBytes, outDataLen);
    // On failure *outData aliases the caller's input. The caller must free only when the returned
    // format differs from source.
    if (!out) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        // Returning the source format is how a caller learns no conversion happened.
        return source;
    }
    // The buffer is sized by dstBytes, so the converter must write exactly dstBytes per source
    // pixel.
    converter(data, dataLen, out);
    *outData = out;
    // The caller now owns out and releases it with free.
    return target;
}

// Hands back the input itself; *outData is not a copy and must not be freed or written through.
PF unchanged(const unsigned char* data, ssize_t dataLen, PF source, unsigned char** outData,
             ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    return source;
}

} // namespace

// --- I8 ---

void Texture2D::convertI8ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    // One byte per I8 pixel, so dataLen is already the pixel count.
    for (ssize_t i = 0; i < dataLen; ++i) {
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i];
    }
}

// Alpha is set fully opaque since I8 carries none.
void Texture2D::convertI8ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen; ++i) {
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i];
        out[i * 4 + 3] = 255;
    }
}

// The same intensity feeds all three channels, so green keeps one more bit than red and blue.
void Texture2D::convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<1>(data, dataLen, out, [](const unsigned char* p) { return rgb565(p[0], p[0], p[0]); });
}

// 0xF is the largest 4-bit alpha, so every pixel is opaque.
void Texture2D::convertI8ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<1>(data, dataLen, out, [](const unsigned char* p) { return rgba4444(p[0], p[0], p[0], 0xF); });
}

// Alpha bit 1 makes every pixel opaque.
void Texture2D::convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<1>(data, dataLen, out, [](const unsigned char* p) { return rgb5a1(p[0], p[0], p[0], 1); });
}

// Byte 0 is intensity and byte 1 is alpha, the AI88 layout the other converters read.
void Texture2D::convertI8ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen; ++i) {
        out[i * 2] = data[i];
        out[i * 2 + 1] = 255;
    }
}

// --- AI88 ---

void Texture2D::convertAI88ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    // The alpha byte of each source pixel is dropped.
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i * 2];
    }
}

// Intensity is copied to all three colours and alpha passes through unchanged.
void Texture2D::convertAI88ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i * 2];
        out[i * 4 + 3] = data[i * 2 + 1];
    }
}

// Alpha is lost; only intensity reaches the colour channels.
void Texture2D::convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<2>(data, dataLen, out, [](const unsigned char* p) { return rgb565(p[0], p[0], p[0]); });
}

// Alpha keeps its top 4 bits. Example: alpha 200 gives 12.
void Texture2D::convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<2>(data, dataLen, out,
              [](const unsigned char* p) { return rgba4444(p[0], p[0], p[0], p[1] >> 4); });
}

// Alpha >> 7 maps 128..255 to 1 and 0..127 to 0.
void Texture2D::convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<2>(data, dataLen, out, [](const unsigned char* p) { return rgb5a1(p[0], p[0], p[0], p[1] >> 7); });
}

// Only the second byte of each pair is kept.
void Texture2D::convertAI88ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        out[i] = data[i * 2 + 1];
    }
}

// Only the first byte of each pair is kept, discarding alpha.
void Texture2D::convertAI88ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        out[i] = data[i * 2];
    }
}

// --- RGB888 ---

void Texture2D::convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    // Colour bytes are copied as they are and a fully opaque alpha is appended.
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        out[i * 4] = data[i * 3];
        out[i * 4 + 1] = data[i * 3 + 1];
        out[i * 4 + 2] = data[i * 3 + 2];
        out[i * 4 + 3] = 255;
    }
}

// Each 3-byte pixel becomes 2 bytes with no alpha.
void Texture2D::convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<3>(data, dataLen, out, [](const unsigned char* p) { return rgb565(p[0], p[1], p[2]); });
}

// intensity mixes the three channels with rounding rather than taking any single one.
void Texture2D::convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        out[i] = intensity(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
    }
}

// The source has no alpha, so the alpha byte is always 255.
void Texture2D::convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        out[i * 2] = intensity(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
        out[i * 2 + 1] = 255;
    }
}

// 0xF marks every pixel opaque.
void Texture2D::convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<3>(data, dataLen, out, [](const unsigned char* p) { return rgba4444(p[0], p[1], p[2], 0xF); });
}

// Alpha bit 1 marks every pixel opaque.
void Texture2D::convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<3>(data, dataLen, out, [](const unsigned char* p) { return rgb5a1(p[0], p[1], p[2], 1); });
}

// --- RGBA8888 ---

void Texture2D::convertRGBA8888ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    // The alpha byte of each pixel is dropped.
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        out[i * 3] = data[i * 4];
        out[i * 3 + 1] = data[i * 4 + 1];
        out[i * 3 + 2] = data[i * 4 + 2];
    }
}

// Alpha is dropped; only colour is packed.
void Texture2D::convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<4>(data, dataLen, out, [](const unsigned char* p) { return rgb565(p[0], p[1], p[2]); });
}

// Alpha does not affect the intensity value.
void Texture2D::convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        out[i] = intensity(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
    }
}

// Only byte 3 of each pixel is kept, so colour is lost.
void Texture2D::convertRGBA8888ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        out[i] = data[i * 4 + 3];
    }
}

// Intensity comes from the colour bytes and alpha passes through whole.
void Texture2D::convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        out[i * 2] = intensity(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
        out[i * 2 + 1] = data[i * 4 + 3];
    }
}

// Alpha keeps its top 4 bits, the same truncation as the colours.
void Texture2D::convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<4>(data, dataLen, out,
              [](const unsigned char* p) { return rgba4444(p[0], p[1], p[2], p[3] >> 4); });
}

// Alpha becomes one bit: 128 and above is opaque, below is transparent.
void Texture2D::convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    pack16<4>(data, dataLen, out, [](const unsigned char* p) { return rgb5a1(p[0], p[1], p[2], p[3] >> 7); });
}

// --- per-source dispatch ---

namespace {

// Every pair the single-pair converters cover, with the bytes a pixel takes on each side.
struct Route {
    // The format the input bytes are in.
    PF source;
    // The format the converter produces.
    PF target;
    // Writes dstBytes per whole source pixel.
    PairConverter converter;
    // Must equal the stride the converter reads; allocateFor divides by it.
    int srcBytes;
    // Output bytes per pixel, used to size the new buffer.
    int dstBytes;
};

// Each source and target pair appears at most once, so row order does not change the result.
// Same-format pairs and I8 or RGB888 to A8 have no row.
const Route kRoutes[] = {
    {PF::I8, PF::RGBA8888, Texture2D::convertI8ToRGBA8888, 1, 4},
    {PF::I8, PF::RGB888, Texture2D::convertI8ToRGB888, 1, 3},
    {PF::I8, PF::RGB565, Texture2D::convertI8ToRGB565, 1, 2},
    {PF::I8, PF::AI88, Texture2D::convertI8ToAI88, 1, 2},
    {PF::I8, PF::RGBA4444, Texture2D::convertI8ToRGBA4444, 1, 2},
    {PF::I8, PF::RGB5A1, Texture2D::convertI8ToRGB5A1, 1, 2},
    {PF::AI88, PF::RGBA8888, Texture2D::convertAI88ToRGBA8888, 2, 4},
    {PF::AI88, PF::RGB888, Texture2D::convertAI88ToRGB888, 2, 3},
    {PF::AI88, PF::RGB565, Texture2D::convertAI88ToRGB565, 2, 2},
    {PF::AI88, PF::A8, Texture2D::convertAI88ToA8, 2, 1},
    {PF::AI88, PF::I8, Texture2D::convertAI88ToI8, 2, 1},
    {PF::AI88, PF::RGBA4444, Texture2D::convertAI88ToRGBA4444, 2, 2},
    {PF::AI88, PF::RGB5A1, Texture2D::convertAI88ToRGB5A1, 2, 2},
    {PF::RGB888, PF::RGBA8888, Texture2D::convertRGB888ToRGBA8888, 3, 4},
    {PF::RGB888, PF::RGB565, Texture2D::convertRGB888ToRGB565, 3, 2},
    {PF::RGB888, PF::I8, Texture2D::convertRGB888ToI8, 3, 1},
    {PF::RGB888, PF::AI88, Texture2D::convertRGB888ToAI88, 3, 2},
    {PF::RGB888, PF::RGBA4444, Texture2D::convertRGB888ToRGBA4444, 3, 2},
    {PF::RGB888, PF::RGB5A1, Texture2D::convertRGB888ToRGB5A1, 3, 2},
    {PF::RGBA8888, PF::RGB888, Texture2D::convertRGBA8888ToRGB888, 4, 3},
    {PF::RGBA8888, PF::RGB565, Texture2D::convertRGBA8888ToRGB565, 4, 2},
    {PF::RGBA8888, PF::A8, Texture2D::convertRGBA8888ToA8, 4, 1},
    {PF::RGBA8888, PF::I8, Texture2D::convertRGBA8888ToI8, 4, 1},
    {PF::RGBA8888, PF::AI88, Texture2D::convertRGBA8888ToAI88, 4, 2},
    {PF::RGBA8888, PF::RGBA4444, Texture2D::convertRGBA8888ToRGBA4444, 4, 2},
    {PF::RGBA8888, PF::RGB5A1, Texture2D::convertRGBA8888ToRGB5A1, 4, 2},
};

// Converts by the route from `source` to `target`; a pair without one keeps the data unchanged.
PF convertByRoute(const unsigned char* data, ssize_t dataLen, PF source, PF target, unsigned char** outData,
                  ssize_t* outDataLen) {
    // Linear search; the table is small and each call does one lookup.
    for (const Route& route : kRoutes) {
        if (route.source == source && route.target == target) {
            return convertWith(route.converter, data, dataLen, source, target, route.srcBytes, route.dstBytes,
                               outData, outDataLen);
        }
    }
    // An unmatched pair, including a target equal to the source or AUTO, returns the input
    // unchanged.
    return unchanged(data, dataLen, source, outData, outDataLen);
}

} // namespace

// The per-source entry points fix the source format and share the route table with
// convertDataToFormat.
Texture2D::PixelFormat Texture2D::convertI8ToFormat(const unsigned char* data, ssize_t dataLen,
                                                    PixelFormat format, unsigned char** outData,
                                                    ssize_t* outDataLen) {
    return convertByRoute(data, dataLen, PF::I8, format, outData, outDataLen);
}

// Source is AI88, two bytes per pixel.
Texture2D::PixelFormat Texture2D::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat format, unsigned char** outData,
                                                      ssize_t* outDataLen) {
    return convertByRoute(data, dataLen, PF::AI88, format, outData, outDataLen);
}

// Source is RGB888, three bytes per pixel.
Texture2D::PixelFormat Texture2D::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                        PixelFormat format, unsigned char** outData,
                                                        ssize_t* outDataLen) {
    return convertByRoute(data, dataLen, PF::RGB888, format, outData, outDataLen);
}

// Source is RGBA8888, four bytes per pixel.
Texture2D::PixelFormat Texture2D::convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                          PixelFormat format, unsigned char** outData,
                                                          ssize_t* outDataLen) {
    return convertByRoute(data, dataLen, PF::RGBA8888, format, outData, outDataLen);
}

// Callers compare the returned format with the one they asked for. A mismatch means the data was
// left in originFormat, for example a source with no route or a failed allocation.
Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen) {
    // Short-circuits before the table search. AUTO means keep the source format, and an equal
    // target needs no work.
    if (format == originFormat || format == PF::AUTO) {
        return unchanged(data, dataLen, originFormat, outData, outDataLen);
    }
    // Any other origin, such as a compressed format, has no route and comes back unchanged.
    return convertByRoute(data, dataLen, originFormat, format, outData, outDataLen);
}

} // namespace kiln
