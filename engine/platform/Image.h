#pragma once

#include <cstdint>
#include <string>

#include "core/Ref.h"
#include "platform/PixelFormat.h"

namespace kiln {

// One mipmap level: its bytes and their count.
struct PvrLevelWalk;

struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

// What the GPU can sample directly; the compressed-container decoders fall
// back to software decoding for what is missing.
struct ImageTextureSupport {
    bool npot = false;
    bool pvrtc = false;
    bool etc = false;
    bool s3tc = false;
    bool atitc = false;
    bool bgra8888 = false;
};

// Decoded pixels of an image file or of raw RGBA data, ready for a texture.
// Also saves pixels as PNG or JPEG.
class Image : public Ref {
public:
    enum class Format {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        UNKNOWN = 10,
    };

    static constexpr int MIPMAP_MAX = 16;

    Image();
    ~Image() override;

    // Resolves the name through the file utilities, then decodes the file.
    bool initWithImageFile(const std::string& path);
    // Decodes the file at a full path without resolving it (loader thread).
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Decodes an in-memory file, unwrapping CCZ or gzip first.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Copies width x height x 4 bytes of RGBA pixels; dataLen and
    // bitsPerComponent are not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    // PNG when the path contains ".png" (any case), JPEG otherwise, replacing
    // the file whole (AtomicFile). False when the pixels can't be encoded or
    // the file can't be written.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool isUnpacked() const { return _unpack; }
    const std::string& getFilePath() const { return _filePath; }

    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    static Format detectFormat(const unsigned char* data, ssize_t dataLen);
    static bool isPng(const unsigned char* data, ssize_t dataLen);
    static bool isJpg(const unsigned char* data, ssize_t dataLen);
    static bool isTiff(const unsigned char* data, ssize_t dataLen);
    static bool isWebp(const unsigned char* data, ssize_t dataLen);
    static bool isPvr(const unsigned char* data, ssize_t dataLen);
    static bool isEtc(const unsigned char* data, ssize_t dataLen);
    static bool isS3TC(const unsigned char* data, ssize_t dataLen);
    static bool isATITC(const unsigned char* data, ssize_t dataLen);

    // Whether later PVR version 2 loads report premultiplied alpha.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool getPVRImagesHavePremultipliedAlpha();

    // The GPU's abilities as the decoders see them: the engine configuration,
    // unless a test has set an override (null clears it).
    static ImageTextureSupport getTextureSupport();
    static void setTextureSupportOverride(const ImageTextureSupport* support);

    // The format the device receives for data stored as `format`.
    static PixelFormat getDevicePixelFormat(PixelFormat format);

    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(struct sImageTGA* tgaData);

protected:
    // Pixels only, never calling a script nor drawn from: freed at once even
    // under a script call.
    bool freeMayWait() const override { return false; }

    // Multiplies the colour bytes of RGBA8888 pixels by their alpha.
    void premultipliedAlpha();
    // Frees the pixel data and the level buffers.
    void clearData();
    bool decodeBuffer(const unsigned char* data, ssize_t dataLen);
    // Records the block-compressed levels of a DDS or KTX payload: as they
    // are when the GPU takes the format, else decoded into RGBA8888.
    // `levelGap` is the bytes between levels (KTX size fields).
    bool initWithBlockLevels(const unsigned char* payload, size_t payloadLen, unsigned width,
                             unsigned height, unsigned levelCount, unsigned blockBytes,
                             size_t levelGap, bool supported, PixelFormat compressedFormat,
                             int decodeFlag, bool atitc);
    // Records the levels of a PVR payload of either version as `walk` says:
    // in a copy of the payload, or decoded in software into buffers of their own.
    bool initWithPvrLevels(const PvrLevelWalk& walk);

    unsigned char* _data;
    ssize_t _dataLen;
    int _width;
    int _height;
    bool _unpack;
    Format _fileType;
    PixelFormat _renderFormat;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps;
    bool _hasPremultipliedAlpha;
    std::string _filePath;

private:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

}  // namespace kiln
