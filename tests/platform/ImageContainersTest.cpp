/*
 * Tests how Image reads PVR (versions 2 and 3), PKM, DDS and KTX containers, and when it keeps a
 * level as stored or decodes it to plain pixels. Each test fixes the GPU capabilities Image sees
 * with a SupportOverride, builds a file in memory with the imagefixtures helpers, and feeds it
 * through decode or one of the format-specific init calls. Kept levels must point into one shared
 * buffer in file order. Decoded levels are checked pixel by pixel. Refused files must leave a log
 * line behind, and in the level-walk test they must also leave no data and no mipmaps.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageFixtures.h"
#include "platform/Etc1Codec.h"
#include "platform/Image.h"

using kiln::Image;
using kiln::ImageTextureSupport;
using PixelFormat = kiln::PixelFormat;
using namespace imagefixtures;

namespace {

// Owns one freshly made Image for a test scope and calls release on it at scope exit, so a failing
// ASSERT still gives the image up; operator-> lets tests write img->call() as if holding the
// pointer.
struct ImageHolder {
    Image* image = new Image();
    ~ImageHolder() { image->release(); }
    Image* operator->() const { return image; }
};

// Pretends the GPU has (or lacks) compressed formats for one test.
struct SupportOverride {
    // Installs the given capabilities as the process-wide override for Image. The destructor sets
    // it back to nullptr, not to any earlier override, so the effect ends with the scope.
    explicit SupportOverride(const ImageTextureSupport& support) { Image::setTextureSupportOverride(&support); }
    ~SupportOverride() { Image::setTextureSupportOverride(nullptr); }
};

// Only non-power-of-two sizes are allowed: no compressed format is reported, which forces every
// compressed level onto the software decoders. A default ImageTextureSupport{} lacks even npot.
ImageTextureSupport noSupport() {
    ImageTextureSupport s;
    s.npot = true;
    return s;
}

ImageTextureSupport fullSupport() {
    ImageTextureSupport s;
    s.npot = s.pvrtc = s.s3tc = s.atitc = s.bgra8888 = true;
    return s;
}

bool decode(ImageHolder& img, const Bytes& file) {
    return img->initWithImageData(file.data(), static_cast<ssize_t>(file.size()));
}

// Yields start, start+1, … as bytes, wrapping modulo 256 through the cast; sequence(16) is 1..16,
// so a byte's value shows its offset plus one.
Bytes sequence(size_t n, unsigned char start = 1) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<unsigned char>(start + i);
    }
    return out;
}

// 4x4 PVRTC blocks, all of one opaque colour (A = B, modulation 0).
Bytes uniformPvrtc(int blocks, uint16_t colour555) {
    // Four blocks give 32 bytes, the size tests use for an 8x8 level at 4 bits per pixel (2x2
    // blocks of 8 bytes).
    Bytes out;
    for (int i = 0; i < blocks; ++i) {
        const Bytes b = pvrtcOpaqueBlock(colour555, colour555, 0, false);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// An ETC1 block in individual mode with both halves one 4-bit colour and
// every pixel at the small positive modifier of table 0 (+2).
Bytes flatEtcBlock(unsigned r4, unsigned g4, unsigned b4) {
    // Each nibble is written into both halves of its byte, and the last five bytes are zero,
    // selecting table 0 and modifier index 0 for every pixel. Expanded, r4 = 8 becomes 0x88, and
    // +2 gives 0x8A.
    return {static_cast<unsigned char>((r4 << 4) | r4), static_cast<unsigned char>((g4 << 4) | g4),
            static_cast<unsigned char>((b4 << 4) | b4), 0, 0, 0, 0, 0};
}

}  // namespace

TEST(ImageContainersTest, PvrV2PlainLevelsPointIntoOneBuffer) {
    SupportOverride support(noSupport());
    // Three RGBA levels, 4x4, 2x2 and 1x1: 64 + 16 + 4 = 84 bytes. Offsets are expected at 0, 64
    // and 80 of the one data buffer.
    const Bytes payload = sequence(4 * 4 * 4 + 2 * 2 * 4 + 4);
    const Bytes file = makePvrV2(0x12, 4, 4, payload);
    ImageHolder img;
    ASSERT_TRUE(decode(img, file));
    EXPECT_EQ(img->getFileType(), Image::Format::PVR);
    EXPECT_EQ(img->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(img->isUnpacked());
    ASSERT_EQ(img->getNumberOfMipmaps(), 3);
    const int lengths[3] = {64, 16, 4};
    size_t offset = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(img->getMipmaps()[i].len, lengths[i]);
        EXPECT_EQ(img->getMipmaps()[i].address, img->getData() + offset);
        offset += lengths[i];
    }
    EXPECT_EQ(Bytes(img->getData(), img->getData() + img->getDataLen()), payload);
}

TEST(ImageContainersTest, PvrV2PvrtcIsDecodedOnlyWithoutGpuSupport) {
    // 2x2 blocks of 8 bytes give the 32-byte level checked below when the GPU takes it as is.
    const Bytes payload = uniformPvrtc(4, 0x7C00);  // 8x8 pixels, 2x2 blocks, pure red
    const Bytes file = makePvrV2(0x19, 8, 8, payload);
    {
        SupportOverride support(fullSupport());
        ImageHolder img;
        ASSERT_TRUE(decode(img, file));
        EXPECT_EQ(img->getRenderFormat(), PixelFormat::PVRTC4A);
        EXPECT_FALSE(img->isUnpacked());
        ASSERT_EQ(img->getNumberOfMipmaps(), 1);
        EXPECT_EQ(img->getMipmaps()[0].len, 32);
    }
    {
        SupportOverride support(noSupport());
        ImageHolder img;
        ASSERT_TRUE(decode(img, file));
        EXPECT_EQ(img->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(img->isUnpacked());
        ASSERT_EQ(img->getDataLen(), 8 * 8 * 4);
        for (int p = 0; p < 64; ++p) {
            const unsigned char* px = img->getData() + p * 4;
            EXPECT_EQ(px[0], 255);
            EXPECT_EQ(px[1], 0);
            EXPECT_EQ(px[2], 0);
            EXPECT_EQ(px[3], 255);
        }
    }
}

TEST(ImageContainersTest, PvrV2RefusalsAndPremultipliedFlag) {
    const Bytes rgba = sequence(16);
    struct Case {
        const char* name;
        Bytes file;
        ImageTextureSupport support;
        bool ok;
    } cases[] = {
        {"non-power-of-two without support", makePvrV2(0x12, 3, 1, Bytes(12, 0)), ImageTextureSupport{}, false},
        {"non-power-of-two with support", makePvrV2(0x12, 3, 1, Bytes(12, 0)), noSupport(), true},
        {"unknown format code", makePvrV2(0x14, 2, 2, rgba), noSupport(), false},
        {"BGRA without support", makePvrV2(0x1A, 2, 2, rgba), noSupport(), false},
        {"BGRA with support", makePvrV2(0x1A, 2, 2, rgba), fullSupport(), true},
        {"declared length past the data", makePvrV2(0x12, 2, 2, rgba, 64), noSupport(), false},
        {"level shorter than its size", makePvrV2(0x12, 2, 2, Bytes(10, 0)), noSupport(), false},
        {"no levels", makePvrV2(0x12, 2, 2, Bytes()), noSupport(), false},
    };
    // A fresh LogCapture per case means the non-empty check on refusals sees only that case's
    // lines.
    for (const Case& c : cases) {
        LogCapture log;
        SupportOverride support(c.support);
        ImageHolder img;
        EXPECT_EQ(decode(img, c.file), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(log.lines().empty()) << c.name;
        }
    }
    // The premultiplied flag is process-wide state, so it is set before each decode. It is reset
    // to false afterwards so later tests see the default.
    SupportOverride support(noSupport());
    for (bool flag : {true, false}) {
        Image::setPVRImagesHavePremultipliedAlpha(flag);
        ImageHolder img;
        ASSERT_TRUE(decode(img, makePvrV2(0x12, 2, 2, rgba)));
        EXPECT_EQ(img->hasPremultipliedAlpha(), flag);
    }
    Image::setPVRImagesHavePremultipliedAlpha(false);
}

TEST(ImageContainersTest, PvrV3FormatsAndLevels) {
    SupportOverride support(noSupport());
    const uint64_t rgba8888 = 0x0808080861626772ULL;
    ImageHolder plain;
    // Two levels of 2x2 RGBA take 16 + 4 = 20 bytes, after 12 bytes of 0xEE metadata. Level 0 must
    // start at byte value 1 and level 1 at 17, proving the metadata was skipped.
    ASSERT_TRUE(decode(plain, makePvrV3(rgba8888, 2, 2, 2, 0, sequence(16 + 4), Bytes(12, 0xEE))));
    EXPECT_EQ(plain->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(plain->hasPremultipliedAlpha());  // always, whatever the flags
    ASSERT_EQ(plain->getNumberOfMipmaps(), 2);
    EXPECT_EQ(plain->getMipmaps()[0].address[0], 1);  // metadata skipped
    EXPECT_EQ(plain->getMipmaps()[1].address[0], 17);
    EXPECT_EQ(plain->getMipmaps()[1].len, 4);

    ImageHolder grey;
    // A 4x1 image at one byte per pixel needs 4 bytes, read as I8.
    ASSERT_TRUE(decode(grey, makePvrV3(0x000000080000006CULL, 4, 1, 1, 2, sequence(4))));
    EXPECT_EQ(grey->getRenderFormat(), PixelFormat::I8);

    // ETC1 has no hardware path: the levels are decoded into RGB888.
    ImageHolder etc;
    // One 4x4 block becomes 4*4*3 = 48 RGB bytes. The first pixel is 0x88+2, 0x44+2, 0x22+2.
    ASSERT_TRUE(decode(etc, makePvrV3(6, 4, 4, 1, 0, flatEtcBlock(8, 4, 2))));
    EXPECT_EQ(etc->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_TRUE(etc->isUnpacked());
    ASSERT_EQ(etc->getDataLen(), 4 * 4 * 3);
    EXPECT_EQ(etc->getData()[0], 0x88 + 2);
    EXPECT_EQ(etc->getData()[1], 0x44 + 2);
    EXPECT_EQ(etc->getData()[2], 0x22 + 2);

    // PVRTC 2 bits per pixel, 16x8 pixels = 2x2 blocks.
    ImageHolder pvrtc;
    // At 2 bits per pixel a block spans 8x4 pixels, so 16x8 is 2x2 blocks = 32 bytes. Green must
    // come out with G = 255.
    ASSERT_TRUE(decode(pvrtc, makePvrV3(1, 16, 8, 1, 0, uniformPvrtc(4, 0x03E0))));
    EXPECT_EQ(pvrtc->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(pvrtc->getData()[1], 255);

    struct Case {
        const char* name;
        Bytes file;
        ImageTextureSupport support;
    } failures[] = {
        {"DXT1 without S3TC", makePvrV3(7, 4, 4, 1, 0, Bytes(8, 0)), noSupport()},
        {"DXT1 with S3TC", makePvrV3(7, 4, 4, 1, 0, Bytes(8, 0)), fullSupport()},
        {"unknown code", makePvrV3(0x1234, 4, 4, 1, 0, Bytes(64, 0)), noSupport()},
        {"BGRA without support", makePvrV3(0x0808080861726762ULL, 1, 1, 1, 0, Bytes(4, 0)), noSupport()},
        {"metadata past the end", makePvrV3(rgba8888, 1, 1, 1, 0, Bytes(4, 0), Bytes(3, 0)), noSupport()},
        {"more levels than data", makePvrV3(rgba8888, 2, 2, 3, 0, Bytes(20, 0)), noSupport()},
        {"ETC1 with ETC support", makePvrV3(6, 4, 4, 1, 0, Bytes(8, 0)), [] {
             ImageTextureSupport s = noSupport();
             s.etc = true;
             return s;
         }()},
    };
    // Both DXT1 cases and the ETC1-with-ETC-support case are expected to fail here, whatever the
    // support flags say.
    for (Case& c : failures) {
        if (std::string(c.name) == "metadata past the end") {
            // Dropping 5 bytes removes all 4 data bytes and reaches into the 3 metadata bytes, so
            // the declared metadata runs past the end.
            c.file.resize(c.file.size() - 5);  // cut into the metadata
        }
        LogCapture log;
        SupportOverride inner(c.support);
        ImageHolder img;
        EXPECT_FALSE(decode(img, c.file)) << c.name;
        EXPECT_FALSE(log.lines().empty()) << c.name;
    }
}

// Both PVR versions walk their levels one way: kept in place where the GPU
// takes the format, else decoded into buffers of their own; a short or
// undecodable level fails the whole image with a line naming it.
TEST(ImageContainersTest, PvrLevelsOfBothVersionsKeptOrDecoded) {
    const uint64_t rgba8888 = 0x0808080861626772ULL;
    // 32 bytes of red for the 8x8 level plus 32 of green for the 4x4 level make 64 bytes. The
    // smaller level still takes 2x2 blocks, the minimum a PVRTC level occupies.
    Bytes levels = uniformPvrtc(4, 0x7C00);  // 8x8, red
    const Bytes green = uniformPvrtc(4, 0x03E0);  // 4x4, padded to 2x2 blocks
    levels.insert(levels.end(), green.begin(), green.end());
    struct Version {
        const char* name;
        Bytes file;
    } versions[] = {
        {"version 2", makePvrV2(0x19, 8, 8, levels)},
        {"version 3", makePvrV3(3, 8, 8, 2, 0, levels)},
    };
    for (const Version& v : versions) {
        SCOPED_TRACE(v.name);
        {
            // With full support both levels stay compressed in one buffer, at offsets 0 and 32,
            // and the bytes are exactly the file's level data.
            SupportOverride support(fullSupport());
            ImageHolder img;
            ASSERT_TRUE(decode(img, v.file));
            EXPECT_FALSE(img->isUnpacked());
            ASSERT_EQ(img->getNumberOfMipmaps(), 2);
            EXPECT_EQ(img->getMipmaps()[0].address, img->getData());
            EXPECT_EQ(img->getMipmaps()[1].address, img->getData() + 32);
            EXPECT_EQ(img->getMipmaps()[1].len, 32);
            EXPECT_EQ(Bytes(img->getData(), img->getData() + img->getDataLen()), levels);
        }
        // Without support each level is decoded on its own: 8*8*4 = 256 bytes for level 0, which
        // is also what getData returns, and 4*4*4 = 64 bytes for level 1.
        SupportOverride support(noSupport());
        ImageHolder img;
        ASSERT_TRUE(decode(img, v.file));
        EXPECT_TRUE(img->isUnpacked());
        ASSERT_EQ(img->getNumberOfMipmaps(), 2);
        EXPECT_EQ(img->getData(), img->getMipmaps()[0].address);
        EXPECT_EQ(img->getDataLen(), 8 * 8 * 4);
        EXPECT_EQ(img->getMipmaps()[1].len, 4 * 4 * 4);
        const unsigned char* small = img->getMipmaps()[1].address;
        EXPECT_EQ(Bytes(small, small + 4), (Bytes{0, 255, 0, 255}));
        EXPECT_EQ(Bytes(img->getData(), img->getData() + 4), (Bytes{255, 0, 0, 255}));
    }

    struct Failure {
        const char* name;
        Bytes file;
        const char* line;
    } failures[] = {
        // 24 pixels make six blocks across, which PVRTC cannot hold.
        {"version 2, undecodable", makePvrV2(0x19, 24, 8, Bytes(96, 0)), "Image: can't decompress PVRTC level 0"},
        {"version 3, undecodable", makePvrV3(3, 24, 8, 1, 0, Bytes(96, 0)), "Image: can't decode PVR level 0"},
        {"version 2, short second level", makePvrV2(0x12, 2, 2, Bytes(18, 0)), "Image: PVR level 1 is short"},
        {"version 3, short second level", makePvrV3(rgba8888, 2, 2, 2, 0, Bytes(18, 0)),
         "Image: PVR level 1 is short"},
    };
    // Failures must name the level in the log and leave no partial result: null data and zero
    // mipmaps.
    SupportOverride support(noSupport());
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        LogCapture log;
        ImageHolder img;
        // The short cases give 18 bytes to 2x2 RGBA: level 0 takes 16, leaving 2 where level 1
        // needs 4.
        EXPECT_FALSE(decode(img, f.file));
        EXPECT_TRUE(log.contains(f.line));
        EXPECT_EQ(img->getData(), nullptr);
        EXPECT_EQ(img->getNumberOfMipmaps(), 0);
    }
}

TEST(ImageContainersTest, PkmDecodesEtc1InSoftware) {
    SupportOverride support(noSupport());
    // 6x5 pixels need 2x2 blocks; the decoder crops to the real size.
    Bytes blocks;
    // Block i has red nibble i+1, green 0 and blue 15, so each block can be told apart by red.
    // Blue 0xFF+2 is expected to clamp to 255.
    for (int i = 0; i < 4; ++i) {
        const Bytes b = flatEtcBlock(static_cast<unsigned>(i + 1), 0, 15);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    ImageHolder img;
    // 6x5 rounds up to 2x2 blocks = 32 bytes. The output is cropped to 6*5*3 = 90 bytes.
    ASSERT_TRUE(decode(img, makePkm(6, 5, blocks)));
    EXPECT_EQ(img->getFileType(), Image::Format::ETC);
    EXPECT_EQ(img->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(img->getWidth(), 6);
    EXPECT_EQ(img->getHeight(), 5);
    ASSERT_EQ(img->getDataLen(), 6 * 5 * 3);
    // Pixel (5, 4) lies in block (1, 1), the fourth: red 4 -> 0x44 + 2.
    const unsigned char* px = img->getData() + (4 * 6 + 5) * 3;
    // The offset is (4*6+5)*3 = 87. Green 0 gives 0x00+2 = 2.
    EXPECT_EQ(px[0], 0x44 + 2);
    EXPECT_EQ(px[1], 2);
    EXPECT_EQ(px[2], 255);

    Bytes zero = makePkm(4, 4, Bytes(8, 0));
    // Bytes 12 and 13 are the width field, per the comment. Zeroing them must make initWithETCData
    // fail.
    zero[12] = zero[13] = 0;  // width 0 (encoded width 4 is still within 4)
    Bytes badFormat = makePkm(4, 4, Bytes(8, 0));
    // A non-zero byte 7 must make isEtc reject the header.
    badFormat[7] = 1;
    struct Case {
        const char* name;
        Bytes file;
        ImageTextureSupport support;
    } failures[] = {
        {"short block data", makePkm(8, 4, Bytes(8, 0)), noSupport()},
        {"zero width", zero, noSupport()},
        {"device reports ETC", makePkm(4, 4, Bytes(8, 0)), [] {
             ImageTextureSupport s = noSupport();
             s.etc = true;
             return s;
         }()},
    };
    // An 8x4 image needs 2 blocks (16 bytes), so the 8 given is short. A device reporting ETC
    // support is also expected to be refused by initWithETCData.
    for (const Case& c : failures) {
        LogCapture log;
        SupportOverride inner(c.support);
        ImageHolder failing;
        EXPECT_FALSE(failing->initWithETCData(c.file.data(), static_cast<ssize_t>(c.file.size()))) << c.name;
        EXPECT_FALSE(log.lines().empty()) << c.name;
    }
    EXPECT_FALSE(Image::isEtc(badFormat.data(), static_cast<ssize_t>(badFormat.size())));
}

TEST(ImageContainersTest, DdsLevelsWithAndWithoutS3tc) {
    // 8x8 DXT1: 4 blocks, then a 4x4 level of 1 block and a 2x2 level of 1 block.
    Bytes payload;
    // In the decoded path this white block is expected to give 248, not 255, in the first channel
    // byte, with alpha 255.
    const Bytes whiteBlock = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};  // c0 = c1 = white, index 0
    for (int i = 0; i < 6; ++i) {
        payload.insert(payload.end(), whiteBlock.begin(), whiteBlock.end());
    }
    // Levels of 4, 1 and 1 blocks take 32, 8 and 8 bytes, so level 2 starts at 32 + 8 = 40.
    const Bytes file = makeDds("DXT1", 8, 8, 3, payload);
    {
        SupportOverride support(fullSupport());
        ImageHolder img;
        ASSERT_TRUE(decode(img, file));
        EXPECT_EQ(img->getFileType(), Image::Format::S3TC);
        EXPECT_EQ(img->getRenderFormat(), PixelFormat::S3TC_DXT1);
        ASSERT_EQ(img->getNumberOfMipmaps(), 3);
        EXPECT_EQ(img->getMipmaps()[0].len, 32);
        EXPECT_EQ(img->getMipmaps()[1].len, 8);
        EXPECT_EQ(img->getMipmaps()[2].address, img->getData() + 40);
    }
    {
        SupportOverride support(noSupport());
        ImageHolder img;
        ASSERT_TRUE(decode(img, file));
        EXPECT_EQ(img->getRenderFormat(), PixelFormat::RGBA8888);
        // Decoded sizes are 8x8, 4x4 and 2x2 at 4 bytes each: (64 + 16 + 4) * 4 = 336 bytes.
        EXPECT_EQ(img->getDataLen(), (64 + 16 + 4) * 4);
        ASSERT_EQ(img->getNumberOfMipmaps(), 3);
        EXPECT_EQ(img->getMipmaps()[0].address[0], 248);
        EXPECT_EQ(img->getMipmaps()[0].address[3], 255);
        EXPECT_EQ(img->getMipmaps()[1].address[1], 255);
        // A level under 4 pixels stays transparent black.
        EXPECT_EQ(Bytes(img->getMipmaps()[2].address, img->getMipmaps()[2].address + 16), Bytes(16, 0));
    }
    // DXT5 at 8x8 needs 4 blocks of 16 = 64 bytes (63 given). Two DXT1 levels need 32 + 8 = 40
    // bytes (32 given). A 0x40000000 square holds 2^60 pixels and must be refused with a log line.
    struct Case {
        const char* name;
        Bytes file;
    } failures[] = {
        {"payload shorter than the levels", makeDds("DXT5", 8, 8, 1, Bytes(63, 0))},
        {"second level missing", makeDds("DXT1", 8, 8, 2, Bytes(32, 0))},
        {"not DXT", makeDds("ABCD", 4, 4, 1, Bytes(16, 0))},
        {"header only", [] {
             Bytes b = makeDds("DXT1", 4, 4, 1, {});
             b.resize(100);
             return b;
         }()},
        {"huge size", makeDds("DXT1", 0x40000000, 0x40000000, 1, Bytes(8, 0))},
    };
    SupportOverride support(noSupport());
    for (const Case& c : failures) {
        LogCapture log;
        ImageHolder img;
        EXPECT_FALSE(img->initWithS3TCData(c.file.data(), static_cast<ssize_t>(c.file.size()))) << c.name;
        EXPECT_FALSE(log.lines().empty()) << c.name;
    }
}

TEST(ImageContainersTest, KtxAtcLevelsWithAndWithoutSupport) {
    const Bytes block = {0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};  // colour 0 = blue bits, index 0
    // Three levels of one 8-byte block each, with 8 as the key/value length argument. In the file
    // each level is preceded by a 4-byte size field.
    const Bytes file = makeKtx(0x8C92, 4, 4, {block, block, block}, 8);
    {
        SupportOverride support(fullSupport());
        ImageHolder img;
        ASSERT_TRUE(decode(img, file));
        EXPECT_EQ(img->getFileType(), Image::Format::ATITC);
        EXPECT_EQ(img->getRenderFormat(), PixelFormat::ATC_RGB);
        ASSERT_EQ(img->getNumberOfMipmaps(), 3);
        // Level 1 follows level 0's 8 bytes plus its own 4-byte size field, hence data + 12.
        EXPECT_EQ(img->getMipmaps()[0].len, 8);
        // Levels skip the 4-byte size field in front of each.
        EXPECT_EQ(img->getMipmaps()[1].address, img->getData() + 12);
    }
    {
        SupportOverride support(noSupport());
        ImageHolder img;
        ASSERT_TRUE(decode(img, file));
        EXPECT_EQ(img->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_EQ(img->getMipmaps()[0].address[0], 248);
        EXPECT_EQ(img->getMipmaps()[0].address[3], 255);
    }
    struct Case {
        const char* name;
        Bytes file;
    } failures[] = {
        {"missing level", makeKtx(0x8C93, 4, 4, {Bytes(16, 0)}, 0)},
        // The header claims almost 2 GiB of key/value data the file does not hold.
        {"key/value data past the end", makeKtx(0x8C92, 4, 4, {}, 0x7FFFFFF0, false)},
        {"not ATC", makeKtx(0x1234, 4, 4, {Bytes(8, 0)}, 0)},
    };
    // Built apart because the case array cannot hold it: one 16-byte level with its last byte
    // removed. The loop swaps it in as the file for the "missing level" case.
    Bytes shortLevel = makeKtx(0x87EE, 4, 4, {Bytes(16, 0)}, 0);
    shortLevel.pop_back();
    SupportOverride support(noSupport());
    for (Case& c : failures) {
        if (std::string(c.name) == "missing level") {
            c.file = shortLevel;
        }
        LogCapture log;
        ImageHolder img;
        EXPECT_FALSE(img->initWithATITCData(c.file.data(), static_cast<ssize_t>(c.file.size()))) << c.name;
        EXPECT_FALSE(log.lines().empty()) << c.name;
    }
}

// Compressed formats map to the plain format their software decode produces when unsupported, and
// stay as they are when supported. Uncompressed formats such as RGB565 are kept either way.
TEST(ImageContainersTest, DevicePixelFormatFollowsSupport) {
    {
        SupportOverride support(noSupport());
        EXPECT_EQ(Image::getDevicePixelFormat(PixelFormat::PVRTC4A), PixelFormat::RGBA8888);
        EXPECT_EQ(Image::getDevicePixelFormat(PixelFormat::PVRTC2), PixelFormat::RGBA8888);
        EXPECT_EQ(Image::getDevicePixelFormat(PixelFormat::ETC), PixelFormat::RGB888);
        EXPECT_EQ(Image::getDevicePixelFormat(PixelFormat::RGB565), PixelFormat::RGB565);
    }
    SupportOverride support(fullSupport());
    EXPECT_EQ(Image::getDevicePixelFormat(PixelFormat::PVRTC4A), PixelFormat::PVRTC4A);
}
