/*
 * Unit tests for Image decoding. They cover format detection by leading bytes and the render
 * format and pixels that each PNG, JPEG, TIFF, WebP and TGA variant decodes to. They also cover
 * unwrapping of gzip and CCZ buffers, raw-data initialisation, loading by path and decoding on
 * several threads at once. Inputs are built with the fixture encoders, passed to initWithImageData
 * through an ImageHolder and checked through the getters; most failure cases also require a log
 * line captured by LogCapture.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ImageFixtures.h"
#include "platform/Image.h"

using kiln::Image;
using PixelFormat = kiln::PixelFormat;
using namespace imagefixtures;

namespace {

// Images are reference counted; the tests hold the one reference.
struct ImageHolder {
    Image* image = new Image();
    ~ImageHolder() { image->release(); }
    Image* operator->() const { return image; }
};

// Concatenates per-pixel byte groups into one packed row buffer, in order, for PngParams rows.
Bytes rgbaRows(const std::vector<Bytes>& pixels) {
    Bytes out;
    for (const Bytes& p : pixels) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

}  // namespace

// Detection needs a minimum length as well as the leading bytes: a PNG of 9 bytes is found but its
// 8-byte signature alone is not, JPEG needs 5 bytes, PVR v3 fails at 51 bytes, PKM at 15, and DDS
// and KTX need 4.
TEST(ImageTest, DetectFormatByLeadingBytes) {
    // A PVR v2 header is recognised by "PVR!" at offset 44 while every other byte is zero.
    Bytes pvr2(52, 0);
    std::memcpy(pvr2.data() + 44, "PVR!", 4);
    Bytes pvr3(52, 0);
    pvr3[0] = 0x50;
    pvr3[1] = 0x56;
    pvr3[2] = 0x52;
    pvr3[3] = 0x03;
    // A 16-byte header plus one 8-byte block for a 4x4 image.
    Bytes pkm = makePkm(4, 4, Bytes(8, 0));
    struct Case {
        const char* name;
        Bytes bytes;
        Image::Format format;
    } cases[] = {
        {"png 9 bytes", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, Image::Format::PNG},
        {"png signature alone", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Image::Format::UNKNOWN},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0}, Image::Format::JPG},
        {"jpeg 4 bytes", {0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN},
        {"tiff II", {'I', 'I', 0x2A, 0x00, 8}, Image::Format::TIFF},
        {"tiff MM", {'M', 'M', 0x00, 0x2A, 0}, Image::Format::TIFF},
        {"webp", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0}, Image::Format::WEBP},
        {"pvr v2", pvr2, Image::Format::PVR},
        {"pvr v3", pvr3, Image::Format::PVR},
        {"pvr v3 short", Bytes(pvr3.begin(), pvr3.begin() + 51), Image::Format::UNKNOWN},
        {"pkm", pkm, Image::Format::ETC},
        {"pkm header only 15 bytes", Bytes(pkm.begin(), pkm.begin() + 15), Image::Format::UNKNOWN},
        {"dds", {'D', 'D', 'S', ' '}, Image::Format::S3TC},
        {"dds 3 bytes", {'D', 'D', 'S'}, Image::Format::UNKNOWN},
        {"ktx", {0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {"other", {1, 2, 3, 4, 5, 6}, Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), c.format)
            << c.name;
    }
}

TEST(ImageTest, EmptyInputFailsBeforeDetection) {
    LogCapture log;
    ImageHolder img;
    const unsigned char byte = 0x89;
    // Null data, zero length and negative length are each refused, and the file type is still
    // UNKNOWN afterwards.
    EXPECT_FALSE(img->initWithImageData(nullptr, 10));
    EXPECT_FALSE(img->initWithImageData(&byte, 0));
    EXPECT_FALSE(img->initWithImageData(&byte, -1));
    EXPECT_EQ(img->getFileType(), Image::Format::UNKNOWN);
    EXPECT_FALSE(log.lines().empty());
}

TEST(ImageTest, PngColourTypesBecomeTheirRenderFormats) {
    struct Case {
        const char* name;
        PngParams params;
        PixelFormat format;
        bool premultiplied;
        Bytes pixels;
    } cases[] = {
        {"rgba premultiplied",
         {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgbaRows({{200, 100, 50, 128}, {10, 20, 30, 255}})},
         PixelFormat::RGBA8888,
         true,
         {100, 50, 25, 128, 10, 20, 30, 255}},
        {"palette with transparency",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {200, 100, 50, 1, 2, 3}, {128}},
         PixelFormat::RGBA8888,
         true,
         {100, 50, 25, 128, 1, 2, 3, 255}},
        {"palette without transparency",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {200, 100, 50, 1, 2, 3}, {}},
         PixelFormat::RGB888,
         false,
         {1, 2, 3, 200, 100, 50}},
        {"16-bit grey", {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}}, PixelFormat::I8, false, {0x12, 0xAB}},
        {"1-bit grey", {3, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}}, PixelFormat::I8, false, {255, 0, 255}},
        {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 60}}, PixelFormat::AI88, false, {90, 60}},
        {"rgb", {1, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}}, PixelFormat::RGB888, false, {1, 2, 3, 4, 5, 6}},
    };
    // Worked cases from the table: RGBA 200,100,50 at alpha 128 becomes 100,50,25 (200 × 128 / 255
    // ≈ 100). A palette with tRNS becomes premultiplied RGBA, with the second entry opaque;
    // without tRNS it is RGB888. 16-bit grey keeps the high bytes 0x12 and 0xAB, and 1-bit grey
    // 0xA0 holds the bits 1,0,1, widened to 255,0,255.
    for (const Case& c : cases) {
        const Bytes file = encodePng(c.params);
        ImageHolder img;
        ASSERT_TRUE(img->initWithImageData(file.data(), static_cast<ssize_t>(file.size()))) << c.name;
        EXPECT_EQ(img->getFileType(), Image::Format::PNG) << c.name;
        EXPECT_EQ(img->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(img->hasPremultipliedAlpha(), c.premultiplied) << c.name;
        // Width and height must match the values written into the PNG header.
        EXPECT_EQ(img->getWidth(), c.params.width);
        EXPECT_EQ(img->getHeight(), c.params.height);
        ASSERT_EQ(img->getDataLen(), static_cast<ssize_t>(c.pixels.size())) << c.name;
        EXPECT_EQ(Bytes(img->getData(), img->getData() + img->getDataLen()), c.pixels) << c.name;
    }
}

// A 9-byte PNG is detected as PNG and fails inside libpng, while the 8-byte signature alone is not
// detected and goes to the TGA loader; both failures log, hence at least two lines.
TEST(ImageTest, PngWithOnlyOneByteAfterTheSignatureFailsInTheLibrary) {
    LogCapture log;
    const Bytes nine = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0};
    ImageHolder img;
    EXPECT_FALSE(img->initWithImageData(nine.data(), 9));
    EXPECT_EQ(img->getFileType(), Image::Format::PNG);
    const Bytes eight(nine.begin(), nine.end() - 1);
    ImageHolder other;
    EXPECT_FALSE(other->initWithImageData(eight.data(), 8));
    EXPECT_EQ(other->getFileType(), Image::Format::UNKNOWN);  // went to the TGA loader
    EXPECT_GE(log.lines().size(), 2u);
}

TEST(ImageTest, JpegGreyAndColour) {
    // An 8x8 grey JPEG of constant 77 decodes to one byte per pixel (I8, 64 bytes), and lossy
    // coding allows ±2 on a sample.
    const Bytes grey = encodeJpeg(8, 8, 1, Bytes(64, 77));
    ImageHolder g;
    ASSERT_TRUE(g->initWithImageData(grey.data(), static_cast<ssize_t>(grey.size())));
    EXPECT_EQ(g->getRenderFormat(), PixelFormat::I8);
    EXPECT_EQ(g->getDataLen(), 64);
    EXPECT_NEAR(g->getData()[10], 77, 2);
    EXPECT_FALSE(g->hasPremultipliedAlpha());

    Bytes rgb;
    for (int i = 0; i < 16 * 8; ++i) {
        rgb.insert(rgb.end(), {200, 40, 90});
    }
    const Bytes colour = encodeJpeg(16, 8, 3, rgb);
    ImageHolder c;
    ASSERT_TRUE(c->initWithImageData(colour.data(), static_cast<ssize_t>(colour.size())));
    EXPECT_EQ(c->getFileType(), Image::Format::JPG);
    EXPECT_EQ(c->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(c->getWidth(), 16);
    EXPECT_EQ(c->getHeight(), 8);
    ASSERT_EQ(c->getDataLen(), 16 * 8 * 3);
    for (int ch = 0; ch < 3; ++ch) {
        // Pixel 20 starts at byte 60 of the 3-byte-per-pixel output; a flat colour may drift by ±4
        // per channel through JPEG.
        EXPECT_NEAR(c->getData()[3 * 20 + ch], rgb[ch], 4) << ch;
    }
}

// The TIFF file with the value of its first directory's tag `tag` (a SHORT
// or LONG) replaced.
Bytes withTiffTag(Bytes file, uint16_t tag, uint32_t value) {
    // Reads a little-endian 16-bit value; the first directory's offset is taken as the
    // little-endian 32-bit word at byte 4.
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(file[at] | (file[at + 1] << 8)); };
    const size_t ifd = u16(4) | (u16(6) << 16);
    const uint32_t entries = u16(ifd);
    for (uint32_t i = 0; i < entries; ++i) {
        // Each directory entry is 12 bytes after the 2-byte entry count: tag, type, count, then
        // the value field at +8.
        const size_t entry = ifd + 2 + 12 * i;
        if (u16(entry) == tag) {
            // Type 3 is SHORT in TIFF, so only two value bytes are written; for any other type
            // four bytes are written.
            const bool isShort = u16(entry + 2) == 3;
            for (size_t b = 0; b < (isShort ? 2u : 4u); ++b) {
                file[entry + 8 + b] = static_cast<unsigned char>(value >> (8 * b));
            }
            return file;
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return file;
}

// A header that declares more pixels than its strips hold once loaded as a
// texture of whatever the raster held: now refused.
TEST(ImageTest, TiffWiderOrTallerThanItsDataIsRefused) {
    const Bytes pixels(2 * 2 * 4, 0x7F);
    const Bytes good = encodeTiff(2, 2, pixels);
    // Tag 256 is the image width and 257 the height: 1000 makes either side far larger than the
    // 2x2 strip, and width 3 is just one column too wide.
    for (const auto& [tag, value] : {std::pair<uint16_t, uint32_t>{256, 1000}, {257, 1000}, {256, 3}}) {
        SCOPED_TRACE(testing::Message() << "tag " << tag << " = " << value);
        const Bytes file = withTiffTag(good, tag, value);
        LogCapture log;
        ImageHolder img;
        EXPECT_FALSE(img->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_FALSE(log.lines().empty());
    }
    ImageHolder img;
    // The unmodified file must still decode, so the refusals above come from the changed tag.
    EXPECT_TRUE(img->initWithImageData(good.data(), static_cast<ssize_t>(good.size())));
}

TEST(ImageTest, TiffAndWebpDecodeToPremultipliedRgba) {
    // Four pixels: three opaque, and one half transparent with straight colour 200,100,50 at alpha
    // 128.
    const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 200, 100, 50, 128};
    const struct Case {
        const char* name;
        Bytes file;
        Image::Format format;
    } cases[] = {
        {"TIFF", encodeTiff(2, 2, pixels), Image::Format::TIFF},
        {"WebP", encodeWebpLossless(2, 2, pixels), Image::Format::WEBP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHolder img;
        ASSERT_TRUE(img->initWithImageData(c.file.data(), static_cast<ssize_t>(c.file.size())));
        EXPECT_EQ(img->getFileType(), c.format);
        EXPECT_EQ(img->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(img->hasPremultipliedAlpha());
        ASSERT_EQ(img->getDataLen(), 16);
        const unsigned char* d = img->getData();
        EXPECT_EQ(Bytes(d, d + 12), Bytes(pixels.begin(), pixels.begin() + 12));  // top-left first
        // The flag says premultiplied, so the colours of the half-transparent texel are.
        EXPECT_NEAR(d[12], 100, 1);
        EXPECT_NEAR(d[13], 50, 1);
        EXPECT_NEAR(d[14], 25, 1);
        EXPECT_EQ(d[15], 128);
    }
}

// `count` run-length packets of 128 copies of one 32-bit pixel.
Bytes rlePackets(int count) {
    // Each packet header 0xFF has the run bit set and a count of 127 + 1 = 128, followed by one
    // 4-byte pixel; 129 packets describe 16512 pixels.
    Bytes body;
    for (int i = 0; i < count; ++i) {
        body.insert(body.end(), {0xFF, 1, 2, 3, 4});
    }
    return body;
}

TEST(ImageTest, TgaKindsAndOrientation) {
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
        PixelFormat format;
        Bytes pixels;
    } cases[] = {
        {"32-bit swaps to RGBA", makeTga(2, 32, 1, 1, 0, {1, 2, 3, 4}), true, PixelFormat::RGBA8888, {3, 2, 1, 4}},
        {"24-bit", makeTga(2, 24, 2, 1, 0, {1, 2, 3, 4, 5, 6}), true, PixelFormat::RGB888, {3, 2, 1, 6, 5, 4}},
        {"16-bit as stored", makeTga(2, 16, 2, 1, 0, {0x1F, 0x80, 0xE0, 0x03}), true, PixelFormat::RGB5A1,
         {0x1F, 0x80, 0xE0, 0x03}},
        {"grey", makeTga(3, 8, 2, 2, 0, {1, 2, 3, 4}), true, PixelFormat::I8, {1, 2, 3, 4}},
        {"top-to-bottom rows are reversed", makeTga(3, 8, 2, 2, 0x20, {1, 2, 3, 4}), true, PixelFormat::I8,
         {3, 4, 1, 2}},
        {"image-ID field is skipped", makeTga(3, 8, 2, 1, 0, {7, 8}, {'i', 'd'}), true, PixelFormat::I8, {7, 8}},
        {"run-length: run of 3 then 1 literal",
         makeTga(10, 24, 4, 1, 0, {0x82, 1, 2, 3, 0x00, 4, 5, 6}), true, PixelFormat::RGB888,
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4}},
        {"run-length literals", makeTga(10, 32, 2, 1, 0, {0x01, 1, 2, 3, 4, 5, 6, 7, 8}), true,
         PixelFormat::RGBA8888, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"colour-mapped", makeTga(1, 8, 1, 1, 0, {0}), false, PixelFormat::NONE, {}},
        {"unsupported type", makeTga(9, 8, 1, 1, 0, {0}), false, PixelFormat::NONE, {}},
        {"grey with 16 bits", makeTga(3, 16, 1, 1, 0, {0, 0}), false, PixelFormat::NONE, {}},
        {"short pixel data", makeTga(2, 32, 2, 2, 0, {1, 2, 3, 4}), false, PixelFormat::NONE, {}},
        {"short run-length data", makeTga(10, 24, 4, 1, 0, {0x81, 1, 2, 3}), false, PixelFormat::NONE, {}},
        {"zero width", makeTga(2, 32, 0, 1, 0, {}), false, PixelFormat::NONE, {}},
        // The side limit of every decoder, before any allocation: the data
        // here would fill the image.
        {"one side over 16384", makeTga(10, 32, 16385, 1, 0, rlePackets(129)), false, PixelFormat::NONE, {}},
        {"32767 square", makeTga(10, 32, 32767, 32767, 0, rlePackets(4)), false, PixelFormat::NONE, {}},
    };
    // TGA stores BGR(A), so 32-bit 1,2,3,4 reads back as 3,2,1,4; descriptor 0x20 reverses the
    // rows of a 2x2 grey image to 3,4,1,2; run-length header 0x82 repeats the next pixel 3 times,
    // and 0x00 starts a one-pixel literal packet.
    for (const Case& c : cases) {
        LogCapture log;
        ImageHolder img;
        EXPECT_EQ(img->initWithImageData(c.file.data(), static_cast<ssize_t>(c.file.size())), c.ok) << c.name;
        if (!c.ok) {
            // Every refused file must also leave a log line.
            EXPECT_FALSE(log.lines().empty()) << c.name;
            continue;
        }
        // Only accepted cases reach this point, and they must be typed TGA.
        EXPECT_EQ(img->getFileType(), Image::Format::TGA) << c.name;
        EXPECT_EQ(img->getRenderFormat(), c.format) << c.name;
        // No accepted TGA is flagged premultiplied, including the 32-bit ones.
        EXPECT_FALSE(img->hasPremultipliedAlpha());
        EXPECT_EQ(Bytes(img->getData(), img->getData() + img->getDataLen()), c.pixels) << c.name;
    }
}

TEST(ImageTest, UnwrapsGzipAndCczBuffers) {
    const Bytes png = encodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, {9, 8, 7}});
    // Both wrappers around the same 1x1 RGB PNG must unwrap to the PNG decoder and give the pixel
    // 9,8,7.
    for (const Bytes& wrapped : {gzipWrap(png), cczWrap(png)}) {
        ImageHolder img;
        ASSERT_TRUE(img->initWithImageData(wrapped.data(), static_cast<ssize_t>(wrapped.size())));
        EXPECT_EQ(img->getFileType(), Image::Format::PNG);
        EXPECT_EQ(Bytes(img->getData(), img->getData() + 3), Bytes({9, 8, 7}));
    }
    // A CCZ wrapped around a PVR v2 file is also unwrapped and typed PVR.
    const Bytes pvr = makePvrV2(0x12, 1, 1, {1, 2, 3, 4});
    const Bytes ccz = cczWrap(pvr);
    ImageHolder img;
    ASSERT_TRUE(img->initWithImageData(ccz.data(), static_cast<ssize_t>(ccz.size())));
    EXPECT_EQ(img->getFileType(), Image::Format::PVR);

    LogCapture log;
    // Starts like a gzip stream, but the body does not inflate, so the image must fail and log.
    Bytes badGzip = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3};
    ImageHolder bad;
    EXPECT_FALSE(bad->initWithImageData(badGzip.data(), static_cast<ssize_t>(badGzip.size())));
    EXPECT_FALSE(log.lines().empty());
}

TEST(ImageTest, RawDataCopiesFourBytesPerPixel) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 99, 99};
    ImageHolder img;
    // A zero width or zero height is refused.
    EXPECT_FALSE(img->initWithRawData(pixels.data(), 16, 0, 2, 8, false));
    EXPECT_FALSE(img->initWithRawData(pixels.data(), 16, 2, 0, 8, false));
    // Four bytes per pixel are copied: 2x2 takes 16 bytes, and the two trailing 99s are ignored.
    ASSERT_TRUE(img->initWithRawData(pixels.data(), 1, 2, 2, 8, true));  // length is not used
    EXPECT_EQ(img->getDataLen(), 16);
    EXPECT_EQ(Bytes(img->getData(), img->getData() + 16), Bytes(pixels.begin(), pixels.begin() + 16));
    EXPECT_EQ(img->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(img->getFileType(), Image::Format::RAW_DATA);
    EXPECT_TRUE(img->hasPremultipliedAlpha());
    EXPECT_EQ(img->getBitPerPixel(), 32);
    EXPECT_TRUE(img->hasAlpha());
    EXPECT_FALSE(img->isCompressed());

    // A fresh Image reports no render format, 0 bits per pixel, no alpha and not compressed, yet
    // reports premultiplied alpha as true.
    ImageHolder empty;
    EXPECT_EQ(empty->getBitPerPixel(), 0);
    EXPECT_FALSE(empty->hasAlpha());
    EXPECT_FALSE(empty->isCompressed());
    EXPECT_TRUE(empty->hasPremultipliedAlpha());
    EXPECT_EQ(empty->getRenderFormat(), PixelFormat::NONE);
}

TEST(ImageTest, LoadsFilesByPath) {
    // Named per process: test programs run side by side.
    const std::string path = ::testing::TempDir() + "/kiln_image_test_" + std::to_string(::getpid()) + ".png";
    // A 1x1 grey PNG of value 42, read back below as the first data byte.
    writeFile(path, encodePng({1, 1, PNG_COLOR_TYPE_GRAY, 8, {42}}));
    ImageHolder img;
    ASSERT_TRUE(img->initWithImageFile(path));
    EXPECT_EQ(img->getFilePath(), path);
    EXPECT_EQ(img->getData()[0], 42);
    ImageHolder threaded;
    // The thread-safe loader must record the path as well.
    ASSERT_TRUE(threaded->initWithImageFileThreadSafe(path));
    EXPECT_EQ(threaded->getFilePath(), path);
    std::remove(path.c_str());

    LogCapture log;
    ImageHolder missing;
    // A missing file fails and logs.
    EXPECT_FALSE(missing->initWithImageFile(::testing::TempDir() + "/kiln_no_such_image.png"));
    EXPECT_FALSE(log.lines().empty());
}

TEST(ImageTest, DecodersRunOnSeveralThreadsAtOnce) {
    // The texture loader decodes on its own thread while the main thread may too.
    const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 200, 100, 50, 128};
    const std::vector<Bytes> files = {
        encodePng({2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, pixels}),
        encodeJpeg(8, 8, 1, Bytes(64, 99)),
        encodeTiff(2, 2, pixels),
        encodeWebpLossless(2, 2, pixels),
        makeTga(2, 32, 2, 2, 0, pixels),
    };
    // The expected bytes come from one single-threaded decode of each file, so the threads only
    // need to agree with it.
    std::vector<Bytes> expected;
    for (const Bytes& f : files) {
        ImageHolder img;
        ASSERT_TRUE(img->initWithImageData(f.data(), static_cast<ssize_t>(f.size())));
        expected.emplace_back(img->getData(), img->getData() + img->getDataLen());
    }
    // One counter per thread, indexed by t, so no two threads write the same element.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each of the 4 threads decodes all five files 25 times with its own Image objects; a
        // failed decode or differing bytes counts as a mismatch.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                for (size_t i = 0; i < files.size(); ++i) {
                    Image* img = new Image();
                    const bool ok = img->initWithImageData(files[i].data(), static_cast<ssize_t>(files[i].size()));
                    if (!ok || Bytes(img->getData(), img->getData() + img->getDataLen()) != expected[i]) {
                        ++mismatches[static_cast<size_t>(t)];
                    }
                    img->release();
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
