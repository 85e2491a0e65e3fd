// The compressed-texture containers of Image: PVR (versions 2 and 3), ETC1
// in PKM, S3TC in DDS and ATITC in KTX.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/AtitcDecoder.h"
#include "platform/DecodedPixels.h"
#include "platform/Etc1Codec.h"
#include "platform/Image.h"
#include "platform/PixelFormatTraits.h"
#include "platform/PvrtcDecoder.h"
#include "platform/S3tcDecoder.h"
#include "platform/TexelBlock.h"

namespace kiln {

using PixelFormat = PixelFormat;

namespace {

// Atomic, so it can be set and read from different threads without taking s_supportMutex.
std::atomic<bool> s_pvrHavePremultipliedAlpha{false};

// Guards the flag and the stored override together, so a reader never sees the flag set alongside
// a half-copied override.
std::mutex s_supportMutex;
bool s_hasSupportOverride = false;
ImageTextureSupport s_supportOverride;

using texelblock::readU32;
using texelblock::readU64;

// Zero has to be excluded explicitly, because 0 & (0 - 1) is 0. Example: 64 & 63 == 0 passes,
// while 48 & 47 == 32 fails.
bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Keyed by the low byte of a version 2 header's flags word; any byte not listed makes the load
// fail. The table is built once, on first use, as a function-local static.
const std::map<uint8_t, PixelFormat>& pvrV2Formats() {
    static const std::map<uint8_t, PixelFormat> table = {
        {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1}, {0x12, PixelFormat::RGBA8888},
        {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888}, {0x16, PixelFormat::I8},
        {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
        {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
    };
    return table;
}

// Named because initWithPVRv3Data checks this code separately against the GPU's BGRA8888 support.
constexpr uint64_t kPvr3BGRA8888 = 0x0808080861726762ULL;

// Keyed by the whole 64-bit pixel-format field of a version 3 header. Codes 0 to 3 and 6 also
// select a compressed level walk in initWithPVRv3Data.
const std::map<uint64_t, PixelFormat>& pvrV3Formats() {
    static const std::map<uint64_t, PixelFormat> table = {
        {0, PixelFormat::PVRTC2},
        {1, PixelFormat::PVRTC2A},
        {2, PixelFormat::PVRTC4},
        {3, PixelFormat::PVRTC4A},
        {6, PixelFormat::ETC},
        {kPvr3BGRA8888, PixelFormat::BGRA8888},
        {0x0808080861626772ULL, PixelFormat::RGBA8888},
        {0x0404040461626772ULL, PixelFormat::RGBA4444},
        {0x0105050561626772ULL, PixelFormat::RGB5A1},
        {0x0005060500626772ULL, PixelFormat::RGB565},
        {0x0008080800626772ULL, PixelFormat::RGB888},
        {0x0000000800000061ULL, PixelFormat::A8},
        {0x000000080000006CULL, PixelFormat::I8},
        {0x000008080000616CULL, PixelFormat::AI88},
    };
    return table;
}

// Returns -1 for a format with no traits entry; callers treat any negative value as unusable.
int bitsPerPixelOf(PixelFormat format) {
    const PixelFormatTraits* traits = findPixelFormatTraits(format);
    return traits ? traits->bpp : -1;
}

// Gives the next mip side, never below 1. Example: 5 becomes 2 and 1 stays 1, so a walk that
// reaches 1x1 keeps producing 1x1 levels until its limit.
uint32_t halve(uint32_t v) { return v > 1 ? v >> 1 : 1; }

}  // namespace

// How a PVR payload of either version is walked into levels.
struct PvrLevelWalk {
    // Plain levels are sized from bitsPerPixel; the other kinds use their codec's block sizing and
    // may be decoded in software.
    enum class Kind { Plain, Pvrtc2, Pvrtc4, Etc1 };

    // Start of the level bytes after the header and any metadata. initWithPvrLevels copies from
    // it, so it only has to live for that call.
    const unsigned char* payload;
    // The bytes the levels are read from, and the bytes the image keeps.
    size_t payloadLen;
    size_t keptLen;
    uint32_t width;
    uint32_t height;
    // The format the GPU receives, taken from getDevicePixelFormat; it becomes _renderFormat.
    PixelFormat device;
    Kind kind = Kind::Plain;
    // When set, each compressed level is decoded into RGBA (PVRTC) or RGB (ETC1) and the image is
    // marked unpacked.
    bool decodeInSoftware = false;
    // Only Plain levels read this; for the compressed kinds levelBytes ignores it.
    int bitsPerPixel = 0;
    // As many levels as this, or with `untilDataEnds` as the payload holds up to it.
    uint32_t levelLimit = Image::MIPMAP_MAX;
    bool untilDataEnds = false;
    // The start of the line a level that does not decode logs.
    const char* cannotDecode = "";
};

// Affects only loads that start afterwards, because each version 2 load copies the value into its
// own image.
void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_pvrHavePremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::getPVRImagesHavePremultipliedAlpha() { return s_pvrHavePremultipliedAlpha; }

// The lock's scope ends before Configuration is queried, so a call without an override never holds
// the mutex while reading the engine configuration.
ImageTextureSupport Image::getTextureSupport() {
    {
        std::lock_guard<std::mutex> lock(s_supportMutex);
        if (s_hasSupportOverride) {
            return s_supportOverride;
        }
    }
    Configuration* conf = Configuration::getInstance();
    ImageTextureSupport support;
    support.npot = conf->supportsNPOT();
    support.pvrtc = conf->supportsPVRTC();
    support.etc = conf->supportsETC();
    support.s3tc = conf->supportsS3TC();
    support.atitc = conf->supportsATITC();
    support.bgra8888 = conf->supportsBGRA8888();
    return support;
}

// Null clears only the flag; the last override stays stored but unused until a new one is set.
void Image::setTextureSupportOverride(const ImageTextureSupport* support) {
    std::lock_guard<std::mutex> lock(s_supportMutex);
    s_hasSupportOverride = support != nullptr;
    if (support != nullptr) {
        s_supportOverride = *support;
    }
}

// Compressed formats the GPU lacks map to what the software decoders produce: RGBA8888 for PVRTC
// and RGB888 for ETC. Example: with support.pvrtc false, PVRTC4A becomes RGBA8888. Every other
// format passes through unchanged.
PixelFormat Image::getDevicePixelFormat(PixelFormat format) {
    const ImageTextureSupport support = getTextureSupport();
    switch (format) {
        case PixelFormat::PVRTC2:
        case PixelFormat::PVRTC2A:
        case PixelFormat::PVRTC4:
        case PixelFormat::PVRTC4A:
            return support.pvrtc ? format : PixelFormat::RGBA8888;
        case PixelFormat::ETC:
            return support.etc ? format : PixelFormat::RGB888;
        default:
            return format;
    }
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen) {
    // The length is checked first, so etc1_pkm_is_valid never reads a header shorter than
    // ETC_PKM_HEADER_SIZE.
    return data != nullptr && dataLen >= ETC_PKM_HEADER_SIZE && etc1_pkm_is_valid(data) != 0;
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    // Version 3 is tried whenever version 2 returns false, whether its signature differed or a
    // later check failed.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

namespace {

using LevelKind = PvrLevelWalk::Kind;

// Bits per pixel of the format the device takes; -1, with a log line, when it
// has no texture format or the size is not one an image can have.
int pvrDeviceBitsPerPixel(PixelFormat device, uint32_t width, uint32_t height) {
    // Sized from the device format, so a PVRTC file that will be decoded in software is checked as
    // 32-bit RGBA.
    const int bpp = bitsPerPixelOf(device);
    if (bpp < 0) {
        log("Image: PVR pixel format has no texture format");
        return -1;
    }
    if (!imageSizeIsSane(width, height)) {
        log("Image: unsupported PVR size %ux%u", width, height);
        return -1;
    }
    return bpp;
}

// Compressed bytes of one level. Example: Plain 64x64 at 32 bits per pixel is 64*64*32/8 = 16384;
// ETC1 10x6 rounds up to 3x2 = 6 blocks of ETC1_ENCODED_BLOCK_SIZE.
size_t levelBytes(const PvrLevelWalk& walk, uint32_t w, uint32_t h) {
    switch (walk.kind) {
        case LevelKind::Pvrtc2:
            return pvrtcLevelSize(static_cast<int>(w), static_cast<int>(h), true);
        case LevelKind::Pvrtc4:
            return pvrtcLevelSize(static_cast<int>(w), static_cast<int>(h), false);
        case LevelKind::Etc1:
            return static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * ETC1_ENCODED_BLOCK_SIZE;
        case LevelKind::Plain:
        default:
            return static_cast<size_t>(w) * h * static_cast<size_t>(walk.bitsPerPixel) / 8;
    }
}

// Decodes one compressed level in software into a new buffer of *outBytes (RGB for ETC1, RGBA
// for PVRTC); null when memory runs out or the level does not decode.
unsigned char* decodeLevel(const PvrLevelWalk& walk, const unsigned char* src, uint32_t w, uint32_t h,
                           size_t* outBytes) {
    // Output size follows the kind: 16x8 gives 16*8*3 = 384 bytes for ETC1 and 16*8*4 = 512 for
    // PVRTC.
    const bool etc = walk.kind == LevelKind::Etc1;
    *outBytes = static_cast<size_t>(w) * h * (etc ? 3 : 4);
    // Zero-filled, so any pixels a decoder leaves untouched read as zero.
    auto* level = static_cast<unsigned char*>(std::calloc(*outBytes, 1));
    if (level == nullptr) {
        return nullptr;
    }
    const int twoBit = walk.kind == LevelKind::Pvrtc2 ? 1 : 0;
    // The two decoders signal success oppositely: etc1_decode_image returns 0 and
    // PVRTDecompressPVRTC returns nonzero. The ETC1 row stride is w*3, matching the RGB buffer.
    const bool ok = etc ? etc1_decode_image(src, level, w, h, 3, w * 3) == 0
                        : PVRTDecompressPVRTC(src, twoBit, static_cast<int>(w), static_cast<int>(h),
                                              level) != 0;
    // The buffer is freed here, so callers only have to handle null.
    if (!ok) {
        std::free(level);
        return nullptr;
    }
    return level;
}

}  // namespace

// Version 2 layout as read here: a 52-byte header with "PVR!" at 44, height at 4, width at 8,
// flags at 16 and data length at 20. Levels run until the declared length is used up.
bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen < 52 || std::memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    // Cleared before the remaining checks, so a rejected version 2 file still leaves the image
    // empty.
    clearData();
    // Copied at load time, so later calls to setPVRImagesHavePremultipliedAlpha do not change this
    // image.
    _hasPremultipliedAlpha = s_pvrHavePremultipliedAlpha;
    const ImageTextureSupport support = getTextureSupport();

    const uint32_t height = readU32(data + 4);
    const uint32_t width = readU32(data + 8);
    const uint32_t flags = readU32(data + 16);
    const uint32_t declaredLength = readU32(data + 20);

    // Only version 2 applies this power-of-two check; version 3 files of any size go straight to
    // the size test in pvrDeviceBitsPerPixel.
    if (!support.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        log("Image: PVR %ux%u needs sides that are powers of two on this GPU", width, height);
        return false;
    }
    const auto& formats = pvrV2Formats();
    const auto found = formats.find(static_cast<uint8_t>(flags & 0xFF));
    if (found == formats.end()) {
        log("Image: unsupported PVR pixel format 0x%02x", flags & 0xFF);
        return false;
    }
    const PixelFormat format = found->second;
    if (format == PixelFormat::BGRA8888 && !support.bgra8888) {
        log("Image: this GPU can't take BGRA8888 PVR data");
        return false;
    }
    const PixelFormat device = getDevicePixelFormat(format);
    const int deviceBpp = pvrDeviceBitsPerPixel(device, width, height);
    if (deviceBpp < 0) {
        return false;
    }
    // dataLen is at least 52 here, so the subtraction cannot wrap.
    const size_t available = static_cast<size_t>(dataLen) - 52;
    // The declared length bounds the level walk, but every byte after the header is kept as
    // keptLen, so trailing bytes past the declared length stay in _data.
    if (declaredLength > available) {
        log("Image: PVR data is short (%u bytes declared, %zu present)", declaredLength, available);
        return false;
    }

    PvrLevelWalk walk{data + 52, declaredLength, available, width, height, device};
    walk.bitsPerPixel = deviceBpp;
    // Only the two alpha PVRTC entries of the table select a compressed walk; every other format
    // is walked as Plain.
    if (format == PixelFormat::PVRTC2A) {
        walk.kind = LevelKind::Pvrtc2;
    } else if (format == PixelFormat::PVRTC4A) {
        walk.kind = LevelKind::Pvrtc4;
    }
    // Software decoding depends only on the GPU lacking PVRTC; getDevicePixelFormat has already
    // picked RGBA8888 for that case.
    if (walk.kind != LevelKind::Plain && !support.pvrtc) {
        walk.decodeInSoftware = true;
    }
    if (walk.kind != LevelKind::Plain) {
        walk.bitsPerPixel = walk.kind == LevelKind::Pvrtc2 ? 2 : 4;
    }
    // The default MIPMAP_MAX limit still caps the count. A declared length of 0 yields no levels,
    // and the load then fails.
    walk.untilDataEnds = true;
    walk.cannotDecode = "can't decompress PVRTC";
    return initWithPvrLevels(walk);
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char kVersion[4] = {0x50, 0x56, 0x52, 0x03};
    if (data == nullptr || dataLen < 52 || std::memcmp(data, kVersion, 4) != 0) {
        return false;
    }
    clearData();
    const ImageTextureSupport support = getTextureSupport();

    // Version 3 layout as read here: 64-bit pixel format at 8, height at 24, width at 28, level
    // count at 44 and metadata length at 48. Levels follow the 52-byte header and the metadata.
    const uint64_t code = readU64(data + 8);
    const uint32_t height = readU32(data + 24);
    const uint32_t width = readU32(data + 28);
    const uint32_t levelCount = readU32(data + 44);
    const uint32_t metadataLength = readU32(data + 48);

    const auto& formats = pvrV3Formats();
    const auto found = formats.find(code);
    if (found == formats.end()) {
        log("Image: unsupported PVR pixel format 0x%016llx", static_cast<unsigned long long>(code));
        return false;
    }
    if (code == kPvr3BGRA8888 && !support.bgra8888) {
        log("Image: this GPU can't take BGRA8888 PVR data");
        return false;
    }
    // Version 3 files report premultiplied alpha whether or not their flag (bit 1) is set.
    _hasPremultipliedAlpha = true;

    const PixelFormat format = found->second;
    const PixelFormat device = getDevicePixelFormat(format);
    const int deviceBpp = pvrDeviceBitsPerPixel(device, width, height);
    if (deviceBpp < 0) {
        return false;
    }
    // metadataLength is widened to size_t before the add, and the sum is checked against dataLen,
    // so the payload length below cannot wrap.
    const size_t headerBytes = 52 + static_cast<size_t>(metadataLength);
    if (headerBytes > static_cast<size_t>(dataLen)) {
        log("Image: PVR metadata runs past the data");
        return false;
    }
    const size_t payloadLen = static_cast<size_t>(dataLen) - headerBytes;

    // The walked length and the kept length are the same here: every byte after the metadata is
    // both walked and copied.
    PvrLevelWalk walk{data + headerBytes, payloadLen, payloadLen, width, height, device};
    walk.bitsPerPixel = deviceBpp;
    // Codes 0 to 3 map to PVRTC and 6 to ETC in pvrV3Formats; all other codes stay Plain and keep
    // deviceBpp. Each compressed kind is decoded in software only when the GPU lacks that family.
    switch (code) {
        case 0:
        case 1:
            walk.kind = LevelKind::Pvrtc2;
            walk.bitsPerPixel = 2;
            walk.decodeInSoftware = !support.pvrtc;
            break;
        case 2:
        case 3:
            walk.kind = LevelKind::Pvrtc4;
            walk.bitsPerPixel = 4;
            walk.decodeInSoftware = !support.pvrtc;
            break;
        case 6:
            walk.kind = LevelKind::Etc1;
            walk.bitsPerPixel = 4;
            walk.decodeInSoftware = !support.etc;
            break;
        default:
            break;
    }

    // A header count of 0 still reads one level, and counts above MIPMAP_MAX are cut to 16. Unlike
    // version 2, a payload holding fewer levels than counted fails on the first short one.
    walk.levelLimit = levelCount == 0 ? 1 : std::min(levelCount, static_cast<uint32_t>(MIPMAP_MAX));
    walk.cannotDecode = "can't decode PVR";
    return initWithPvrLevels(walk);
}

// Copies keptLen bytes first, then records each level either as a slice of that copy or as its own
// decoded buffer, halving both sides after each level.
bool Image::initWithPvrLevels(const PvrLevelWalk& walk) {
    // At least 1 byte is requested so that an empty payload is not mistaken for an allocation
    // failure, since malloc(0) may return null.
    auto* copy = static_cast<unsigned char*>(std::malloc(walk.keptLen == 0 ? 1 : walk.keptLen));
    if (copy == nullptr) {
        log("Image: out of memory reading PVR data");
        return false;
    }
    std::memcpy(copy, walk.payload, walk.keptLen);

    _unpack = walk.decodeInSoftware;
    _width = static_cast<int>(walk.width);
    _height = static_cast<int>(walk.height);
    _renderFormat = walk.device;
    size_t offset = 0;
    uint32_t w = walk.width;
    uint32_t h = walk.height;
    // Stops at the level limit; in version 2 mode it also stops once every declared byte is used.
    while (static_cast<uint32_t>(_numberOfMipmaps) < walk.levelLimit &&
           (!walk.untilDataEnds || offset < walk.payloadLen)) {
        const size_t bytes = levelBytes(walk, w, h);
        // Each level adds at most the bytes left, so offset never exceeds payloadLen and this
        // subtraction cannot wrap. A computed size of zero is rejected as well.
        if (bytes == 0 || bytes > walk.payloadLen - offset) {
            log("Image: PVR level %d is short", _numberOfMipmaps);
            clearData();
            std::free(copy);
            return false;
        }
        // Decoded levels own their buffers, while raw levels point into copy, which stays alive as
        // _data.
        if (walk.decodeInSoftware) {
            size_t outBytes = 0;
            unsigned char* level = decodeLevel(walk, copy + offset, w, h, &outBytes);
            if (level == nullptr) {
                log("Image: %s level %d", walk.cannotDecode, _numberOfMipmaps);
                clearData();
                std::free(copy);
                return false;
            }
            _mipmaps[_numberOfMipmaps].address = level;
            _mipmaps[_numberOfMipmaps].len = static_cast<int>(outBytes);
        } else {
            _mipmaps[_numberOfMipmaps].address = copy + offset;
            _mipmaps[_numberOfMipmaps].len = static_cast<int>(bytes);
        }
        ++_numberOfMipmaps;
        offset += bytes;
        w = halve(w);
        h = halve(h);
    }

    // In unpacked mode nothing points into the copy any more, so it is freed and _data aliases
    // level 0's buffer instead of holding the file bytes.
    if (_unpack) {
        std::free(copy);
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    } else {
        _data = copy;
        _dataLen = static_cast<ssize_t>(walk.keptLen);
    }
    // Checked after _data is set, so clearData releases whichever buffer it now holds. Example: a
    // version 2 file with a declared length of 0 skips the loop and ends here.
    if (_numberOfMipmaps == 0) {
        log("Image: PVR file has no levels");
        clearData();
        return false;
    }
    return true;
}

// Decodes a PKM file in software into one RGB888 buffer held in _data.
bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (!isEtc(data, dataLen)) {
        log("Image: invalid PKM header");
        return false;
    }
    const uint32_t width = etc1_pkm_get_width(data);
    const uint32_t height = etc1_pkm_get_height(data);
    if (width == 0 || height == 0) {
        log("Image: PKM image has no pixels");
        return false;
    }
    if (!imageSizeIsSane(width, height)) {
        log("Image: unsupported PKM size %ux%u", width, height);
        return false;
    }
    if (getTextureSupport().etc) {
        // There is no hardware ETC path to hand the blocks to.
        log("Image: ETC1 data needs software decoding");
        return false;
    }
    // Uses the same rounding as levelBytes: 10x6 needs 3*2 = 6 blocks. isEtc has already
    // guaranteed dataLen >= ETC_PKM_HEADER_SIZE, so the subtraction cannot wrap.
    const size_t needed = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4) * ETC1_ENCODED_BLOCK_SIZE;
    if (needed > static_cast<size_t>(dataLen) - ETC_PKM_HEADER_SIZE) {
        log("Image: PKM data is short (%zu bytes needed)", needed);
        return false;
    }
    // Cleared only after every header check passes, so a rejected PKM leaves the previous contents
    // in place.
    clearData();
    _renderFormat = PixelFormat::RGB888;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    const size_t total = static_cast<size_t>(width) * height * 3;
    _data = static_cast<unsigned char*>(std::malloc(total));
    if (_data == nullptr) {
        log("Image: out of memory decoding ETC1 data");
        return false;
    }
    _dataLen = static_cast<ssize_t>(total);
    // The row stride is width*3, matching the tightly packed RGB buffer.
    if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, _data, width, height, 3, width * 3) != 0) {
        std::free(_data);
        _data = nullptr;
        _dataLen = 0;
        log("Image: can't decode ETC1 data");
        return false;
    }
    return true;
}

// Validates all levels before touching the image. It then either copies the payload whole, with
// levels pointing into it, or decodes each level into one RGBA8888 buffer laid out level after
// level.
bool Image::initWithBlockLevels(const unsigned char* payload, size_t payloadLen, unsigned width,
                                unsigned height, unsigned levelCount, unsigned blockBytes,
                                size_t levelGap, bool supported, PixelFormat compressedFormat,
                                int decodeFlag, bool atitc) {
    if (!imageSizeIsSane(width, height)) {
        log("Image: unsupported %s size %ux%u", atitc ? "KTX" : "DDS", width, height);
        return false;
    }
    // A count of 0 is read as one level.
    if (levelCount == 0) {
        levelCount = 1;
    }
    // First pass: every level's compressed bytes must be present.
    size_t encodedOffsets[MIPMAP_MAX];
    size_t encodedSizes[MIPMAP_MAX];
    unsigned levelW[MIPMAP_MAX];
    unsigned levelH[MIPMAP_MAX];
    int levels = 0;
    size_t decodedTotal = 0;
    size_t offset = 0;
    unsigned w = width;
    unsigned h = height;
    // Stops at levelCount, at MIPMAP_MAX, or once both sides have shifted to 0; a side that
    // reaches 0 before the other is treated as 1. Example: 8x2 gives 8x2, 4x1, 2x1 and 1x1, then
    // stops.
    for (unsigned i = 0; i < levelCount && (w != 0 || h != 0) && levels < MIPMAP_MAX; ++i) {
        const unsigned lw = w == 0 ? 1 : w;
        const unsigned lh = h == 0 ? 1 : h;
        // Counts whole 4x4 blocks. With 8-byte blocks, the 8x2 level is 2*1 blocks = 16 bytes and
        // each smaller level is 8 bytes.
        const size_t size = static_cast<size_t>((lw + 3) / 4) * ((lh + 3) / 4) * blockBytes;
        // offset can pass payloadLen because levelGap is added after each level, so it is compared
        // before the subtraction.
        if (offset > payloadLen || size > payloadLen - offset) {
            log("Image: %s level %u is short", atitc ? "KTX" : "DDS", i);
            return false;
        }
        encodedOffsets[levels] = offset;
        encodedSizes[levels] = size;
        levelW[levels] = lw;
        levelH[levels] = lh;
        // Each level decodes to lw*lh*4 bytes; the running sum sizes the single decode buffer.
        decodedTotal += static_cast<size_t>(lw) * lh * 4;
        ++levels;
        // levelGap skips the bytes between levels: 0 for DDS and 4 for KTX's size field. In the
        // 8x2 example with no gap, the offsets are 0, 16, 24 and 32.
        offset += size + levelGap;
        w >>= 1;
        h >>= 1;
    }

    // Only reached after every level fits, so a short file leaves the previous image untouched.
    clearData();
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // The whole payload is copied, including any size fields between levels, so the recorded
    // offsets index it unchanged.
    if (supported) {
        _data = static_cast<unsigned char*>(std::malloc(payloadLen == 0 ? 1 : payloadLen));
        if (_data == nullptr) {
            log("Image: out of memory reading compressed data");
            return false;
        }
        std::memcpy(_data, payload, payloadLen);
        _dataLen = static_cast<ssize_t>(payloadLen);
        _renderFormat = compressedFormat;
        for (int i = 0; i < levels; ++i) {
            _mipmaps[i].address = _data + encodedOffsets[i];
            _mipmaps[i].len = static_cast<int>(encodedSizes[i]);
        }
    } else {
        // Decoded levels are packed back to back with no gap, so the offset advances by each
        // level's RGBA size.
        _data = static_cast<unsigned char*>(std::calloc(decodedTotal, 1));
        if (_data == nullptr) {
            log("Image: out of memory decoding compressed data");
            return false;
        }
        _dataLen = static_cast<ssize_t>(decodedTotal);
        _renderFormat = PixelFormat::RGBA8888;
        size_t decodedOffset = 0;
        for (int i = 0; i < levels; ++i) {
            unsigned char* out = _data + decodedOffset;
            if (atitc) {
                atitc_decode(payload + encodedOffsets[i], out, static_cast<int>(levelW[i]),
                             static_cast<int>(levelH[i]), static_cast<ATITCDecodeFlag>(decodeFlag));
            } else {
                s3tc_decode(payload + encodedOffsets[i], out, static_cast<int>(levelW[i]),
                            static_cast<int>(levelH[i]), static_cast<S3TCDecodeFlag>(decodeFlag));
            }
            const size_t bytes = static_cast<size_t>(levelW[i]) * levelH[i] * 4;
            _mipmaps[i].address = out;
            _mipmaps[i].len = static_cast<int>(bytes);
            decodedOffset += bytes;
        }
    }
    _numberOfMipmaps = levels;
    return true;
}

// Reads a 128-byte header: height at 12, width at 16, level count at 28 and the four-character
// code at 84. Levels start right after the header with no gaps.
bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    constexpr size_t kHeader = 128;
    if (data == nullptr || dataLen < static_cast<ssize_t>(kHeader)) {
        log("Image: DDS data is short");
        return false;
    }
    const uint32_t height = readU32(data + 12);
    const uint32_t width = readU32(data + 16);
    const uint32_t mipmaps = readU32(data + 28);
    const unsigned char* fourCC = data + 84;
    int flag;
    PixelFormat format;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        flag = static_cast<int>(S3TCDecodeFlag::DXT1);
        format = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        flag = static_cast<int>(S3TCDecodeFlag::DXT3);
        format = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        flag = static_cast<int>(S3TCDecodeFlag::DXT5);
        format = PixelFormat::S3TC_DXT5;
    } else {
        log("Image: DDS data is not DXT1, DXT3 or DXT5");
        return false;
    }
    // DXT1 blocks are 8 bytes and DXT3 and DXT5 blocks are 16, each covering 4x4 pixels.
    const unsigned blockBytes = flag == static_cast<int>(S3TCDecodeFlag::DXT1) ? 8 : 16;
    return initWithBlockLevels(data + kHeader, static_cast<size_t>(dataLen) - kHeader, width, height,
                               mipmaps, blockBytes, 0, getTextureSupport().s3tc, format, flag, false);
}

// Reads a 64-byte header: internal format at 28, width at 36, height at 40, level count at 56 and
// key/value length at 60.
bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    constexpr size_t kHeader = 64;
    if (data == nullptr || dataLen < static_cast<ssize_t>(kHeader)) {
        log("Image: KTX data is short");
        return false;
    }
    const uint32_t internalFormat = readU32(data + 28);
    const uint32_t width = readU32(data + 36);
    const uint32_t height = readU32(data + 40);
    const uint32_t mipmaps = readU32(data + 56);
    const uint32_t keyValueBytes = readU32(data + 60);
    int flag;
    PixelFormat format;
    unsigned blockBytes;
    // Only these three internal-format codes are accepted, each mapped to its ATC format, decode
    // flag and block size.
    switch (internalFormat) {
        case 0x8C92:
            flag = static_cast<int>(ATITCDecodeFlag::ATC_RGB);
            format = PixelFormat::ATC_RGB;
            blockBytes = 8;
            break;
        case 0x8C93:
            flag = static_cast<int>(ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
            format = PixelFormat::ATC_EXPLICIT_ALPHA;
            blockBytes = 16;
            break;
        case 0x87EE:
            flag = static_cast<int>(ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
            format = PixelFormat::ATC_INTERPOLATED_ALPHA;
            blockBytes = 16;
            break;
        default:
            log("Image: KTX internal format 0x%x is not ATC", internalFormat);
            return false;
    }
    // The first level's data follows the key/value block and its 4-byte size.
    const size_t start = kHeader + static_cast<size_t>(keyValueBytes) + 4;
    // keyValueBytes is widened before the sum, and this check keeps the payload length below from
    // wrapping. Example: keyValueBytes 0 gives a start of 68.
    if (start > static_cast<size_t>(dataLen)) {
        log("Image: KTX key/value data runs past the data");
        return false;
    }
    return initWithBlockLevels(data + start, static_cast<size_t>(dataLen) - start, width, height, mipmaps,
                               blockBytes, 4, getTextureSupport().atitc, format, flag, true);
}

}  // namespace kiln
