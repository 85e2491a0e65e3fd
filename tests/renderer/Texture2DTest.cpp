/*
 * Exercises Texture2D against a live GL ES 2 test context. It covers the pixel-format table and
 * format names, the CPU conversions between pixel formats, and raw, mipmap, image, DDS and
 * rendered-text uploads. It also checks filter and wrap parameters, partial updates, drawing,
 * point and pixel sizes, and program ownership. The fixture prepares clip-space drawing before
 * each test and resets the static default alpha format to AUTO before and after, because one test
 * changes that shared setting. Drawing tests sample the framebuffer with the support helpers. A
 * conversion returns either a new buffer, which the test frees with std::free, or the caller's own
 * pointer when no conversion applies.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Configuration.h"
#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/Vec2.h"
#include "director/Director.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureTestSupport.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

using PF = Texture2D::PixelFormat;
using Bytes = std::vector<unsigned char>;

// A texture whose format a test can set without uploading (for the
// compressed formats this driver cannot take).
class FormatOnlyTexture : public Texture2D {
public:
    // Writes the protected format field directly, so getStringForFormat can be checked for formats
    // that no upload in this driver would produce.
    void setFormat(PF format) { _pixelFormat = format; }
};

// Reaches the step that stores rendered text pixels.
class TextTexture : public Texture2D {
public:
    using Texture2D::initWithRenderedText;
};

// Copies each 16-bit value in the host's byte order, two bytes per value, so expected buffers
// match a converter that stores uint16_t pixels; words({0xFC00}) yields a two-byte vector.
Bytes words(std::initializer_list<uint16_t> values) {
    Bytes out(values.size() * 2);
    size_t i = 0;
    for (uint16_t v : values) {
        std::memcpy(&out[i * 2], &v, 2);
        ++i;
    }
    return out;
}

class Texture2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT inside SetUp ends the test early when the drawing context cannot be prepared, so
        // no later GL query runs on a bad context.
        ASSERT_TRUE(test::prepareClipSpaceDrawing());
        // The default alpha format is static state shared by every Texture2D, so it is reset here
        // and again in TearDown; otherwise a failed test could leave RGBA4444 or RGBA8888 behind
        // for the next one.
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    }
    void TearDown() override { Texture2D::setDefaultAlphaPixelFormat(PF::AUTO); }

    // Draws the texture over the whole surface with nearest filtering.
    static void drawFullScreen(Texture2D* texture) {
        // Nearest filtering keeps each of the four texels of a 2 x 2 texture a flat colour over
        // its own quarter, so the sample points never see blended neighbours.
        texture->setAliasTexParameters();
        // The rectangle from (-1, -1) with size 2 x 2 spans all of clip space, so the texture
        // fills the whole surface.
        texture->drawInRect(Rect(-1.0f, -1.0f, 2.0f, 2.0f));
    }
};

// Every enum value is listed, including the ones expected to have no table entry, so an entry that
// appears or disappears for any format fails here.
TEST_F(Texture2DTest, PixelFormatTableHoldsTheUploadableFormatsOnly) {
    const struct {
        PF format;
        // Whether getPixelFormatInfoMap is expected to hold an entry for the format.
        bool hasRow;
        GLenum internalFormat;
        GLenum type;
        // Expected getBitsPerPixelForFormat result; it is 0 for every format without a table
        // entry.
        int bpp;
        bool compressed;
        bool alpha;
    } rows[] = {
        {PF::BGRA8888, true, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA8888, true, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA4444, true, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
        {PF::RGB5A1, true, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true},
        {PF::RGB565, true, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
        {PF::RGB888, true, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false},
        {PF::A8, true, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::I8, true, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::AI88, true, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
        {PF::PVRTC2, true, 0x8C01, 0xFFFFFFFF, 2, true, false},
        {PF::PVRTC2A, true, 0x8C03, 0xFFFFFFFF, 2, true, true},
        {PF::PVRTC4, true, 0x8C00, 0xFFFFFFFF, 4, true, false},
        {PF::PVRTC4A, true, 0x8C02, 0xFFFFFFFF, 4, true, true},
        {PF::NONE, false, 0, 0, 0, false, false},
        {PF::AUTO, false, 0, 0, 0, false, false},
        {PF::ETC, false, 0, 0, 0, false, false},
        {PF::S3TC_DXT1, true, 0x83F1, 0xFFFFFFFF, 4, true, true},
        {PF::S3TC_DXT3, true, 0x83F2, 0xFFFFFFFF, 8, true, true},
        {PF::S3TC_DXT5, true, 0x83F3, 0xFFFFFFFF, 8, true, true},
        {PF::ATC_INTERPOLATED_ALPHA, false, 0, 0, 0, false, false},
    };
    const auto& table = Texture2D::getPixelFormatInfoMap();
    Texture2D texture;
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.format));
        auto it = table.find(row.format);
        // ASSERT rather than EXPECT, because the checks below dereference the iterator and must
        // not run on table.end().
        ASSERT_EQ(it != table.end(), row.hasRow);
        // Bits per pixel is checked even for formats without an entry, which must report 0 rather
        // than fail.
        EXPECT_EQ(texture.getBitsPerPixelForFormat(row.format), static_cast<unsigned>(row.bpp));
        if (!row.hasRow) {
            continue;
        }
        EXPECT_EQ(it->second.internalFormat, row.internalFormat);
        EXPECT_EQ(it->second.type, row.type);
        EXPECT_EQ(it->second.compressed, row.compressed);
        EXPECT_EQ(it->second.alpha, row.alpha);
    }
}

// Only the listed opaque and PVRTC formats have names; the alpha PVRTC variants, BGRA8888, ETC and
// AUTO must give a null pointer rather than an empty string.
TEST_F(Texture2DTest, FormatNamesExistForTheQuotedFormatsOnly) {
    const struct {
        PF format;
        const char* name;
    } cases[] = {
        {PF::RGBA8888, "RGBA8888"}, {PF::RGB888, "RGB888"},   {PF::RGB565, "RGB565"},
        {PF::A8, "A8"},             {PF::I8, "I8"},           {PF::AI88, "AI88"},
        {PF::RGBA4444, "RGBA4444"}, {PF::RGB5A1, "RGB5A1"},   {PF::PVRTC4, "PVRTC4"},
        {PF::PVRTC2, "PVRTC2"},     {PF::PVRTC4A, nullptr},   {PF::PVRTC2A, nullptr},
        {PF::BGRA8888, nullptr},    {PF::ETC, nullptr},       {PF::AUTO, nullptr},
    };
    for (const auto& c : cases) {
        // A fresh texture per case, so each query sees only the format set just before it.
        FormatOnlyTexture texture;
        texture.setFormat(c.format);
        const char* name = texture.getStringForFormat();
        if (c.name) {
            ASSERT_NE(name, nullptr) << c.name;
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr) << static_cast<int>(c.format);
        }
    }
}

// Worked values for the cases below. I8 0x80 to RGB565 keeps the top 5, 6 and 5 bits: 0x80 >> 3 =
// 16 and 0x80 >> 2 = 32, giving (16 << 11) | (32 << 5) | 16. I8 0xA7 to RGBA4444 keeps the nibble
// 0xA in each colour channel and sets alpha to 0xF, giving 0xAAAF. RGB888 (0x12, 0x34, 0x56) to
// RGBA4444 keeps the top nibbles 1, 3 and 5 and sets alpha to 0xF, giving 0x135F.
TEST_F(Texture2DTest, ConvertsEachKnownPairPixelByPixel) {
    const struct {
        PF from;
        PF to;
        Bytes input;
        // More worked values. RGB888 to I8 weighs the channels unequally: pure red gives 76 and
        // pure green gives 150. RGB5A1 sets its alpha bit from the top bit of alpha, so AI88 alpha
        // 0x7F gives 0xFFFE and alpha 0x80 gives 0xFFFF. RGBA8888 (0x08, 0x10, 0x18, 0x80) shifts
        // right by 3 to 1, 2 and 3, with alpha bit 1.
        Bytes expected;
    } cases[] = {
        {PF::I8, PF::RGBA8888, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}},
        {PF::I8, PF::RGB888, {7}, {7, 7, 7}},
        {PF::I8, PF::RGB565, {0xFF, 0x80}, words({0xFFFF, (16 << 11) | (32 << 5) | 16})},
        {PF::I8, PF::AI88, {9}, {9, 255}},
        {PF::I8, PF::RGBA4444, {0xA7}, words({0xAAAF})},
        {PF::I8, PF::RGB5A1, {0xFF}, words({0xFFFF})},
        {PF::AI88, PF::RGBA8888, {10, 20}, {10, 10, 10, 20}},
        {PF::AI88, PF::RGB888, {10, 20}, {10, 10, 10}},
        {PF::AI88, PF::RGB565, {0x80, 0}, words({(16 << 11) | (32 << 5) | 16})},
        {PF::AI88, PF::A8, {10, 20, 30, 40}, {20, 40}},
        {PF::AI88, PF::I8, {10, 20, 30, 40}, {10, 30}},
        {PF::AI88, PF::RGBA4444, {0xF0, 0x30}, words({0xFFF3})},
        {PF::AI88, PF::RGB5A1, {0xFF, 0x7F, 0xFF, 0x80}, words({0xFFFE, 0xFFFF})},
        {PF::RGB888, PF::RGBA8888, {1, 2, 3}, {1, 2, 3, 255}},
        {PF::RGB888, PF::RGB565, {255, 128, 0}, words({0xFC00})},
        {PF::RGB888, PF::I8, {255, 0, 0, 0, 255, 0}, {76, 150}},
        {PF::RGB888, PF::AI88, {0, 0, 255}, {29, 255}},
        {PF::RGB888, PF::RGBA4444, {0x12, 0x34, 0x56}, words({0x135F})},
        {PF::RGB888, PF::RGB5A1, {0xFF, 0, 0x08}, words({(31 << 11) | (1 << 1) | 1})},
        {PF::RGBA8888, PF::RGB888, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
        // Orange keeps the top bits of each channel: 0xFC00.
        {PF::RGBA8888, PF::RGB565, {255, 128, 0, 9}, words({0xFC00})},
        {PF::RGBA8888, PF::A8, {1, 2, 3, 4}, {4}},
        {PF::RGBA8888, PF::I8, {100, 100, 100, 0}, {100}},
        {PF::RGBA8888, PF::AI88, {0, 255, 0, 66}, {150, 66}},
        {PF::RGBA8888, PF::RGBA4444, {0x12, 0x34, 0x56, 0x78}, words({0x1357})},
        {PF::RGBA8888, PF::RGB5A1, {0x08, 0x10, 0x18, 0x80}, words({(1 << 11) | (2 << 6) | (3 << 1) | 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.from)) + " -> " +
                     std::to_string(static_cast<int>(c.to)));
        // Output pointer and length are filled by the converter; the produced format it returns
        // tells the caller whether a new buffer was made.
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        PF produced = Texture2D::convertDataToFormat(c.input.data(), static_cast<ssize_t>(c.input.size()),
                                                     c.from, c.to, &out, &outLen);
        ASSERT_EQ(produced, c.to);
        // A real conversion must allocate its own buffer; getting the input pointer back would
        // mean nothing was converted, and freeing it would free the vector's storage.
        ASSERT_NE(out, c.input.data());
        ASSERT_EQ(outLen, static_cast<ssize_t>(c.expected.size()));
        EXPECT_EQ(Bytes(out, out + outLen), c.expected);
        // Each converted buffer is freed with std::free, matching the allocator the converter is
        // expected to use.
        std::free(out);
    }
}

// For pairs with no converter, the call returns the source format unchanged and hands back the
// input pointer and length. This covers identical formats, an AUTO target, a compressed source and
// several uncompressed pairs.
TEST_F(Texture2DTest, PairsWithoutAConversionKeepTheSourceData) {
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        PF from;
        PF to;
    } cases[] = {
        {PF::I8, PF::A8},           {PF::RGB888, PF::A8},       {PF::RGBA8888, PF::BGRA8888},
        {PF::I8, PF::BGRA8888},     {PF::RGB565, PF::RGBA8888}, {PF::RGBA4444, PF::RGBA8888},
        {PF::RGBA8888, PF::RGBA8888}, {PF::RGBA8888, PF::AUTO}, {PF::PVRTC4, PF::RGBA8888},
    };
    for (const auto& c : cases) {
        unsigned char* out = nullptr;
        // Starts at -1 so the check below proves the length was actually written.
        ssize_t outLen = -1;
        PF produced = Texture2D::convertDataToFormat(data.data(), static_cast<ssize_t>(data.size()),
                                                     c.from, c.to, &out, &outLen);
        EXPECT_EQ(produced, c.from) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        // The output aliases the input here, so the test does not free it.
        EXPECT_EQ(out, data.data());
        EXPECT_EQ(outLen, static_cast<ssize_t>(data.size()));
    }
}

// Only whole source pixels are converted: 7 bytes of RGB888 hold two 3-byte pixels, so the output
// is 2 x 4 = 8 bytes and the trailing 40 is dropped.
TEST_F(Texture2DTest, OnlyWholeSourcePixelsAreConverted) {
    const Bytes rgb = {255, 255, 255, 10, 20, 30, 40};  // two pixels and a stray byte
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    ASSERT_EQ(Texture2D::convertDataToFormat(rgb.data(), 7, PF::RGB888, PF::RGBA8888, &out, &outLen),
              PF::RGBA8888);
    EXPECT_EQ(outLen, 8);
    EXPECT_EQ(Bytes(out, out + outLen), (Bytes{255, 255, 255, 255, 10, 20, 30, 255}));
    std::free(out);
}

// The alignment is the largest of 8, 4, 2 and 1 that divides the row length in bytes (width x bpp
// / 8). RGB888 width 3 gives 9 bytes and alignment 1; width 2 gives 6 and 2. RGBA8888 width 4
// gives 16 and 8; width 1 gives 4 and 4. I8 width 16 gives 16 and 8.
TEST_F(Texture2DTest, UploadPicksTheUnpackAlignmentFromTheRowLength) {
    const struct {
        PF format;
        int width;
        int alignment;
    } cases[] = {
        {PF::RGB888, 3, 1}, {PF::RGB888, 2, 2}, {PF::RGBA8888, 4, 8}, {PF::RGBA8888, 1, 4},
        {PF::A8, 5, 1},     {PF::RGB565, 2, 4}, {PF::AI88, 1, 2},     {PF::I8, 16, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " width " + std::to_string(c.width));
        const int bpp = static_cast<int>(Texture2D().getBitsPerPixelForFormat(c.format));
        // Two rows of width pixels, for example 3 x 2 x 24 / 8 = 18 bytes for RGB888 width 3.
        Bytes pixels(static_cast<size_t>(c.width * 2 * bpp / 8), 0x55);
        Texture2D texture;
        ASSERT_TRUE(texture.initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), c.format,
                                         c.width, 2, Size(99.0f, 99.0f)));
        GLint alignment = 0;
        // Reads the unpack alignment left in GL state by the upload just done, which must equal
        // the static helper's answer on the next line.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment);
        EXPECT_EQ(Texture2D::unpackAlignmentForRow(c.width, bpp), c.alignment);

        // The content size argument is ignored: it is the pixel size.
        EXPECT_EQ(texture.getContentSizeInPixels().width, static_cast<float>(c.width));
        EXPECT_EQ(texture.getContentSizeInPixels().height, 2.0f);
        EXPECT_EQ(texture.getPixelFormat(), c.format);
        EXPECT_NE(texture.getName(), 0u);
        // A texture uploaded at its exact size uses the full coordinate range, so maxS and maxT
        // are 1.
        EXPECT_EQ(texture.getMaxS(), 1.0f);
        EXPECT_EQ(texture.getMaxT(), 1.0f);
        EXPECT_FALSE(texture.hasMipmaps());
        EXPECT_FALSE(texture.hasPremultipliedAlpha());
        // An upload assigns the cached position-texture program by default.
        EXPECT_EQ(texture.getGLProgram(),
                  GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    }
}

// Every case uses the same 64-byte level, enough for 4 x 4 RGBA8888 (4 x 4 x 4 bytes) but not for
// 8 x 4, which needs 128.
TEST_F(Texture2DTest, MipmapUploadsRefuseBadInput) {
    Bytes pixels(16 * 4, 0);
    MipmapInfo level;
    level.address = pixels.data();
    level.len = static_cast<int>(pixels.size());
    const struct {
        const char* what;
        int count;
        PF format;
        int width;
    } cases[] = {
        {"no levels", 0, PF::RGBA8888, 4},
        {"format without a row", 1, PF::ETC, 4},
        {"automatic is not a format", 1, PF::AUTO, 4},
        {"compressed data the driver cannot take", 1, PF::PVRTC4, 4},
        {"level shorter than its pixels", 1, PF::RGBA8888, 8},
    };
    for (const auto& c : cases) {
        Texture2D texture;
        // With count 0 a valid level pointer is still passed, so the refusal comes from the count
        // alone.
        EXPECT_FALSE(texture.initWithMipmaps(&level, c.count, c.format, c.width, 4)) << c.what;
    }
}

TEST_F(Texture2DTest, SeveralLevelsUseMipmapFiltering) {
    // 64 + 16 + 4 = 84 bytes: RGBA8888 levels of 4 x 4, 2 x 2 and 1 x 1 laid end to end.
    Bytes pixels(4 * 4 * 4 + 2 * 2 * 4 + 4, 0xFF);
    MipmapInfo levels[3];
    levels[0] = {pixels.data(), 64};
    levels[1] = {pixels.data() + 64, 16};
    levels[2] = {pixels.data() + 80, 4};
    Texture2D texture;
    ASSERT_TRUE(texture.initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    EXPECT_TRUE(texture.hasMipmaps());
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // Several levels select a mipmap min filter; the alias setter then switches it to a nearest
    // mipmap filter rather than plain nearest, so the levels stay in use.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    texture.setAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);
}

TEST_F(Texture2DTest, ImagesUploadInTheRequestedFormat) {
    const Bytes orange = {255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255};
    const Bytes grey = {10, 20, 30, 40};
    const struct {
        const char* what;
        PF imageFormat;
        Bytes pixels;
        bool premultiplied;
        PF requested;
        PF defaultFormat;
        PF expected;
    } cases[] = {
        {"automatic keeps RGBA8888", PF::RGBA8888, orange, true, PF::AUTO, PF::AUTO, PF::RGBA8888},
        {"none keeps the image's format", PF::RGBA8888, orange, false, PF::NONE, PF::AUTO, PF::RGBA8888},
        {"RGB565 requested", PF::RGBA8888, orange, true, PF::RGB565, PF::AUTO, PF::RGB565},
        {"I8 to A8 has no conversion", PF::I8, grey, false, PF::A8, PF::AUTO, PF::I8},
        {"I8 to RGBA4444", PF::I8, grey, false, PF::RGBA4444, PF::AUTO, PF::RGBA4444},
        {"default format used by the one-argument form", PF::RGBA8888, orange, true, PF::NONE,
         PF::RGBA4444, PF::RGBA4444},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // TestImage is reference counted: created with new and ended with release() once the
        // texture has taken its pixels.
        test::TestImage* image = new test::TestImage();
        image->setPixels(c.imageFormat, 2, 2, c.pixels, c.premultiplied);
        Texture2D texture;
        // A NONE request with a non-AUTO default exercises the one-argument initWithImage, which
        // takes the static default; the default is restored straight after so later cases see
        // AUTO.
        if (c.requested == PF::NONE && c.defaultFormat != PF::AUTO) {
            Texture2D::setDefaultAlphaPixelFormat(c.defaultFormat);
            ASSERT_TRUE(texture.initWithImage(image));
            Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
        } else {
            ASSERT_TRUE(texture.initWithImage(image, c.requested));
        }
        EXPECT_EQ(texture.getPixelFormat(), c.expected);
        // The premultiplied flag is carried over from the image in every case, converted or not.
        EXPECT_EQ(texture.hasPremultipliedAlpha(), c.premultiplied);
        EXPECT_EQ(texture.getPixelsWide(), 2);
        image->release();
    }
}

TEST_F(Texture2DTest, ConvertedPixelsDrawWithTheirColours) {
    // Rows top first: red, green / blue, white; RGB565 keeps these exactly
    // enough for a tolerance of a few units.
    const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Each target format, RGB888 included, must reproduce the four pure colours within 2 units per
    // channel.
    for (PF format : {PF::RGBA8888, PF::RGB565, PF::RGBA4444, PF::RGB888}) {
        SCOPED_TRACE(static_cast<int>(format));
        // Prepared again on each pass so every draw starts from a fresh surface.
        ASSERT_TRUE(test::prepareClipSpaceDrawing());
        test::TestImage* image = new test::TestImage();
        image->setPixels(PF::RGBA8888, 2, 2, pixels, false);
        Texture2D texture;
        ASSERT_TRUE(texture.initWithImage(image, format));
        // The image is released before drawing, which shows the texture needs no access to the
        // image after upload.
        image->release();
        drawFullScreen(&texture);
        // The first row of the image is the top of the drawing.
        EXPECT_TRUE(test::pixelNear(test::readPixel(240, 480), {255, 0, 0, 255}, 2));
        EXPECT_TRUE(test::pixelNear(test::readPixel(720, 480), {0, 255, 0, 255}, 2));
        EXPECT_TRUE(test::pixelNear(test::readPixel(240, 160), {0, 0, 255, 255}, 2));
        EXPECT_TRUE(test::pixelNear(test::readPixel(720, 160), {255, 255, 255, 255}, 2));
    }
}

// A DDS file of `levels` mipmap levels: the 128-byte header, then `payload`.
Bytes makeDdsFile(const char* fourCC, uint32_t width, uint32_t height, uint32_t levels, const Bytes& payload) {
    // The header starts as 128 zero bytes; only the fields written below are set.
    Bytes file(128, 0);
    // Writes v as four bytes, least significant first, at the given offset.
    auto put = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<unsigned char>(v >> (8 * i));
        }
    };
    std::memcpy(file.data(), "DDS ", 4);
    put(4, 124);
    put(12, height);
    put(16, width);
    put(28, levels);
    put(76, 32);
    put(80, 4);  // the pixel format carries a four-character code
    std::memcpy(file.data() + 84, fourCC, 4);
    // The payload follows the header directly, with no padding.
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// Valid DDS files were all refused where the context offers S3TC (no row
// for the compressed formats). They upload compressed there, decoded in
// software elsewhere, and draw their colours either way; a single level is
// uploaded with its own size even when the file holds more after it.
TEST_F(Texture2DTest, DdsFilesDrawWhetherOrNotTheContextOffersS3tc) {
    // DXT1 block: both colours pure red (RGB565 0xF800), every index 0.
    const Bytes redDxt1 = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // DXT5 block: alpha 255 everywhere, colours pure green (0x07E0), index 0.
    const Bytes greenDxt5 = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes file;
        PF compressed;
        test::Pixel colour;
    };
    // Repeats one compressed block count times, then appends extra bytes of 0xAB that belong to no
    // declared level.
    auto blocks = [](const Bytes& block, int count, size_t extra) {
        Bytes payload;
        for (int i = 0; i < count; ++i) {
            payload.insert(payload.end(), block.begin(), block.end());
        }
        payload.insert(payload.end(), extra, 0xAB);
        return payload;
    };
    // An 8 x 8 level takes 2 x 2 = 4 blocks. The full chain of 8 x 8, 4 x 4, 2 x 2 and 1 x 1 takes
    // 4 + 1 + 1 + 1 = 7, since each smaller level still needs one whole block. The 24 extra bytes
    // in the second case test that a single level is read without them.
    const Case cases[] = {
        {"DXT1, one level", makeDdsFile("DXT1", 8, 8, 1, blocks(redDxt1, 4, 0)), PF::S3TC_DXT1, {255, 0, 0, 255}},
        {"DXT1, bytes after the level", makeDdsFile("DXT1", 8, 8, 1, blocks(redDxt1, 4, 24)), PF::S3TC_DXT1,
         {255, 0, 0, 255}},
        {"DXT1, every level down to 1x1", makeDdsFile("DXT1", 8, 8, 4, blocks(redDxt1, 7, 0)), PF::S3TC_DXT1,
         {255, 0, 0, 255}},
        {"DXT5", makeDdsFile("DXT5", 8, 8, 1, blocks(greenDxt5, 4, 0)), PF::S3TC_DXT5, {0, 255, 0, 255}},
    };
    // The expectations below branch on this, so the test passes on contexts with and without S3TC.
    const bool offered = Configuration::getInstance()->supportsS3TC();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::prepareClipSpaceDrawing());
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageData(c.file.data(), static_cast<ssize_t>(c.file.size())));
        // Without S3TC the image is expected to decode to RGBA8888 in software instead of keeping
        // its compressed format.
        EXPECT_EQ(image->getRenderFormat(), offered ? c.compressed : PF::RGBA8888);
        Texture2D texture;
        ASSERT_TRUE(texture.initWithImage(image));
        image->release();
        drawFullScreen(&texture);
        // A wider tolerance of 8 allows for block decoding by either the driver or the software
        // path.
        EXPECT_TRUE(test::pixelNear(test::readPixel(240, 480), c.colour, 8));
        EXPECT_TRUE(test::pixelNear(test::readPixel(720, 160), c.colour, 8));
    }
}

TEST_F(Texture2DTest, InitWithImageFailsWhenTheUploadFails) {
    // A compressed image the driver cannot sample: the upload fails and so
    // must the call (it used to report success with no usable texture).
    test::TestImage* compressed = new test::TestImage();
    // 8 x 8 pixels at 4 bits each is 32 bytes, a correctly sized buffer, so only the upload itself
    // can fail.
    compressed->setPixels(PF::PVRTC4, 8, 8, Bytes(32, 0), false);
    // Several levels that do not hold their pixels.
    test::TestImage* levels = new test::TestImage();
    levels->setPixels(PF::RGBA8888, 4, 4, Bytes(8, 0), false);
    // Two 4-byte levels for a 4 x 4 RGBA8888 image, whose first level alone needs 64 bytes.
    levels->setLevels({{0, 4}, {4, 4}});

    for (test::TestImage* image : {compressed, levels}) {
        Texture2D texture;
        EXPECT_FALSE(texture.initWithImage(image));
        // Released inside the loop, once per image, after its texture has been refused.
        image->release();
    }
}

TEST_F(Texture2DTest, InitWithImageRefusesNullAndOversizedImages) {
    Texture2D texture;
    // A null image is refused before any GL work.
    EXPECT_FALSE(texture.initWithImage(nullptr));

    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    test::TestImage* image = new test::TestImage();
    image->setPixels(PF::RGBA8888, 1, 1, Bytes(4, 0), false);
    // Each dimension in turn is one past the context's maximum while the other stays at 1.
    for (auto size : {std::pair<int, int>(maxSize + 1, 1), std::pair<int, int>(1, maxSize + 1)}) {
        image->setSize(size.first, size.second);
        EXPECT_FALSE(texture.initWithImage(image));
        // A refused upload must leave no GL texture behind.
        EXPECT_EQ(texture.getName(), 0u);
    }
    image->release();
}

TEST_F(Texture2DTest, FilterModeIsRecordedBeforeUploadAndAppliedAfter) {
    Texture2D texture;
    // Before any upload the alias choice is only recorded: the flag changes but no GL name exists
    // yet.
    texture.setAliasTexParameters();
    EXPECT_FALSE(texture.isAntiAlias());
    EXPECT_EQ(texture.getName(), 0u);

    const Bytes pixels(16, 0);
    // The upload applies the recorded choice, so both filters come out as nearest.
    ASSERT_TRUE(texture.initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size(2.0f, 2.0f)));
    GLint minFilter = 0;
    GLint magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(magFilter, GL_NEAREST);

    // A second alias call changes nothing, even when GL says otherwise.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The setter does nothing when the texture is already aliased, so the filter changed directly
    // in GL above survives.
    texture.setAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(magFilter, GL_LINEAR);

    // Switching to anti-aliasing does reach GL, because the recorded flag changes.
    texture.setAntiAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);

    // The fields are given as min filter, mag filter, wrap S and wrap T; the check reads back the
    // fourth.
    Texture2D::TexParams params = {GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT};
    texture.setTexParameters(params);
    GLint wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapT, GL_MIRRORED_REPEAT);
}

TEST_F(Texture2DTest, UpdateWithDataReplacesARectangle) {
    Texture2D empty;
    const Bytes one = {1, 2, 3, 4};
    // A texture with no upload has nothing to update and reports failure.
    EXPECT_FALSE(empty.updateWithData(one.data(), 0, 0, 1, 1));

    const Bytes black(16, 0);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(black.data(), 16, PF::RGBA8888, 2, 2, Size(2.0f, 2.0f)));
    const Bytes yellow = {255, 255, 0, 255};
    // Column 1 of row 1: the bottom-right of the drawing.
    ASSERT_TRUE(texture.updateWithData(yellow.data(), 1, 1, 1, 1));
    drawFullScreen(&texture);
    // The updated texel at column 1, row 1 draws at bottom right, since row 0 is the top.
    EXPECT_TRUE(test::pixelNear(test::readPixel(720, 160), {255, 255, 0, 255}));
    // Untouched texels keep the uploaded zeros, alpha included.
    EXPECT_TRUE(test::pixelNear(test::readPixel(240, 160), {0, 0, 0, 0}));
}

TEST_F(Texture2DTest, DrawAtPointScalesByTheTextureCoordinates) {
    const Bytes white(4 * 4, 255);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(white.data(), 16, PF::RGBA8888, 2, 2, Size(2.0f, 2.0f)));
    // In clip space a 2 x 2 texture at (-1, -1) with maxS 0.25 spans half a
    // unit across: a quarter of the surface width.
    texture.setMaxS(0.25f);
    texture.setMaxT(0.5f);
    // With a 2 x 2 texture at (-1, -1), maxS 0.25 and maxT 0.5 scale the drawn quad, so white
    // covers a narrow strip near the origin.
    texture.drawAtPoint(Vec2(-1.0f, -1.0f));
    // Samples near the lower-left corner are inside the quad; x 300 and y 400 fall outside it and
    // stay clear.
    EXPECT_TRUE(test::pixelNear(test::readPixel(100, 100), {255, 255, 255, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(300, 100), {0, 0, 0, 0}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(100, 200), {255, 255, 255, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(100, 400), {0, 0, 0, 0}));
}

TEST_F(Texture2DTest, ContentSizeIsInPointsAndDescriptionNamesTheTexture) {
    const Bytes pixels(200 * 100 * 4, 0);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::RGBA8888,
                                     200, 100, Size(1.0f, 1.0f)));
    Director* director = Director::getInstance();
    const float oldScale = director->getContentScaleFactor();
    // Content size in points is pixels divided by this scale: 200 x 100 pixels at scale 2 gives
    // 100 x 50 points, while the pixel size stays 200.
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(texture.getContentSize().width, 100.0f);
    EXPECT_EQ(texture.getContentSize().height, 50.0f);
    EXPECT_EQ(texture.getContentSizeInPixels().width, 200.0f);
    // The director is shared by all tests, so the old scale is put back.
    director->setContentScaleFactor(oldScale);

    // The description prints the GL name, the pixel dimensions and maxS and maxT to two decimals.
    const std::string expected = "<Texture2D | Name = " + std::to_string(texture.getName()) +
                                 " | Dimensions = 200 x 100 | Coordinates = (1.00, 1.00)>";
    EXPECT_EQ(texture.getDescription(), expected);

    // Releasing the GL texture clears the name but keeps the pixel dimensions.
    texture.releaseGLTexture();
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_EQ(texture.getPixelsWide(), 200);
}

TEST_F(Texture2DTest, TextAlignmentCodesAndRefusedText) {
    const struct {
        TextHAlignment h;
        TextVAlignment v;
        int code;
    } cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0x11},
        {TextHAlignment::CENTER, TextVAlignment::TOP, 0x13},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, 0x12},
        {TextHAlignment::LEFT, TextVAlignment::CENTER, 0x31},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 0x33},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 0x22},
        {TextHAlignment::LEFT, static_cast<TextVAlignment>(3), -1},
        {static_cast<TextHAlignment>(7), TextVAlignment::TOP, -1},
    };
    for (const auto& c : cases) {
        // The code puts vertical alignment in the high nibble and horizontal in the low one: TOP
        // 1, BOTTOM 2, CENTER 3, and LEFT 1, RIGHT 2, CENTER 3. RIGHT with BOTTOM gives 0x22, and
        // any value outside these gives -1.
        EXPECT_EQ(Texture2D::textAlignCode(c.h, c.v), c.code)
            << static_cast<int>(c.h) << "/" << static_cast<int>(c.v);
    }
    Texture2D texture;
    // An empty string, a null string and an unknown alignment are all refused.
    EXPECT_FALSE(texture.initWithString("", "Arial", 12.0f, Size(0.0f, 0.0f), TextHAlignment::LEFT,
                                        TextVAlignment::TOP));
    EXPECT_FALSE(texture.initWithString(nullptr, "Arial", 12.0f, Size(0.0f, 0.0f),
                                        TextHAlignment::LEFT, TextVAlignment::TOP));
    EXPECT_FALSE(texture.initWithString("abc", "Arial", 12.0f, Size(0.0f, 0.0f),
                                        TextHAlignment::LEFT, static_cast<TextVAlignment>(3)));
}

TEST_F(Texture2DTest, RenderedTextIsStoredAsRGBA4444WhateverTheDefault) {
    // The default is set to RGBA8888 to show that rendered text ignores it.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    const Bytes pixels = {255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 128};
    TextTexture texture;
    // Sixteen bytes hold a 2 x 2 RGBA8888 image; the final true marks the pixels as premultiplied,
    // checked below.
    ASSERT_TRUE(texture.initWithRenderedText(pixels.data(), 16, 2, 2, true));
    EXPECT_EQ(texture.getPixelFormat(), PF::RGBA4444);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    drawFullScreen(&texture);
    EXPECT_TRUE(test::pixelNear(test::readPixel(240, 480), {255, 255, 255, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(240, 160), {255, 0, 0, 255}));
    // Alpha 128 keeps its top nibble: 8 of 15.
    EXPECT_TRUE(test::pixelNear(test::readPixel(720, 160), {0, 255, 0, 136}, 1));

    TextTexture empty;
    // Null pixels and an 8-byte buffer too short for 2 x 2 x 4 bytes are both refused.
    EXPECT_FALSE(empty.initWithRenderedText(nullptr, 0, 0, 0, false));
    EXPECT_FALSE(empty.initWithRenderedText(pixels.data(), 8, 2, 2, false));
}

TEST_F(Texture2DTest, ProgramSetterRetainsTheNewOneAndReleasesTheOld) {
    GLProgram* first = new GLProgram();
    GLProgram* second = new GLProgram();
    {
        Texture2D texture;
        // The creator's reference plus the texture's retain make 2.
        texture.setGLProgram(first);
        EXPECT_EQ(first->getReferenceCount(), 2u);
        texture.setGLProgram(second);
        // Setting a new program releases the previous one and retains the new one.
        EXPECT_EQ(first->getReferenceCount(), 1u);
        EXPECT_EQ(second->getReferenceCount(), 2u);
    }
    // Destroying the texture released its program, leaving only the creator's reference.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    // Dropping the creator's references ends both programs.
    first->release();
    second->release();
}

} // namespace
} // namespace kiln
