#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiln::test {

// The temp folder, PNG writer, file writer and log capture these tests use
// are the shared ones (support/SpriteFixtures.h, support/LogCapture.h).

// A character-map property list.
std::string charMapPlist(const std::string& textureFilename, int itemWidth, int itemHeight, int firstChar);

// The file fontconfig gives for a family (installed with the project's packages).
std::string systemFontFile(const std::string& family = "DejaVu Sans");

// A bitmap font description with one character per entry, written in the
// text form or the binary form (version 3 blocks).
struct FntChar {
    uint32_t id;
    int x, y, width, height, xoffset, yoffset, xadvance;
};
struct FntKerning {
    uint32_t first, second;
    int amount;
};
struct FntFont {
    int lineHeight = 32;
    int padding[4] = {1, 2, 3, 4};  // up, right, down, left
    std::string page = "page.png";
    std::vector<FntChar> chars;
    std::vector<FntKerning> kernings;
};
std::string fntText(const FntFont& font);
std::string fntBinary(const FntFont& font);

// A font of 16 x 32 cells for the letters of text (and the space), laid out
// on a 256-pixel-wide page, each advancing 16 pixels.
FntFont cellFont(const std::u16string& letters);

} // namespace kiln::test
