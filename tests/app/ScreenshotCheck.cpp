// Reads a PNG screenshot back with the engine's image decoder and fails when
// it does not look like a drawn scene: too few colours, one colour covering
// most of the picture, or the top and bottom bands alike.
//
//   screenshot_check FILE [MIN_COLOURS]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/Image.h"

namespace {

// Appends the whole file in 64 KiB reads. Returns false when the file cannot be opened or holds no
// bytes, so an empty screenshot is reported as unreadable.
bool readFile(const char* path, std::vector<unsigned char>* bytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        return false;
    }
    unsigned char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    std::fclose(file);
    return !bytes->empty();
}

// Running channel sums and pixel count for one horizontal band. The means are taken only when
// count is above zero.
struct Band {
    double r = 0, g = 0, b = 0;
    int count = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshot_check FILE [MIN_COLOURS]\n");
        return 2;
    }
    // Defaults to 32 distinct colours. atoi turns a non-numeric second argument into 0.
    const int minColours = argc > 2 ? std::atoi(argv[2]) : 32;
    std::vector<unsigned char> bytes;
    if (!readFile(argv[1], &bytes)) {
        std::fprintf(stderr, "screenshot_check: cannot read %s\n", argv[1]);
        return 1;
    }
    kiln::Image* image = new kiln::Image();
    if (!image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())) ||
        image->getFileType() != kiln::Image::Format::PNG) {
        std::fprintf(stderr, "screenshot_check: %s is not a readable PNG\n", argv[1]);
        image->release();
        return 1;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    // Bits per pixel divided by 8: 24 gives 3 bytes and 32 gives 4. Fewer than 3 is refused below,
    // because red, green and blue are read from each pixel.
    const int channels = image->getBitPerPixel() / 8;
    const ssize_t expected = static_cast<ssize_t>(width) * height * channels;
    // Checking the data length against width * height * channels keeps every pixel read below
    // inside the buffer.
    if (width <= 0 || height <= 0 || channels < 3 || image->getDataLen() < expected) {
        std::fprintf(stderr, "screenshot_check: unexpected layout %dx%d, %d bytes per pixel\n", width,
                     height, channels);
        image->release();
        return 1;
    }

    // Colours are counted at 5 bits per channel so that dithering and
    // rounding do not pass for variety.
    std::map<unsigned, int> colours;
    Band top, bottom;
    const unsigned char* data = image->getData();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + (static_cast<size_t>(y) * width + x) * channels;
            // Keeps the top 5 bits of each channel and packs them into 15 bits. For example, (255,
            // 128, 7) becomes 31 << 10 | 16 << 5 | 0 = 32256.
            ++colours[(unsigned(p[0] >> 3) << 10) | (unsigned(p[1] >> 3) << 5) | unsigned(p[2] >> 3)];
            // Each band is height / 8 rows at one edge: for 600 rows, rows 0-74 and 525-599. With
            // fewer than 8 rows both bands are empty, the difference stays 0 and the band check
            // fails.
            Band* band = y < height / 8 ? &top : (y >= height - height / 8 ? &bottom : nullptr);
            if (band) {
                band->r += p[0];
                band->g += p[1];
                band->b += p[2];
                ++band->count;
            }
        }
    }
    // Released only after the loop, because data points into the image's buffer.
    image->release();

    int dominant = 0;
    for (const auto& entry : colours) {
        dominant = entry.second > dominant ? entry.second : dominant;
    }
    const double dominantShare = static_cast<double>(dominant) / (static_cast<double>(width) * height);
    // Sum of the absolute differences of the per-channel means, ranging from 0 to 765.
    const double bandDifference = (top.count > 0 && bottom.count > 0)
                                      ? (std::abs(top.r / top.count - bottom.r / bottom.count) +
                                         std::abs(top.g / top.count - bottom.g / bottom.count) +
                                         std::abs(top.b / top.count - bottom.b / bottom.count))
                                      : 0.0;
    std::printf("screenshot_check: %dx%d, %zu colours, largest covers %.1f%%, top/bottom differ by %.1f\n",
                width, height, colours.size(), dominantShare * 100.0, bandDifference);

    bool ok = true;
    if (static_cast<int>(colours.size()) < minColours) {
        std::fprintf(stderr, "screenshot_check: only %zu colours (want at least %d)\n", colours.size(),
                     minColours);
        ok = false;
    }
    if (dominantShare > 0.6) {
        std::fprintf(stderr, "screenshot_check: one colour covers %.1f%% of the picture\n",
                     dominantShare * 100.0);
        ok = false;
    }
    if (bandDifference < 30.0) {
        std::fprintf(stderr, "screenshot_check: the top and bottom of the picture look alike\n");
        ok = false;
    }
    // Returns 1 when any check failed; each failing check has already printed its own line.
    return ok ? 0 : 1;
}
