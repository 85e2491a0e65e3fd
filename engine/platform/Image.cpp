/*
 * Decodes image files and buffers into one pixel buffer with its size, pixel format and
 * premultiplied-alpha flag, and saves RGBA8888 or RGB888 pixels back as PNG or JPEG. Loading runs
 * a file read, then initWithImageData, which unwraps CCZ or gzip containers, then decodeBuffer.
 * decodeBuffer clears earlier state, sniffs the format from the leading bytes and hands off to one
 * initWith*Data method, trying TGA for anything unrecognised. Each decoder leaves a malloc'd
 * buffer in _data that the image owns and clearData frees; when _unpack is set, the per-level
 * mipmap addresses are freed instead.
 */
#include "platform/Image.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Data.h"
#include "core/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FileUtils.h"
#include "platform/JpegCodec.h"
#include "platform/PixelFormatTraits.h"
#include "platform/PngCodec.h"
#include "platform/TgaLoader.h"
#include "platform/TiffCodec.h"
#include "platform/WebpCodec.h"
#include "platform/ZipUtils.h"

namespace kiln {

// Premultiplied starts as true; each decoder then sets the flag for its own output.
Image::Image()
    : _data(nullptr),
      _dataLen(0),
      _width(0),
      _height(0),
      _unpack(false),
      _fileType(Format::UNKNOWN),
      _renderFormat(PixelFormat::NONE),
      _numberOfMipmaps(0),
      _hasPremultipliedAlpha(true) {}

Image::~Image() { clearData(); }

void Image::clearData() {
    // With _unpack, each mipmap level owns its own malloc'd block and _data is not freed
    // separately; otherwise _data is the one block.
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            std::free(_mipmaps[i].address);
        }
    } else {
        std::free(_data);
    }
    // Every mipmap slot is reset, not only the first _numberOfMipmaps.
    for (MipmapInfo& level : _mipmaps) {
        level = MipmapInfo();
    }
    _data = nullptr;
    _dataLen = 0;
    _unpack = false;
    _numberOfMipmaps = 0;
}

bool Image::initWithImageFile(const std::string& path) {
    // The name is resolved through the search paths first; _filePath keeps the resolved path even
    // when the read then fails.
    _filePath = FileUtils::getInstance()->fullPathForFilename(path);
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    if (data.isNull()) {
        log("Image: can't read \"%s\"", path.c_str());
        return false;
    }
    const bool ok = initWithImageData(data.getBytes(), data.getSize());
    if (!ok) {
        log("Image: can't decode \"%s\"", _filePath.c_str());
    }
    return ok;
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    // The path is taken as already resolved, so no name lookup happens here.
    _filePath = fullpath;
    Data data = FileUtils::getInstance()->getDataFromFile(fullpath);
    if (data.isNull()) {
        log("Image: can't read \"%s\"", fullpath.c_str());
        return false;
    }
    const bool ok = initWithImageData(data.getBytes(), data.getSize());
    if (!ok) {
        log("Image: can't decode \"%s\"", fullpath.c_str());
    }
    return ok;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen <= 0) {
        log("Image: no image data");
        return false;
    }
    unsigned char* unwrapped = nullptr;
    ssize_t unwrappedLen = 0;
    // CCZ is tested before gzip; either unwrap yields a new malloc'd buffer that is decoded in
    // place of the input and freed afterwards.
    if (ZipUtils::isCCZBuffer(data, dataLen)) {
        // The unwrapper may decipher in place, so it gets a copy.
        auto* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(dataLen)));
        if (copy == nullptr) {
            log("Image: out of memory unwrapping CCZ data");
            return false;
        }
        std::memcpy(copy, data, static_cast<size_t>(dataLen));
        const int len = ZipUtils::inflateCCZBuffer(copy, dataLen, &unwrapped);
        std::free(copy);
        // A negative length from the unwrapper is clamped to zero and then treated as failure.
        unwrappedLen = len > 0 ? len : 0;
        if (unwrapped == nullptr || unwrappedLen <= 0) {
            // A buffer may have been allocated even when the length is zero, so it is freed before
            // returning.
            std::free(unwrapped);
            log("Image: can't unwrap CCZ data");
            return false;
        }
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unwrappedLen = ZipUtils::inflateMemory(const_cast<unsigned char*>(data), dataLen, &unwrapped);
        if (unwrapped == nullptr || unwrappedLen <= 0) {
            std::free(unwrapped);
            log("Image: can't unwrap gzip data");
            return false;
        }
    }
    // Only one buffer is decoded; when nothing was unwrapped, unwrapped is null and the free that
    // follows does nothing.
    const bool ok = unwrapped != nullptr ? decodeBuffer(unwrapped, unwrappedLen) : decodeBuffer(data, dataLen);
    std::free(unwrapped);
    return ok;
}

bool Image::decodeBuffer(const unsigned char* data, ssize_t dataLen) {
    // A second init on the same image starts from nothing.
    clearData();
    _width = 0;
    _height = 0;
    _renderFormat = PixelFormat::NONE;
    // Decoders that don't set the flag keep this default of true.
    _hasPremultipliedAlpha = true;
    // UNKNOWN falls to the TGA loader, as TGA has no leading signature to sniff.
    _fileType = detectFormat(data, dataLen);
    const size_t length = static_cast<size_t>(dataLen);
    switch (_fileType) {
        case Format::PNG:
            return initWithPngData(data, dataLen);
        case Format::JPG:
            return initWithJpgData(data, dataLen);
        case Format::TIFF:
            return initWithTiffData(data, dataLen);
        case Format::WEBP:
            return initWithWebpData(data, dataLen);
        case Format::PVR:
            return initWithPVRData(data, dataLen);
        case Format::ETC:
            return initWithETCData(data, dataLen);
        case Format::S3TC:
            return initWithS3TCData(data, dataLen);
        case Format::ATITC:
            return initWithATITCData(data, dataLen);
        default: {
            sImageTGA* tga = tgaLoadBuffer(data, static_cast<long>(length));
            bool ok = false;
            if (tga != nullptr && tga->status == TGA_OK) {
                // initWithTGAData takes imageData and nulls it, so the tgaDestroy below does not
                // reach the pixels the image now owns.
                ok = initWithTGAData(tga);
            } else {
                log("Image: unknown image format (TGA status %d)", tga != nullptr ? tga->status : -1);
            }
            tgaDestroy(tga);
            return ok;
        }
    }
}

namespace {

bool takeDecoded(DecodedPixels& decoded, unsigned char** data, ssize_t* dataLen, int* width, int* height,
                 PixelFormat* format) {
    *data = decoded.data;
    *dataLen = static_cast<ssize_t>(decoded.length);
    *width = decoded.width;
    *height = decoded.height;
    *format = decoded.format;
    // Clearing decoded.data leaves the image as the only holder of the pixel buffer; the function
    // always reports success.
    decoded.data = nullptr;
    return true;
}

}  // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    DecodedPixels decoded;
    // Eight bytes are needed for the signature; decodeBuffer only comes here once isPng has seen
    // more than eight.
    if (dataLen < 8 || !PngCodec::decode(data, static_cast<size_t>(dataLen), &decoded)) {
        return false;
    }
    takeDecoded(decoded, &_data, &_dataLen, &_width, &_height, &_renderFormat);
    // Only RGBA8888 output is premultiplied here; other PNG formats are marked as straight alpha.
    if (_renderFormat == PixelFormat::RGBA8888) {
        premultipliedAlpha();
    } else {
        _hasPremultipliedAlpha = false;
    }
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    DecodedPixels decoded;
    if (!JpegCodec::decode(data, static_cast<size_t>(dataLen), &decoded)) {
        return false;
    }
    takeDecoded(decoded, &_data, &_dataLen, &_width, &_height, &_renderFormat);
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    DecodedPixels decoded;
    if (!TiffCodec::decode(data, static_cast<size_t>(dataLen), &decoded)) {
        return false;
    }
    takeDecoded(decoded, &_data, &_dataLen, &_width, &_height, &_renderFormat);
    // TIFF pixels are marked premultiplied without any conversion in this method.
    _hasPremultipliedAlpha = true;
    return true;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    DecodedPixels decoded;
    if (!WebpCodec::decode(data, static_cast<size_t>(dataLen), &decoded)) {
        return false;
    }
    takeDecoded(decoded, &_data, &_dataLen, &_width, &_height, &_renderFormat);
    // The WebP decoder reports whether its output is premultiplied.
    _hasPremultipliedAlpha = decoded.premultiplied;
    return true;
}

bool Image::initWithTGAData(sImageTGA* tgaData) {
    if (tgaData == nullptr || tgaData->imageData == nullptr) {
        return false;
    }
    PixelFormat format = PixelFormat::NONE;
    // TGA image types 2 and 10 are true-colour, uncompressed and run-length encoded, and type 3 is
    // uncompressed grayscale; e.g. type 10 at 24 bits gives RGB888.
    if (tgaData->type == 2 || tgaData->type == 10) {
        if (tgaData->pixelDepth == 32) {
            format = PixelFormat::RGBA8888;
        } else if (tgaData->pixelDepth == 24) {
            format = PixelFormat::RGB888;
        } else if (tgaData->pixelDepth == 16) {
            format = PixelFormat::RGB5A1;
        }
    } else if (tgaData->type == 3 && tgaData->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    if (format == PixelFormat::NONE) {
        log("Image: unsupported TGA type %d with %d bits per pixel", tgaData->type, tgaData->pixelDepth);
        // On rejection the loader's pixels are freed and nulled here, so tgaDestroy won't free
        // them a second time.
        std::free(tgaData->imageData);
        tgaData->imageData = nullptr;
        return false;
    }
    _renderFormat = format;
    _width = tgaData->width;
    _height = tgaData->height;
    _data = tgaData->imageData;
    tgaData->imageData = nullptr;
    // The width is widened to ssize_t before multiplying: 64×32 at 32 bits gives 64*32*32/8 = 8192
    // bytes.
    _dataLen = static_cast<ssize_t>(_width) * _height * tgaData->pixelDepth / 8;
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    (void)dataLen;
    (void)bitsPerComponent;
    if (data == nullptr || width <= 0 || height <= 0) {
        log("Image: raw data needs pixels and a positive size");
        return false;
    }
    // Old pixels are released only after the arguments pass the checks, so a rejected call keeps
    // the current image.
    clearData();
    // The copy length comes from the size alone, at four bytes per pixel: 10×10 copies 400 bytes.
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto* copy = static_cast<unsigned char*>(std::malloc(total));
    if (copy == nullptr) {
        log("Image: out of memory copying raw pixels");
        return false;
    }
    std::memcpy(copy, data, total);
    _data = copy;
    _dataLen = static_cast<ssize_t>(total);
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _fileType = Format::RAW_DATA;
    _hasPremultipliedAlpha = preMulti;
    return true;
}

void Image::premultipliedAlpha() {
    // Four bytes per pixel; trailing bytes short of a whole pixel are left alone.
    const ssize_t pixels = _dataLen / 4;
    for (ssize_t i = 0; i < pixels; ++i) {
        unsigned char* p = _data + i * 4;
        // Multiplying by alpha+1 and shifting by 8 stands in for c*a/255 without a division: a=255
        // leaves c unchanged, a=0 gives 0, and a=128 turns 200 into (200*129)>>8 = 100.
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

int Image::getBitPerPixel() const {
    // A format with no traits entry reports 0 bits, no alpha and not compressed.
    const PixelFormatTraits* traits = findPixelFormatTraits(_renderFormat);
    return traits ? traits->bpp : 0;
}

bool Image::hasAlpha() const {
    const PixelFormatTraits* traits = findPixelFormatTraits(_renderFormat);
    return traits && traits->alpha;
}

bool Image::isCompressed() const {
    const PixelFormatTraits* traits = findPixelFormatTraits(_renderFormat);
    return traits && traits->compressed;
}

bool Image::isPng(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // More than eight bytes are required, so a buffer holding only the signature is not taken as
    // PNG.
    return data != nullptr && dataLen > 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool Image::isJpg(const unsigned char* data, ssize_t dataLen) {
    // Only the first two bytes are checked.
    return data != nullptr && dataLen > 4 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen <= 4) {
        return false;
    }
    // The little-endian (II) and big-endian (MM) byte-order marks, each followed by the TIFF magic
    // number in that byte order.
    return (data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0x00) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0x00 && data[3] == 0x2A);
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen) {
    // A RIFF container with the WEBP form type at offset 8; the length field between them is not
    // checked.
    return data != nullptr && dataLen > 12 && std::memcmp(data, "RIFF", 4) == 0 &&
           std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool Image::isPvr(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen < 52) {
        return false;
    }
    static const unsigned char kV3[4] = {0x50, 0x56, 0x52, 0x03};
    // Two PVR header layouts: one tagged at offset 44, the other identified by its first four
    // bytes; both need at least 52 bytes here.
    return std::memcmp(data + 44, "PVR!", 4) == 0 || std::memcmp(data, kV3, 4) == 0;
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen) {
    return data != nullptr && dataLen >= 4 && std::memcmp(data, "DDS", 3) == 0;
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen) {
    // "KTX" is matched at offset 1, after the file's first byte.
    return data != nullptr && dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    // The first match wins, so ETC, S3TC and ATITC are tried only when every earlier signature
    // fails.
    if (isPng(data, dataLen)) {
        return Format::PNG;
    }
    if (isJpg(data, dataLen)) {
        return Format::JPG;
    }
    if (isTiff(data, dataLen)) {
        return Format::TIFF;
    }
    if (isWebp(data, dataLen)) {
        return Format::WEBP;
    }
    if (isPvr(data, dataLen)) {
        return Format::PVR;
    }
    if (isEtc(data, dataLen)) {
        return Format::ETC;
    }
    if (isS3TC(data, dataLen)) {
        return Format::S3TC;
    }
    if (isATITC(data, dataLen)) {
        return Format::ATITC;
    }
    return Format::UNKNOWN;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension match ignores case and can sit anywhere in the name: "Shot.PNG.tmp" also
    // counts as PNG, and every other name is written as JPEG.
    const bool png = lower.find(".png") != std::string::npos;
    if (_data == nullptr || _width <= 0 || _height <= 0 ||
        (_renderFormat != PixelFormat::RGBA8888 &&
         _renderFormat != PixelFormat::RGB888)) {
        log("Image: can't save \"%s\": only RGBA8888 and RGB888 pixels can be saved", filename.c_str());
        return false;
    }
    const bool alpha = _renderFormat == PixelFormat::RGBA8888;
    const size_t pixelCount = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    const size_t sourceBpp = alpha ? 4 : 3;
    if (static_cast<size_t>(_dataLen) < pixelCount * sourceBpp) {
        log("Image: can't save \"%s\": pixel data is short", filename.c_str());
        return false;
    }
    // 32 bits are used only for PNG from RGBA without isToRGB; JPEG output is always 24 bits.
    const int bitsPerPixel = (!png || isToRGB || !alpha) ? 24 : 32;

    const unsigned char* pixels = _data;
    unsigned char* packed = nullptr;
    // RGBA is packed to RGB by skipping the alpha bytes: pixel i's bytes 4i to 4i+2 go to 3i to
    // 3i+2.
    if (alpha && bitsPerPixel == 24) {
        packed = static_cast<unsigned char*>(std::malloc(pixelCount * 3));
        if (packed == nullptr) {
            log("Image: out of memory saving \"%s\"", filename.c_str());
            return false;
        }
        for (size_t i = 0; i < pixelCount; ++i) {
            std::memcpy(packed + i * 3, _data + i * 4, 3);
        }
        pixels = packed;
    }

    std::string encoded;
    bool ok;
    if (png) {
        ok = PngCodec::encode(pixels, _width, _height, bitsPerPixel / 8,
                              bitsPerPixel == 32 && _hasPremultipliedAlpha, &encoded);
    } else {
        // Quality 100.
        ok = JpegCodec::encode(pixels, _width, _height, 100, &encoded);
    }
    std::free(packed);
    if (!ok) {
        log("Image: can't encode \"%s\"", filename.c_str());
        return false;
    }
    // The encoded file is written whole to the path as given, without search-path resolution.
    if (!AtomicFile::write(filename, encoded)) {
        log("Image: can't write \"%s\"", filename.c_str());
        return false;
    }
    return true;
}

}  // namespace kiln
