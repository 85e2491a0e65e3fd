#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Types.h"

namespace kiln::test {

// A fresh folder under the system temp folder, removed with its contents.
class TextTempFolder {
public:
    TextTempFolder();
    ~TextTempFolder();
    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Writes an RGBA PNG whose pixel (col, row) is colour(col, row), row 0 on top.
bool writeTextPng(const std::string& path, int width, int height, const std::function<Color4B(int, int)>& colour);
void writeBytes(const std::string& path, const std::string& bytes);

// Collects the log lines written while it lives.
class TextLogCapture {
public:
    TextLogCapture();
    ~TextLogCapture();
    bool contains(const std::string& part) const;
    const std::vector<std::string>& lines() const { return _lines; }

private:
    static void forward(const char* line, void* self);
    std::vector<std::string> _lines;
};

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
