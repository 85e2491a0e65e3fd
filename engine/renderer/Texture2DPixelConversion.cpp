// Pixel conversions of Texture2D: uncompressed data is converted to the
// requested format on the CPU before it is uploaded.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "renderer/Texture2D.h"

namespace kiln {

namespace {

using PF = Texture2D::PixelFormat;

inline void store16(unsigned char* out, ssize_t index, uint16_t value) {
    std::memcpy(out + index * 2, &value, sizeof(value));
}

inline unsigned char intensity(unsigned r, unsigned g, unsigned b) {
    return static_cast<unsigned char>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

inline uint16_t rgb565(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline uint16_t rgba4444(unsigned r, unsigned g, unsigned b, unsigned a4) {
    return static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | a4);
}

inline uint16_t rgb5a1(unsigned r, unsigned g, unsigned b, unsigned a1) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | a1);
}

// Allocates the output for the whole pixels of the input; null on failure.
unsigned char* allocateFor(ssize_t dataLen, int srcBytes, int dstBytes, ssize_t* outDataLen) {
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
    unsigned char* out = allocateFor(dataLen, srcBytes, dstBytes, outDataLen);
    if (!out) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return source;
    }
    converter(data, dataLen, out);
    *outData = out;
    return target;
}

PF unchanged(const unsigned char* data, ssize_t dataLen, PF source, unsigned char** outData,
             ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    return source;
}

} // namespace

// --- I8 ---

void Texture2D::convertI8ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen; ++i) {
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i];
    }
}

void Texture2D::convertI8ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen; ++i) {
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i];
        out[i * 4 + 3] = 255;
    }
}

void Texture2D::convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen; ++i) {
        store16(out, i, rgb565(data[i], data[i], data[i]));
    }
}

void Texture2D::convertI8ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen; ++i) {
        store16(out, i, rgba4444(data[i], data[i], data[i], 0xF));
    }
}

void Texture2D::convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen; ++i) {
        store16(out, i, rgb5a1(data[i], data[i], data[i], 1));
    }
}

void Texture2D::convertI8ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen; ++i) {
        out[i * 2] = data[i];
        out[i * 2 + 1] = 255;
    }
}

// --- AI88 ---

void Texture2D::convertAI88ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i * 2];
    }
}

void Texture2D::convertAI88ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i * 2];
        out[i * 4 + 3] = data[i * 2 + 1];
    }
}

void Texture2D::convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        const unsigned v = data[i * 2];
        store16(out, i, rgb565(v, v, v));
    }
}

void Texture2D::convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        const unsigned v = data[i * 2];
        store16(out, i, rgba4444(v, v, v, data[i * 2 + 1] >> 4));
    }
}

void Texture2D::convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        const unsigned v = data[i * 2];
        store16(out, i, rgb5a1(v, v, v, data[i * 2 + 1] >> 7));
    }
}

void Texture2D::convertAI88ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        out[i] = data[i * 2 + 1];
    }
}

void Texture2D::convertAI88ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        out[i] = data[i * 2];
    }
}

// --- RGB888 ---

void Texture2D::convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        out[i * 4] = data[i * 3];
        out[i * 4 + 1] = data[i * 3 + 1];
        out[i * 4 + 2] = data[i * 3 + 2];
        out[i * 4 + 3] = 255;
    }
}

void Texture2D::convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        store16(out, i, rgb565(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]));
    }
}

void Texture2D::convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        out[i] = intensity(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
    }
}

void Texture2D::convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        out[i * 2] = intensity(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
        out[i * 2 + 1] = 255;
    }
}

void Texture2D::convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        store16(out, i, rgba4444(data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 0xF));
    }
}

void Texture2D::convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        store16(out, i, rgb5a1(data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 1));
    }
}

// --- RGBA8888 ---

void Texture2D::convertRGBA8888ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        out[i * 3] = data[i * 4];
        out[i * 3 + 1] = data[i * 4 + 1];
        out[i * 3 + 2] = data[i * 4 + 2];
    }
}

void Texture2D::convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        store16(out, i, rgb565(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]));
    }
}

void Texture2D::convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        out[i] = intensity(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
    }
}

void Texture2D::convertRGBA8888ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        out[i] = data[i * 4 + 3];
    }
}

void Texture2D::convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        out[i * 2] = intensity(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
        out[i * 2 + 1] = data[i * 4 + 3];
    }
}

void Texture2D::convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        store16(out, i, rgba4444(data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3] >> 4));
    }
}

void Texture2D::convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* out) {
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        store16(out, i, rgb5a1(data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3] >> 7));
    }
}

// --- per-source dispatch ---

Texture2D::PixelFormat Texture2D::convertI8ToFormat(const unsigned char* data, ssize_t dataLen,
                                                    PixelFormat format, unsigned char** outData,
                                                    ssize_t* outDataLen) {
    switch (format) {
    case PF::RGBA8888:
        return convertWith(convertI8ToRGBA8888, data, dataLen, PF::I8, format, 1, 4, outData, outDataLen);
    case PF::RGB888:
        return convertWith(convertI8ToRGB888, data, dataLen, PF::I8, format, 1, 3, outData, outDataLen);
    case PF::RGB565:
        return convertWith(convertI8ToRGB565, data, dataLen, PF::I8, format, 1, 2, outData, outDataLen);
    case PF::AI88:
        return convertWith(convertI8ToAI88, data, dataLen, PF::I8, format, 1, 2, outData, outDataLen);
    case PF::RGBA4444:
        return convertWith(convertI8ToRGBA4444, data, dataLen, PF::I8, format, 1, 2, outData, outDataLen);
    case PF::RGB5A1:
        return convertWith(convertI8ToRGB5A1, data, dataLen, PF::I8, format, 1, 2, outData, outDataLen);
    default:
        return unchanged(data, dataLen, PF::I8, outData, outDataLen);
    }
}

Texture2D::PixelFormat Texture2D::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat format, unsigned char** outData,
                                                      ssize_t* outDataLen) {
    switch (format) {
    case PF::RGBA8888:
        return convertWith(convertAI88ToRGBA8888, data, dataLen, PF::AI88, format, 2, 4, outData, outDataLen);
    case PF::RGB888:
        return convertWith(convertAI88ToRGB888, data, dataLen, PF::AI88, format, 2, 3, outData, outDataLen);
    case PF::RGB565:
        return convertWith(convertAI88ToRGB565, data, dataLen, PF::AI88, format, 2, 2, outData, outDataLen);
    case PF::A8:
        return convertWith(convertAI88ToA8, data, dataLen, PF::AI88, format, 2, 1, outData, outDataLen);
    case PF::I8:
        return convertWith(convertAI88ToI8, data, dataLen, PF::AI88, format, 2, 1, outData, outDataLen);
    case PF::RGBA4444:
        return convertWith(convertAI88ToRGBA4444, data, dataLen, PF::AI88, format, 2, 2, outData, outDataLen);
    case PF::RGB5A1:
        return convertWith(convertAI88ToRGB5A1, data, dataLen, PF::AI88, format, 2, 2, outData, outDataLen);
    default:
        return unchanged(data, dataLen, PF::AI88, outData, outDataLen);
    }
}

Texture2D::PixelFormat Texture2D::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                        PixelFormat format, unsigned char** outData,
                                                        ssize_t* outDataLen) {
    switch (format) {
    case PF::RGBA8888:
        return convertWith(convertRGB888ToRGBA8888, data, dataLen, PF::RGB888, format, 3, 4, outData, outDataLen);
    case PF::RGB565:
        return convertWith(convertRGB888ToRGB565, data, dataLen, PF::RGB888, format, 3, 2, outData, outDataLen);
    case PF::I8:
        return convertWith(convertRGB888ToI8, data, dataLen, PF::RGB888, format, 3, 1, outData, outDataLen);
    case PF::AI88:
        return convertWith(convertRGB888ToAI88, data, dataLen, PF::RGB888, format, 3, 2, outData, outDataLen);
    case PF::RGBA4444:
        return convertWith(convertRGB888ToRGBA4444, data, dataLen, PF::RGB888, format, 3, 2, outData, outDataLen);
    case PF::RGB5A1:
        return convertWith(convertRGB888ToRGB5A1, data, dataLen, PF::RGB888, format, 3, 2, outData, outDataLen);
    default:
        return unchanged(data, dataLen, PF::RGB888, outData, outDataLen);
    }
}

Texture2D::PixelFormat Texture2D::convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                          PixelFormat format, unsigned char** outData,
                                                          ssize_t* outDataLen) {
    switch (format) {
    case PF::RGB888:
        return convertWith(convertRGBA8888ToRGB888, data, dataLen, PF::RGBA8888, format, 4, 3, outData, outDataLen);
    case PF::RGB565:
        return convertWith(convertRGBA8888ToRGB565, data, dataLen, PF::RGBA8888, format, 4, 2, outData, outDataLen);
    case PF::A8:
        return convertWith(convertRGBA8888ToA8, data, dataLen, PF::RGBA8888, format, 4, 1, outData, outDataLen);
    case PF::I8:
        return convertWith(convertRGBA8888ToI8, data, dataLen, PF::RGBA8888, format, 4, 1, outData, outDataLen);
    case PF::AI88:
        return convertWith(convertRGBA8888ToAI88, data, dataLen, PF::RGBA8888, format, 4, 2, outData, outDataLen);
    case PF::RGBA4444:
        return convertWith(convertRGBA8888ToRGBA4444, data, dataLen, PF::RGBA8888, format, 4, 2, outData, outDataLen);
    case PF::RGB5A1:
        return convertWith(convertRGBA8888ToRGB5A1, data, dataLen, PF::RGBA8888, format, 4, 2, outData, outDataLen);
    default:
        return unchanged(data, dataLen, PF::RGBA8888, outData, outDataLen);
    }
}

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen) {
    if (format == originFormat || format == PF::AUTO) {
        return unchanged(data, dataLen, originFormat, outData, outDataLen);
    }
    switch (originFormat) {
    case PF::I8:
        return convertI8ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::AI88:
        return convertAI88ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::RGB888:
        return convertRGB888ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::RGBA8888:
        return convertRGBA8888ToFormat(data, dataLen, format, outData, outDataLen);
    default:
        return unchanged(data, dataLen, originFormat, outData, outDataLen);
    }
}

} // namespace kiln
