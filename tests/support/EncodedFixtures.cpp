/*
 * Builds encoded test fixtures with zlib and a hand-written base64 encoder, reads files whole, and
 * drives corruption walks over a reader's input.
 */
#include "support/EncodedFixtures.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace kiln::test {

std::string deflateWrap(const std::string& data, bool gzip) {
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    // Window bits of 15 give a zlib wrapper and 15 + 16 give a gzip one, as zlib's deflateInit2
    // defines.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the output for the worst case, so one deflate call with Z_FINISH ends the
    // stream. The string is then cut to total_out.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string base64Encode(const std::string& data, size_t lineLength, const std::string& indent) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string plain;
    for (size_t i = 0; i < data.size(); i += 3) {
        const unsigned b0 = static_cast<unsigned char>(data[i]);
        const unsigned b1 = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0;
        const unsigned b2 = i + 2 < data.size() ? static_cast<unsigned char>(data[i + 2]) : 0;
        // Missing bytes of the last group count as zero, and their characters become "=". For
        // example, "M" gives 0x4D0000, whose first two 6-bit groups 19 and 16 are "TQ", so the
        // result is "TQ==".
        const unsigned triple = b0 << 16 | b1 << 8 | b2;
        plain += kAlphabet[(triple >> 18) & 63];
        plain += kAlphabet[(triple >> 12) & 63];
        plain += i + 1 < data.size() ? kAlphabet[(triple >> 6) & 63] : '=';
        plain += i + 2 < data.size() ? kAlphabet[triple & 63] : '=';
    }
    if (lineLength == 0) {
        return plain;
    }
    std::string lines;
    for (size_t i = 0; i < plain.size(); i += lineLength) {
        // Each line starts with a newline and the indent, and one newline ends the text. Empty
        // data then yields just "\n".
        lines += "\n" + indent + plain.substr(i, lineLength);
    }
    return lines + "\n";
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void corruptionWalk(const std::string& bytes, size_t step, size_t flipStep,
                    const std::function<void(const std::string& variant, bool truncated)>& load) {
    // Lengths run from 0 up to just below the full size, so the whole input itself is never loaded
    // in this pass.
    for (size_t length = 0; length < bytes.size(); length += step) {
        load(bytes.substr(0, length), true);
    }
    for (size_t i = 0; i < bytes.size(); i += flipStep) {
        // 0xFF inverts the byte and 0x20 flips one bit, giving two copies for each chosen
        // position.
        for (unsigned char mask : {0xFF, 0x20}) {
            std::string flipped = bytes;
            flipped[i] = static_cast<char>(static_cast<unsigned char>(flipped[i]) ^ mask);
            load(flipped, false);
        }
    }
}

} // namespace kiln::test
