/*
 * Builds the inputs of the TMX tests as text and images. Tileset PNGs have solid tiles in distinct
 * colours. The XML covers maps, tilesets and layers, with cells in any of five data encodings.
 * mapXml wraps a body made from tilesetXml and layerXml. layerXml calls layerData, which packs
 * cells with cellBytes for the binary encodings, optionally compresses them and base64-encodes the
 * result. Tests compare read-back pixels with tileColour, so the image writer and the colour
 * function have to agree.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Types.h"
#include "support/EncodedFixtures.h"
#include "support/SpriteFixtures.h"

namespace kiln::test {

// The colour of tile `index` (0-based) of the generated tileset images.
inline Color4B tileColour(int index) {
    // Index 0 is (20, 230, 40) and index 15 is (215, 65, 235); every channel moves with the index,
    // so the 16 tiles of a 4 x 4 set differ.
    return Color4B(static_cast<uint8_t>(20 + 13 * index), static_cast<uint8_t>(230 - 11 * index),
                   static_cast<uint8_t>((index * 53) % 200 + 40), 255);
}

// A tileset image of `columns` x `rows` solid tiles of `tile` pixels each;
// tile i (row-major) has tileColour(i).
inline bool writeTilesetImage(const std::string& path, int columns, int rows, int tile) {
    // Pixel (x, y) lies in tile column x / tile and tile row y / tile; with 4 columns of 32
    // pixels, pixel (70, 40) is in tile 2 + 1 * 4 = 6.
    return writePng(path, columns * tile, rows * tile,
                    [=](int x, int y) { return tileColour((x / tile) + (y / tile) * columns); });
}

// Little-endian bytes of the cells.
inline std::string cellBytes(const std::vector<uint32_t>& cells) {
    std::string bytes;
    for (uint32_t c : cells) {
        for (int i = 0; i < 4; ++i) {
            // Byte i is bits 8i to 8i+7, lowest byte first: 0x80000003 becomes 03 00 00 80.
            bytes += static_cast<char>((c >> (8 * i)) & 0xFF);
        }
    }
    return bytes;
}

// <data> of a layer in one of the encodings: "xml", "csv", "base64",
// "gzip" or "zlib" (base64 of the compressed cells).
inline std::string layerData(const std::vector<uint32_t>& cells, const std::string& encoding) {
    if (encoding == "xml") {
        std::string body = "<data>";
        for (uint32_t c : cells) {
            body += "<tile gid=\"" + std::to_string(c) + "\"/>";
        }
        return body + "</data>";
    }
    if (encoding == "csv") {
        std::string body = "<data encoding=\"csv\">\n";
        for (size_t i = 0; i < cells.size(); ++i) {
            // Commas go only between values, and a newline follows every eighth value: twelve
            // cells give a line of eight and a line of four.
            body += std::to_string(cells[i]) + (i + 1 < cells.size() ? "," : "") + ((i % 8) == 7 ? "\n" : "");
        }
        return body + "\n</data>";
    }
    // Any encoding other than xml or csv reaches this point, and all of them start from the
    // little-endian bytes.
    std::string bytes = cellBytes(cells);
    std::string compression;
    if (encoding == "gzip" || encoding == "zlib") {
        // The flag picks the gzip wrapper over zlib; the compression attribute tells the parser to
        // inflate after decoding.
        bytes = deflateWrap(bytes, encoding == "gzip");
        compression = " compression=\"" + encoding + "\"";
    }
    return "<data encoding=\"base64\"" + compression + ">" + base64Encode(bytes, 40, "   ") + "</data>";
}

inline std::string layerXml(const std::string& name, int width, int height, const std::vector<uint32_t>& cells,
                            const std::string& encoding = "base64", const std::string& extra = "",
                            const std::string& properties = "") {
    // extra is pasted inside the start tag, so it must begin with a space; properties come before
    // the data element.
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"" + extra + ">" + properties + layerData(cells, encoding) + "</layer>";
}

inline std::string tilesetXml(int firstGid, const std::string& image, int tile = 32, const std::string& extra = "") {
    // Tiles are square, and this tileset is always named tiles.
    return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"tiles\" tilewidth=\"" +
           std::to_string(tile) + "\" tileheight=\"" + std::to_string(tile) + "\"" + extra + "><image source=\"" +
           image + "\"/></tileset>";
}

inline std::string mapXml(const std::string& orientation, int width, int height, int tileWidth, int tileHeight,
                          const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
           std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\">\n" + body +
           "\n</map>\n";
}

} // namespace kiln::test
