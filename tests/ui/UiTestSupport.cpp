#include "UiTestSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/Log.h"
#include "platform/Image.h"
#include "platform/SystemTextRenderer.h"

namespace kiln::test {

UiFixture::UiFixture() {
    director->setProjection(Director::Projection::_2D);
    scene = Scene::create();
    director->runWithScene(scene);
    frame();
}

UiFixture::~UiFixture() = default;

void UiFixture::touch(Phase phase, intptr_t id, float x, float y) {
    float xs[] = {x};
    float ys[] = {640 - y};
    intptr_t ids[] = {id};
    (env.glView()->*phase)(1, ids, xs, ys);
}

::testing::AssertionResult pixelIs(int x, int y, Pixel expected, int tolerance) {
    const Pixel actual = readPixel(x, y);
    if (pixelNear(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(actual.r) << ", "
                                         << int(actual.g) << ", " << int(actual.b) << ", " << int(actual.a)
                                         << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ", " << int(expected.a) << ")";
}

UiTempFolder::UiTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiln-ui-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) {
        _path = buffer.data();
    }
}

UiTempFolder::~UiTempFolder() {
    if (!_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
}

bool writePng(const std::string& path, int width, int height, const std::function<Color4B(int, int)>& colour) {
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<size_t>(width * height * 4));
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const Color4B c = colour(col, row);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    }
    Image* image = new Image();
    const bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8) &&
                    image->saveToFile(path, false);
    image->release();
    return ok;
}

bool writeSolidPng(const std::string& path, int width, int height, const Color4B& colour) {
    return writePng(path, width, height, [colour](int, int) { return colour; });
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

UiLogCapture::UiLogCapture() { setLogForwarder(&UiLogCapture::forward, this); }

UiLogCapture::~UiLogCapture() { setLogForwarder(nullptr, nullptr); }

void UiLogCapture::forward(const char* line, void* self) {
    static_cast<UiLogCapture*>(self)->_lines.emplace_back(line);
}

bool UiLogCapture::contains(const std::string& part) const {
    for (const std::string& line : _lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string systemFontPath(const std::string& family) { return SystemTextRenderer::resolveFontFile(family); }

} // namespace kiln::test
