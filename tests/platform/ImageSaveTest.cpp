/*
 * Saves images with Image::saveToFile and reads them back. Raw or decoded pixels are written to a
 * per-process temp path. The file is checked for its signature, for temporaries left beside it
 * (via leftBeside) and for pixels that survive the round trip. The failure cases cover a missing
 * folder, a directory in place of the file, an unsupported pixel format and an empty image, each
 * expected to return false.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "ImageFixtures.h"
#include "platform/Image.h"

using kiln::Image;
using PixelFormat = kiln::PixelFormat;
using namespace imagefixtures;

namespace {

// Owns one reference: the image is created on construction and released on destruction, and
// operator-> forwards so tests call image methods directly.
struct ImageHolder {
    Image* image = new Image();
    ~ImageHolder() { image->release(); }
    Image* operator->() const { return image; }
};

// Named per process: test programs (and the sanitizer build's) run side by side.
std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "/kiln_" + std::to_string(::getpid()) + "_" + name;
}

// What a save left beside its file: the old fixed ".part" name, or a hidden
// temporary (".<name>.kiln-" and six letters or digits).
int leftBeside(const std::string& path) {
    const std::filesystem::path file(path);
    // Prefix of a hidden temporary for this file: ".../shot.png" gives ".shot.png.kiln-".
    const std::string temporary = "." + file.filename().string() + ".kiln-";
    int left = std::filesystem::exists(path + ".part") ? 1 : 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        // rfind with a start of 0 can only match at position 0, so this counts the entries whose
        // name begins with the prefix.
        left += entry.path().filename().string().rfind(temporary, 0) == 0 ? 1 : 0;
    }
    return left;
}

// Checks only the first two signature bytes, but requires more than eight bytes in all.
bool startsWithPngSignature(const Bytes& b) { return b.size() > 8 && b[0] == 0x89 && b[1] == 'P'; }

bool startsWithJpegSignature(const Bytes& b) { return b.size() > 2 && b[0] == 0xFF && b[1] == 0xD8; }

// Valid premultiplied pixels: no colour above its alpha.
Bytes premultipliedPixels(int count, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    for (int i = 0; i < count; ++i) {
        // Alpha is drawn first and each colour is taken modulo a + 1, so colours lie in 0..a; an
        // alpha of 0 forces black.
        const unsigned a = rng() % 256;
        for (int c = 0; c < 3; ++c) {
            out.push_back(static_cast<unsigned char>(rng() % (a + 1)));
        }
        out.push_back(static_cast<unsigned char>(a));
    }
    return out;
}

}  // namespace

TEST(ImageSaveTest, PngWithAlphaRoundTripsThePremultipliedPixels) {
    const Bytes pixels = premultipliedPixels(16 * 8, 3);
    ImageHolder img;
    // 16x8 raw RGBA flagged premultiplied; the name makes the save a PNG, and reading it back must
    // return exactly the premultiplied bytes given.
    ASSERT_TRUE(img->initWithRawData(pixels.data(), 0, 16, 8, 8, true));
    const std::string path = tempPath("kiln_save_alpha.png");
    ASSERT_TRUE(img->saveToFile(path, false));
    ImageHolder back;
    ASSERT_TRUE(back->initWithImageFile(path));
    EXPECT_EQ(back->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(back->hasPremultipliedAlpha());
    EXPECT_EQ(Bytes(back->getData(), back->getData() + back->getDataLen()), pixels);
    std::remove(path.c_str());
}

TEST(ImageSaveTest, FormatFollowsTheNameAndBitsFollowTheFlags) {
    // Every alpha is 255, so premultiplied and straight values agree and the colour comparison
    // below holds in every case.
    const Bytes pixels = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    struct Case {
        const char* name;
        bool toRGB;
        bool png;
        PixelFormat decoded;
    } cases[] = {
        {"shot.PNG", false, true, PixelFormat::RGBA8888},
        {"shot.png", true, true, PixelFormat::RGB888},
        {"folder.png.jpg", false, true, PixelFormat::RGBA8888},  // ".png" anywhere means PNG
        {"shot.jpg", false, false, PixelFormat::RGB888},
        {"shot.jpeg", true, false, PixelFormat::RGB888},
    };
    for (const Case& c : cases) {
        ImageHolder img;
        ASSERT_TRUE(img->initWithRawData(pixels.data(), 16, 2, 2, 8, true));
        const std::string path = tempPath(std::string("kiln_save_") + c.name);
        // toRGB drops alpha, so the PNG case then reads back as RGB888; the JPEG cases read back
        // as RGB888 with either flag.
        ASSERT_TRUE(img->saveToFile(path, c.toRGB)) << c.name;
        const Bytes file = readFile(path);
        EXPECT_EQ(startsWithPngSignature(file), c.png) << c.name;
        EXPECT_EQ(startsWithJpegSignature(file), !c.png) << c.name;
        // Neither a ".part" file nor a hidden temporary may remain after a successful save.
        EXPECT_EQ(0, leftBeside(path)) << c.name;
        ImageHolder back;
        ASSERT_TRUE(back->initWithImageData(file.data(), static_cast<ssize_t>(file.size()))) << c.name;
        EXPECT_EQ(back->getRenderFormat(), c.decoded) << c.name;
        // Bytes per pixel follow the format read back, so the indexing works for both RGB888 and
        // RGBA8888 results.
        const int bpp = c.decoded == PixelFormat::RGBA8888 ? 4 : 3;
        for (int p = 0; p < 4; ++p) {
            for (int ch = 0; ch < 3; ++ch) {
                // JPEG is lossy, so its channels may differ by up to 12; PNG must match exactly.
                const int tolerance = c.png ? 0 : 12;
                EXPECT_NEAR(back->getData()[p * bpp + ch], pixels[p * 4 + ch], tolerance) << c.name;
            }
        }
        std::remove(path.c_str());
    }
}

TEST(ImageSaveTest, Rgb888ImagesSaveAsTheyAre) {
    Bytes rgb;
    for (int i = 0; i < 8 * 8; ++i) {
        rgb.insert(rgb.end(), {static_cast<unsigned char>(i * 3), 128, static_cast<unsigned char>(255 - i)});
    }
    const Bytes png = encodePng({8, 8, PNG_COLOR_TYPE_RGB, 8, rgb});
    ImageHolder img;
    ASSERT_TRUE(img->initWithImageData(png.data(), static_cast<ssize_t>(png.size())));
    const std::string path = tempPath("kiln_save_rgb.png");
    ASSERT_TRUE(img->saveToFile(path, false));
    ImageHolder back;
    ASSERT_TRUE(back->initWithImageFile(path));
    EXPECT_EQ(back->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(Bytes(back->getData(), back->getData() + back->getDataLen()), rgb);
    std::remove(path.c_str());
}

TEST(ImageSaveTest, FailuresAreReported) {
    LogCapture log;
    // 2x2 pixels all of value 200, 16 bytes, not premultiplied.
    const Bytes pixels(16, 200);
    ImageHolder img;
    ASSERT_TRUE(img->initWithRawData(pixels.data(), 16, 2, 2, 8, false));
    // Saving into a folder that does not exist fails for both PNG and JPEG, and the log check
    // below requires these failures to be logged.
    EXPECT_FALSE(img->saveToFile(tempPath("no_such_folder/kiln.png"), false));
    EXPECT_FALSE(img->saveToFile(tempPath("no_such_folder/kiln.jpg"), true));
    EXPECT_FALSE(log.lines().empty());

    // A folder in the way of the file: the write fails and nothing is left behind.
    const std::string blocked = tempPath("kiln_save_blocked.png");
    ::mkdir(blocked.c_str(), 0700);
    EXPECT_FALSE(img->saveToFile(blocked, false));
    EXPECT_EQ(0, leftBeside(blocked));
    ::rmdir(blocked.c_str());

    // Only RGBA8888 and RGB888 pixels can be encoded.
    const Bytes grey = encodePng({2, 2, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4}});
    ImageHolder greyImage;
    ASSERT_TRUE(greyImage->initWithImageData(grey.data(), static_cast<ssize_t>(grey.size())));
    // An 8-bit grey PNG loads as I8, so this save is refused.
    EXPECT_FALSE(greyImage->saveToFile(tempPath("kiln_grey.png"), false));
    ImageHolder empty;
    // A fresh Image holds no pixels, so there is nothing to encode.
    EXPECT_FALSE(empty->saveToFile(tempPath("kiln_empty.png"), false));
}
