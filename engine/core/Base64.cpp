/*
 * Decodes base64 by shifting each alphabet character's 6 bits into an accumulator and writing
 * three bytes for every four characters. A group cut short by "=" is then finished with one or two
 * bytes. base64Decode sizes a malloc'd block for the result, and either hands the block to the
 * caller or frees it on an error.
 */
#include "core/Base64.h"

#include "core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kiln {

const char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

size_t base64AlphabetRun(const char* text, size_t length) {
    size_t n = 0;
    while (n < length && base64Sextet(static_cast<unsigned char>(text[n])) >= 0) {
        ++n;
    }
    return n;
}

int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength)
{
    // Built per call so that decoding needs no shared mutable state.
    bool inAlphabet[256];
    unsigned char value[256];
    std::memset(inAlphabet, 0, sizeof(inAlphabet));
    std::memset(value, 0, sizeof(value));
    for (unsigned int i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(kBase64Alphabet[i]);
        inAlphabet[c] = true;
        value[c] = static_cast<unsigned char>(i);
    }

    unsigned int written = 0;
    int errors = 0;
    if (in == nullptr || inLength == 0) {
        if (outLength != nullptr) {
            *outLength = 0;
        }
        return 0;
    }

    unsigned long accumulator = 0;
    int pending = 0;
    bool sawPad = false;
    for (unsigned int i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            sawPad = true;
            break;
        }
        if (!inAlphabet[c]) {
            // Line breaks and any other non-alphabet bytes are skipped here without counting as
            // errors.
            continue;
        }
        accumulator += value[c];
        ++pending;
        // After the fourth character the accumulator holds 24 bits, written out high byte first.
        if (pending == 4) {
            out[written++] = static_cast<unsigned char>((accumulator >> 16) & 0xFF);
            out[written++] = static_cast<unsigned char>((accumulator >> 8) & 0xFF);
            out[written++] = static_cast<unsigned char>(accumulator & 0xFF);
            accumulator = 0;
            pending = 0;
        } else {
            accumulator <<= 6;
        }
    }

    if (sawPad) {
        switch (pending) {
        case 1:
            std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
            ++errors;
            break;
        case 2:
            // Two characters leave 12 bits shifted up by 6. Shifting down by 10 keeps the top 8:
            // the first character's 6 bits and the second's high 2.
            out[written++] = static_cast<unsigned char>((accumulator >> 10) & 0xFF);
            break;
        case 3:
            // Three characters leave 18 bits shifted up by 6, which gives two whole bytes; the 2
            // spare low bits are dropped.
            out[written++] = static_cast<unsigned char>((accumulator >> 16) & 0xFF);
            out[written++] = static_cast<unsigned char>((accumulator >> 8) & 0xFF);
            break;
        default:
            break;
        }
    }

    if (outLength != nullptr) {
        *outLength = written;
    }
    return errors;
}

} // namespace kiln

extern "C" int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    // Sized in integers: a float estimate under-allocates for inputs past
    // 2^24 bytes.
    const size_t capacity = static_cast<size_t>(inLength) / 4 * 3 + 3;
    // Example: 8 input characters give 8 / 4 * 3 + 3 = 9 bytes of room, for at most 6 decoded
    // bytes.
    unsigned char* block = static_cast<unsigned char*>(std::malloc(capacity));
    if (block == nullptr) {
        return 0;
    }
    unsigned int outLength = 0;
    // On an error the block is freed and *out stays null. An empty input instead succeeds with
    // length 0 and a block the caller must still free.
    if (kiln::_base64Decode(in, inLength, block, &outLength) > 0) {
        kiln::log("Base64Utils: error decoding");
        std::free(block);
        return 0;
    }
    *out = block;
    return static_cast<int>(outLength);
}
