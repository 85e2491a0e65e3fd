/*
 * Builds sprite test fixtures: patterned PNGs, text and property-list files written into a
 * temporary folder, a director with a 2D projection, and a check of one framebuffer pixel.
 * TempFolder must outlive the files written into it, since its destructor removes the folder with
 * everything inside.
 */
#include "support/SpriteFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Log.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "scene/AnimationCache.h"
#include "scene/SpriteFrameCache.h"

namespace kiln::test {

Color4B texelColor(int col, int row) {
    // Red and green step by 50 from 20, so indices 0 to 4 give 20, 70, 120, 170 and 220; larger
    // indices wrap modulo 256 in uint8_t.
    return Color4B(static_cast<uint8_t>(20 + col * 50), static_cast<uint8_t>(20 + row * 50), 200, 255);
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiln-sprites-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder; on failure _path stays
    // empty, so path() is empty and the destructor removes nothing.
    if (mkdtemp(buffer.data())) {
        _path = buffer.data();
    }
}

TempFolder::~TempFolder() {
    if (!_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
}

bool writePng(const std::string& path, int width, int height,
              const std::function<Color4B(int, int)>& colour) {
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<size_t>(width * height * 4));
    // Rows go top first, four bytes per texel in RGBA order, as initWithRawData is told with 8
    // bits per channel.
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const Color4B c = colour(col, row);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    }
    Image* image = new Image();
    bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width,
                                     height, 8) &&
              image->saveToFile(path, false);
    image->release();
    return ok;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string plistDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

SpriteSceneEnv::SpriteSceneEnv() : _env(true) {
    _env.director()->setProjection(Director::Projection::_2D);
}

SpriteSceneEnv::~SpriteSceneEnv() {
    // Destroying both shared caches keeps frames and animations loaded by one test from being
    // found by the next.
    SpriteFrameCache::destroyInstance();
    AnimationCache::destroyInstance();
}

bool pixelIs(int x, int y, const Color4B& colour, int tolerance) {
    return pixelNear(readPixel(x, y), Pixel{colour.r, colour.g, colour.b, colour.a}, tolerance);
}

} // namespace kiln::test
