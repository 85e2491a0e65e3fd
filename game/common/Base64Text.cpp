/*
 * Converts between bytes and base64 text. Encoding turns each group of three bytes into four
 * alphabet characters. Decoding feeds six bits per character into an accumulator and emits a byte
 * whenever eight bits are gathered. Both decoding functions count characters through
 * usableCharacters, so base64_decodedLength matches what base64_decode answers and can reserve its
 * output.
 */
#include "tarn/common/Base64Text.h"

#include "core/Base64.h"

namespace kiln {

namespace {

// Characters that take part in decoding.
size_t usableCharacters(const std::string& text) { return base64AlphabetRun(text.data(), text.size()); }

} // namespace

std::string base64_encode(const unsigned char* bytes, size_t length) {
    std::string out;
    // Every started group of three bytes takes four characters, padding included: 4 bytes give (4
    // + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        unsigned value = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kBase64Alphabet[(value >> 18) & 63];
        out += kBase64Alphabet[(value >> 12) & 63];
        out += kBase64Alphabet[(value >> 6) & 63];
        out += kBase64Alphabet[value & 63];
    }
    // The one or two bytes left after the full groups are zero-filled, and "=" stands for each
    // missing byte: the single byte "M" gives "TQ==".
    size_t rest = length - i;
    if (rest == 1) {
        unsigned value = bytes[i] << 16;
        out += kBase64Alphabet[(value >> 18) & 63];
        out += kBase64Alphabet[(value >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned value = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kBase64Alphabet[(value >> 18) & 63];
        out += kBase64Alphabet[(value >> 12) & 63];
        out += kBase64Alphabet[(value >> 6) & 63];
        out += '=';
    }
    return out;
}

size_t base64_decodedLength(const std::string& text) {
    size_t n = usableCharacters(text);
    size_t rest = n % 4;
    // A leftover of 2 or 3 characters carries 1 or 2 whole bytes, while a single one holds fewer
    // than eight bits: 6 characters give 3 + 1 = 4 bytes.
    return n / 4 * 3 + (rest >= 2 ? rest - 1 : 0);
}

std::string base64_decode(const std::string& text) {
    size_t n = usableCharacters(text);
    std::string out;
    out.reserve(base64_decodedLength(text));
    unsigned value = 0;
    int bits = 0;
    for (size_t i = 0; i < n; ++i) {
        value = (value << 6) | static_cast<unsigned>(base64Sextet(static_cast<unsigned char>(text[i])));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Only the eight bits just below the still-pending `bits` are taken, so bits pushed
            // out the top of the unsigned accumulator do not matter.
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace kiln
