/*
 * Builds font description files for tests as strings: a character-map plist, a bitmap font
 * description in text form and in binary form, a generated grid font, and the path of an installed
 * system font. fntText and fntBinary encode the same FntFont, so a parser can be checked against
 * both forms. Fields FntFont does not carry get the same fixed values in each form.
 */
#include "support/TextFixtures.h"

#include "platform/SystemTextRenderer.h"

namespace kiln::test {

std::string charMapPlist(const std::string& textureFilename, int itemWidth, int itemHeight, int firstChar) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>textureFilename</key><string>" +
           textureFilename + "</string><key>itemWidth</key><integer>" + std::to_string(itemWidth) +
           "</integer><key>itemHeight</key><integer>" + std::to_string(itemHeight) +
           "</integer><key>firstChar</key><integer>" + std::to_string(firstChar) + "</integer></dict></plist>\n";
}

std::string systemFontFile(const std::string& family) { return SystemTextRenderer::resolveFontFile(family); }

// Only padding, lineHeight, the page name, the characters and the kernings come from font. The
// counts are the sizes of the vectors, and every character is written on page 0 with channel 15.
std::string fntText(const FntFont& font) {
    std::string out = "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                      "padding=" +
                      std::to_string(font.padding[0]) + "," + std::to_string(font.padding[1]) + "," +
                      std::to_string(font.padding[2]) + "," + std::to_string(font.padding[3]) + " spacing=1,1\n";
    out += "common lineHeight=" + std::to_string(font.lineHeight) + " base=26 scaleW=256 scaleH=256 pages=1 packed=0\n";
    out += "page id=0 file=\"" + font.page + "\"\n";
    out += "chars count=" + std::to_string(font.chars.size()) + "\n";
    for (const FntChar& c : font.chars) {
        out += "char id=" + std::to_string(c.id) + " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y) +
               " width=" + std::to_string(c.width) + " height=" + std::to_string(c.height) +
               " xoffset=" + std::to_string(c.xoffset) + " yoffset=" + std::to_string(c.yoffset) +
               " xadvance=" + std::to_string(c.xadvance) + " page=0 chnl=15\n";
    }
    out += "kernings count=" + std::to_string(font.kernings.size()) + "\n";
    for (const FntKerning& k : font.kernings) {
        out += "kerning first=" + std::to_string(k.first) + " second=" + std::to_string(k.second) +
               " amount=" + std::to_string(k.amount) + "\n";
    }
    return out;
}

namespace {

// Multi-byte values are little-endian: put16(300) appends 0x2C then 0x01, and put32 is two put16
// calls with the low half first. Bits beyond the field are cut off, so -1 cast to unsigned and
// written by put16 becomes 0xFF 0xFF.
void put8(std::string& out, unsigned v) { out.push_back(static_cast<char>(v & 0xff)); }
void put16(std::string& out, unsigned v) {
    put8(out, v);
    put8(out, v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// A block is one type byte, a 32-bit little-endian length and exactly that many data bytes, with
// nothing between blocks.
void block(std::string& out, int type, const std::string& data) {
    put8(out, static_cast<unsigned>(type));
    put32(out, static_cast<uint32_t>(data.size()));
    out += data;
}

} // namespace

std::string fntBinary(const FntFont& font) {
    // The three letters and version byte 3 come first. Blocks 1 to 4 always follow, even for a
    // font without characters; block 5 is written only when there are kernings.
    std::string out = "BMF";
    put8(out, 3);
    std::string info;
    put16(info, 32);       // font size
    put8(info, 0);         // bits
    put8(info, 0);         // charset
    put16(info, 100);      // stretch
    put8(info, 1);         // antialias
    for (int p : font.padding) {
        put8(info, static_cast<unsigned>(p));
    }
    put8(info, 1);  // spacing
    put8(info, 1);
    put8(info, 0);  // outline
    info += "Test";
    info.push_back('\0');
    block(out, 1, info);
    std::string common;
    // The common block is 15 bytes: line height, base, the two 256 page dimensions and the page
    // count as 16-bit values, then five zero bytes.
    put16(common, static_cast<unsigned>(font.lineHeight));
    put16(common, 26);
    put16(common, 256);
    put16(common, 256);
    put16(common, 1);
    put8(common, 0);
    put8(common, 0);
    put8(common, 0);
    put8(common, 0);
    put8(common, 0);
    block(out, 2, common);
    block(out, 3, font.page + std::string(1, '\0'));
    std::string chars;
    // Each character record is 20 bytes: a 32-bit id, seven 16-bit fields, then page 0 and channel
    // 15. The block length is therefore 20 times the character count.
    for (const FntChar& c : font.chars) {
        put32(chars, c.id);
        put16(chars, static_cast<unsigned>(c.x));
        put16(chars, static_cast<unsigned>(c.y));
        put16(chars, static_cast<unsigned>(c.width));
        put16(chars, static_cast<unsigned>(c.height));
        put16(chars, static_cast<unsigned>(c.xoffset));
        put16(chars, static_cast<unsigned>(c.yoffset));
        put16(chars, static_cast<unsigned>(c.xadvance));
        put8(chars, 0);
        put8(chars, 15);
    }
    block(out, 4, chars);
    if (!font.kernings.empty()) {
        std::string kernings;
        // Each kerning record is 10 bytes (two 32-bit ids and a 16-bit amount), so three pairs
        // make a 30-byte block.
        for (const FntKerning& k : font.kernings) {
            put32(kernings, k.first);
            put32(kernings, k.second);
            put16(kernings, static_cast<unsigned>(k.amount));
        }
        block(out, 5, kernings);
    }
    return out;
}

// The space always takes index 0 at (0, 0), and each other letter takes the next cell, 16 per row;
// index 17 lands at x = 16, y = 32. Spaces in letters are skipped but repeated letters are not, so
// each repeat adds another entry.
FntFont cellFont(const std::u16string& letters) {
    FntFont font;
    font.lineHeight = 32;
    int index = 0;
    auto add = [&](char16_t c) {
        const int x = (index % 16) * 16;
        const int y = (index / 16) * 32;
        font.chars.push_back({c, x, y, 16, 32, 0, 0, 16});
        ++index;
    };
    add(u' ');
    for (char16_t c : letters) {
        if (c != u' ') {
            add(c);
        }
    }
    return font;
}

} // namespace kiln::test
