/*
 * Tests text rendering into RGBA bitmaps: font names resolved through fontconfig, bitmap size and
 * premultiplied alpha, placement inside a fixed box, stroke padding, word wrapping with a fill
 * colour, and Texture2D built from a string. Bitmap keeps what Device::getTextureDataForText
 * returns, and inkBox finds the painted bounds, so two renders can be compared by where their ink
 * lies rather than by exact glyph pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Data.h"
#include "platform/Device.h"
#include "platform/SystemTextRenderer.h"
#include "renderer/Texture2D.h"
#include "support/DirectorTestEnv.h"
#include "platform/FontDefinition.h"

namespace kiln {
namespace {

struct Bitmap {
    Data data;
    // The sizes start at -1, so a call that writes nothing can be detected.
    int width = -1;
    int height = -1;
    bool premultiplied = false;
    // Row-major with four bytes per pixel; no bounds check is made.
    const unsigned char* at(int x, int y) const { return data.getBytes() + (y * width + x) * 4; }
    // First and last rows and columns with ink; -1 when none.
    void inkBox(int& top, int& bottom, int& left, int& right) const {
        top = bottom = left = right = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // A pixel counts as ink when its alpha is above 100. Rows are scanned top down, so
                // top is fixed at the first inked row while left and right take the minimum and
                // maximum over all rows.
                if (at(x, y)[3] > 100) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    left = left < 0 || x < left ? x : left;
                    right = x > right ? x : right;
                }
            }
        }
    }
};

Bitmap render(const std::string& text, FontDefinition definition, Device::TextAlign align = Device::TextAlign::TOP_LEFT) {
    Bitmap bitmap;
    bitmap.data = Device::getTextureDataForText(text.c_str(), definition, align, bitmap.width, bitmap.height,
                                                bitmap.premultiplied);
    return bitmap;
}

// A zero width or height leaves that side to the text, as the plain render shows.
FontDefinition font(int size, float width = 0, float height = 0) {
    FontDefinition definition;
    definition._fontName = "Arial";
    definition._fontSize = size;
    definition._dimensions = Size(width, height);
    return definition;
}

TEST(SystemTextRendererTest, FontNamesResolveThroughFontconfig) {
    const std::string arial = SystemTextRenderer::resolveFontFile("Arial");
    EXPECT_NE(arial.find("LiberationSans"), std::string::npos) << arial;
    EXPECT_NE(SystemTextRenderer::resolveFontFile("Helvetica").find("LiberationSans"), std::string::npos);
    EXPECT_FALSE(SystemTextRenderer::resolveFontFile("No Such Family At All").empty()) << "a fallback font";
    // Folders and the extension are dropped from a name that is no file.
    EXPECT_EQ(SystemTextRenderer::resolveFontFile("fonts/Arial.ttf"), arial);
    // A font file that exists is used as it is.
    const std::string dejavu = SystemTextRenderer::resolveFontFile("DejaVu Sans");
    EXPECT_EQ(SystemTextRenderer::resolveFontFile(dejavu), dejavu);
}

TEST(SystemTextRendererTest, BitmapSizesAlignmentAndStroke) {
    Bitmap null;
    null.data = Device::getTextureDataForText(nullptr, font(20), Device::TextAlign::TOP_LEFT, null.width, null.height,
                                              null.premultiplied);
    EXPECT_TRUE(null.data.isNull());
    // A null text returns null data, and the width keeps its starting -1.
    EXPECT_EQ(null.width, -1) << "out-parameters untouched";

    const Bitmap plain = render("abc", font(20));
    ASSERT_FALSE(plain.data.isNull());
    EXPECT_TRUE(plain.premultiplied);
    EXPECT_GT(plain.width, 25);
    EXPECT_LT(plain.width, 45);
    EXPECT_GE(plain.height, 20);
    EXPECT_EQ(plain.data.getSize(), plain.width * plain.height * 4);
    for (int i = 0; i < plain.width * plain.height; ++i) {
        const unsigned char* p = plain.data.getBytes() + i * 4;
        // In premultiplied data no colour channel can exceed alpha; only red is checked here.
        ASSERT_LE(p[0], p[3]) << "premultiplied";
    }

    // A box larger than the text: the bitmap is the box; centre-vertical
    // places the text in its middle.
    const Bitmap boxed = render("abc", font(20, 100, 60), Device::TextAlign::CENTER);
    EXPECT_EQ(boxed.width, 100);
    EXPECT_EQ(boxed.height, 60);
    int top, bottom, left, right;
    plain.inkBox(top, bottom, left, right);
    int boxedTop, boxedBottom, boxedLeft, boxedRight;
    boxed.inkBox(boxedTop, boxedBottom, boxedLeft, boxedRight);
    // The same text in a 60-pixel-high box moves down by half the spare height, (60 -
    // plain.height) / 2.
    EXPECT_EQ(boxedTop, top + (60 - plain.height) / 2);
    EXPECT_NEAR((boxedLeft + boxedRight) / 2.0, 50, 2) << "centred";
    const Bitmap rightAligned = render("abc", font(20, 100, 0), Device::TextAlign::TOP_RIGHT);
    int rTop, rBottom, rLeft, rRight;
    rightAligned.inkBox(rTop, rBottom, rLeft, rRight);
    // Right alignment in a width of 100 puts the right edge of the ink within four pixels of the
    // last column, 99.
    EXPECT_GE(rRight, 96);

    // A stroke of 1.5 adds 2 pixels on every side.
    FontDefinition stroked = font(20);
    stroked._stroke._strokeEnabled = true;
    stroked._stroke._strokeSize = 1.5f;
    stroked._stroke._strokeColor = Color3B(0, 0, 255);
    const Bitmap outlined = render("abc", stroked);
    EXPECT_EQ(outlined.width, plain.width + 4);
    EXPECT_EQ(outlined.height, plain.height + 4);
    // Pixels that are strongly blue with little red can only come from the blue stroke.
    int blue = 0;
    for (int i = 0; i < outlined.width * outlined.height; ++i) {
        const unsigned char* p = outlined.data.getBytes() + i * 4;
        blue += p[2] > 200 && p[0] < 50;
    }
    EXPECT_GT(blue, 10);

    // Words wrap inside a narrow box; the fill colour is used.
    FontDefinition red = font(20, 45, 0);
    red._fontFillColor = Color3B(255, 0, 0);
    const Bitmap wrapped = render("abc def ghi", red);
    EXPECT_EQ(wrapped.width, 45);
    EXPECT_GE(wrapped.height, 3 * 20) << "three lines";
    // With a pure red fill, green and blue must stay zero in every pixel, edges included.
    for (int i = 0; i < wrapped.width * wrapped.height; ++i) {
        const unsigned char* p = wrapped.data.getBytes() + i * 4;
        ASSERT_EQ(p[1], 0);
        ASSERT_EQ(p[2], 0);
    }
}

TEST(SystemTextRendererTest, TexturesOfText) {
    test::DirectorTestEnv env;
    Texture2D texture;
    ASSERT_TRUE(texture.initWithString("Hello", "Arial", 24, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP));
    // The test expects strings to produce RGBA4444 textures with premultiplied alpha.
    EXPECT_EQ(texture.getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    EXPECT_GT(texture.getPixelsWide(), 40);
    Texture2D boxed;
    ASSERT_TRUE(boxed.initWithString("Hello", "Arial", 24, Size(200, 50), TextHAlignment::CENTER,
                                     TextVAlignment::CENTER));
    // When a box size is given, the texture takes that size exactly rather than the size of the
    // text.
    EXPECT_EQ(boxed.getPixelsWide(), 200);
    EXPECT_EQ(boxed.getPixelsHigh(), 50);
}

} // namespace
} // namespace kiln
