// Decoding the cells of a layer's "data" element: base64 (optionally gzip or
// zlib compressed, little-endian 32-bit cells) and comma-separated values.
// Every layer ends up with exactly width x height cells or the document is
// refused.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Base64.h"
#include "platform/ZipUtils.h"
#include "tilemaps/TMXMapInfo.h"

namespace kiln {

namespace {

// Frees buffers allocated with malloc, as returned by base64Decode and the inflater, when they are
// held by unique_ptr.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

// Comma-separated decimal cells, blanks and line breaks allowed around them.
// False on anything else.
bool parseCsv(const std::string& text, size_t expected, std::vector<uint32_t>* cells) {
    size_t i = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
    };
    skipBlanks();
    // A cell is a run of digits, optionally followed by a comma, with blanks allowed around both.
    // A trailing comma is accepted: "1, 2," gives two cells. An empty text gives none, and "-1" is
    // rejected.
    while (i < n) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        uint64_t value = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Each step keeps only the low 32 bits, so "4294967297" reads as 1.
            value = (value * 10 + static_cast<uint64_t>(text[i] - '0')) & 0xFFFFFFFFull;
            ++i;
        }
        // Stops once more than the layer's cells appear, so a huge text never grows the vector
        // past the expected count.
        if (cells->size() >= expected) {
            return false;
        }
        cells->push_back(static_cast<uint32_t>(value));
        skipBlanks();
        if (i < n) {
            if (text[i] != ',') {
                return false;
            }
            ++i;
            skipBlanks();
        }
    }
    return true;
}

}  // namespace

void TMXMapInfo::endData() {
    if (_layers.empty() || _dataEncoding == DataEncoding::None) {
        return;
    }
    if (_dataEncoding == DataEncoding::Plain) {
        // Plain cells were already written by tile elements; only the index is reset.
        _xmlTileIndex = 0;
        return;
    }
    TMXLayerInfo* layer = _layers.back();
    const size_t expected = layer->cellCount();
    std::vector<uint32_t> cells;

    if (_dataEncoding == DataEncoding::Csv) {
        // The count must match exactly; too few cells is refused just like too many.
        if (!parseCsv(_currentString, expected, &cells) || cells.size() != expected) {
            refuse("layer \"%s\": its comma-separated data is not %zu cells", layer->_name.c_str(), expected);
            return;
        }
        installCells(cells);
        return;
    }

    unsigned char* raw = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(_currentString.data()),
                                           static_cast<unsigned int>(_currentString.size()), &raw);
    std::unique_ptr<unsigned char, FreeDeleter> decoded(raw);
    if (!decoded || decodedLength <= 0) {
        refuse("layer \"%s\": its tile data is not base64", layer->_name.c_str());
        return;
    }
    const unsigned char* bytes = decoded.get();
    size_t length = static_cast<size_t>(decodedLength);
    std::unique_ptr<unsigned char, FreeDeleter> inflated;
    if (_dataCompression != 0) {
        unsigned char* out = nullptr;
        ssize_t outLength = 0;
        // One spare byte: a stream that ends exactly at the layer's size
        // still finishes, one that runs past it fails.
        ZipUtils::inflateMemoryCapped(decoded.get(), decodedLength, &out, &outLength,
                                      static_cast<ssize_t>(expected * 4 + 1), expected * 4 + 1);
        inflated.reset(out);
        if (!inflated || outLength <= 0) {
            refuse("layer \"%s\": its tile data does not inflate to %zu bytes", layer->_name.c_str(), expected * 4);
            return;
        }
        bytes = inflated.get();
        length = static_cast<size_t>(outLength);
    }
    if (length != expected * 4) {
        refuse("layer \"%s\": its tile data holds %zu bytes, not %zu", layer->_name.c_str(), length, expected * 4);
        return;
    }
    cells.resize(expected);
    for (size_t c = 0; c < expected; ++c) {
        const unsigned char* p = bytes + c * 4;
        // Cells are little-endian: the bytes 01 00 00 80 give 0x80000001.
        cells[c] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    installCells(cells);
}

void TMXMapInfo::installCells(std::vector<uint32_t>& cells) {
    TMXLayerInfo* layer = _layers.back();
    // One spare slot past the cells, as in the plain buffer. A borrowed buffer is left alone and
    // replaced, and the layer owns the new one either way.
    auto* tiles = static_cast<uint32_t*>(std::malloc((cells.size() + 1) * sizeof(uint32_t)));
    if (!tiles) {
        refuse("out of memory for layer \"%s\"", layer->_name.c_str());
        return;
    }
    if (!cells.empty()) {
        std::memcpy(tiles, cells.data(), cells.size() * sizeof(uint32_t));
    }
    if (layer->_ownTiles) {
        std::free(layer->_tiles);
    }
    layer->_tiles = tiles;
    layer->_ownTiles = true;
}

} // namespace kiln
