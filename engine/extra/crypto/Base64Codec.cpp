/*
 * Encodes and decodes standard base64 over caller-sized buffers, with length helpers that size
 * those buffers first. Encoding turns each 3 bytes into 4 characters and pads the tail with '='.
 * Decoding looks only at the leading run of alphabet characters, so the first other character,
 * such as '=' padding, ends the input.
 */
#include "extra/crypto/Base64Codec.h"

#include <cstring>

#include "core/Base64.h"

namespace kiln::extra {
namespace {

int alphabetRun(const char* text, int length) {
    return length > 0 ? static_cast<int>(base64AlphabetRun(text, static_cast<size_t>(length))) : 0;
}

} // namespace

int Base64encode_len(int length) {
    if (length < 0) {
        length = 0;
    }
    // Four characters per started group of three bytes, plus the zero: 1 byte gives 5, 3 bytes
    // give 5, 4 bytes give 9.
    return (length + 2) / 3 * 4 + 1;
}

int Base64encode(char* output, const char* input, int length) {
    const auto* in = reinterpret_cast<const unsigned char*>(input);
    char* p = output;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        *p++ = kBase64Alphabet[in[i] >> 2];
        *p++ = kBase64Alphabet[((in[i] & 0x03) << 4) | (in[i + 1] >> 4)];
        *p++ = kBase64Alphabet[((in[i + 1] & 0x0F) << 2) | (in[i + 2] >> 6)];
        *p++ = kBase64Alphabet[in[i + 2] & 0x3F];
    }
    // Tail: one leftover byte becomes two characters and '==', two leftover bytes become three
    // characters and '='.
    if (i < length) {
        *p++ = kBase64Alphabet[in[i] >> 2];
        if (i + 1 == length) {
            *p++ = kBase64Alphabet[(in[i] & 0x03) << 4];
            *p++ = '=';
        } else {
            *p++ = kBase64Alphabet[((in[i] & 0x03) << 4) | (in[i + 1] >> 4)];
            *p++ = kBase64Alphabet[(in[i + 1] & 0x0F) << 2];
        }
        *p++ = '=';
    }
    *p++ = '\0';
    // Counts the terminating zero too, so 3 input bytes answer 5.
    return static_cast<int>(p - output);
}

int Base64decode_len(const char* text, int length) {
    int n = text ? alphabetRun(text, length) : 0;
    // Three bytes per started group of four characters, plus the zero: a run of 3 characters sizes
    // 4, a run of 8 sizes 7.
    return (n + 3) / 4 * 3 + 1;
}

int Base64decode(char* output, const char* text, int length) {
    int n = text ? alphabetRun(text, length) : 0;
    auto* out = reinterpret_cast<unsigned char*>(output);
    int written = 0;
    int i = 0;
    // Each whole group of four characters gives three bytes.
    for (; i + 3 < n; i += 4) {
        int a = base64Sextet(static_cast<unsigned char>(text[i]));
        int b = base64Sextet(static_cast<unsigned char>(text[i + 1]));
        int c = base64Sextet(static_cast<unsigned char>(text[i + 2]));
        int d = base64Sextet(static_cast<unsigned char>(text[i + 3]));
        out[written++] = static_cast<unsigned char>((a << 2) | (b >> 4));
        out[written++] = static_cast<unsigned char>(((b & 0x0F) << 4) | (c >> 2));
        out[written++] = static_cast<unsigned char>(((c & 0x03) << 6) | d);
    }
    // Two leftover characters give one byte and three give two; a single leftover character
    // carries fewer than eight bits and is dropped.
    int rest = n - i;
    if (rest >= 2) {
        int a = base64Sextet(static_cast<unsigned char>(text[i]));
        int b = base64Sextet(static_cast<unsigned char>(text[i + 1]));
        out[written++] = static_cast<unsigned char>((a << 2) | (b >> 4));
        if (rest == 3) {
            int c = base64Sextet(static_cast<unsigned char>(text[i + 2]));
            out[written++] = static_cast<unsigned char>(((b & 0x0F) << 4) | (c >> 2));
        }
    }
    // Terminates the output; the answered count leaves this zero out.
    out[written] = 0;
    return written;
}

int Base64decode_len(const char* text) {
    return Base64decode_len(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

int Base64decode(char* output, const char* text) {
    return Base64decode(output, text, text ? static_cast<int>(std::strlen(text)) : 0);
}

} // namespace kiln::extra
