/*
 * Enciphers and deciphers byte buffers with XXTEA over 32-bit words. toWords packs the bytes into
 * words and keyWords turns the key into four words. encryptWords or decryptWords then mixes the
 * words in place, and fromWords unpacks them into a new[] buffer with a trailing zero byte.
 * Enciphering adds the plain length as one more word. Deciphering reads that length from the last
 * word and checks it against the word count before unpacking that many bytes.
 */
#include "scripting/lua-bindings/manual/host/xxtea.h"

#include <cstring>
#include <new>
#include <vector>

namespace kiln {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// One mixing value built from the neighbouring words y and z, the running sum, and the key word
// chosen by the low two bits of p xored with e.
uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t* k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Each round adds the delta to sum and updates every word from its neighbours, with the last word
// wrapping round to v[0]. The round count falls as n grows: n = 3 gives 6 + 52 / 3 = 23 rounds.
// Fewer than two words are left unchanged.
void encryptWords(uint32_t* v, uint32_t n, const uint32_t* k) {
    if (n < 2) {
        return;
    }
    uint32_t z = v[n - 1];
    uint32_t sum = 0;
    uint32_t rounds = 6 + 52 / n;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p) {
            uint32_t y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        uint32_t y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

// Undoes encryptWords by running its rounds backwards. sum starts at rounds times the delta and
// drops by the delta each round, so it reaches zero after the same number of rounds. Within each
// round the words are restored from last to first.
void decryptWords(uint32_t* v, uint32_t n, const uint32_t* k) {
    if (n < 2) {
        return;
    }
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    while (sum != 0) {
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; --p) {
            uint32_t z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        uint32_t z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

// Byte i goes into word i / 4 at bit 8 * (i % 4), so a short tail is zero-filled. With
// appendLength one more word holds the byte count: 5 bytes give 2 data words plus a length word.
std::vector<uint32_t> toWords(const unsigned char* data, uint32_t length, bool appendLength) {
    uint32_t n = length / 4 + ((length % 4) ? 1 : 0);
    std::vector<uint32_t> words(n + (appendLength ? 1 : 0), 0);
    for (uint32_t i = 0; i < length; ++i) {
        words[i / 4] |= static_cast<uint32_t>(data[i]) << (8 * (i % 4));
    }
    if (appendLength) {
        words[n] = length;
    }
    return words;
}

// The key is cut to 16 bytes or zero-padded up to 16, then read as four little-endian words, so a
// shorter key behaves like the same key followed by zero bytes.
void keyWords(const unsigned char* key, uint32_t keyLength, uint32_t out[4]) {
    unsigned char padded[16] = {0};
    std::memcpy(padded, key, keyLength < 16 ? keyLength : 16);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint32_t>(padded[4 * i]) | (static_cast<uint32_t>(padded[4 * i + 1]) << 8) |
                 (static_cast<uint32_t>(padded[4 * i + 2]) << 16) |
                 (static_cast<uint32_t>(padded[4 * i + 3]) << 24);
    }
}

// Allocates one byte more than byteCount for a trailing zero. Answers null when the nothrow
// allocation fails, and the callers then leave the out length at 0.
unsigned char* fromWords(const uint32_t* words, uint32_t byteCount) {
    auto* out = new (std::nothrow) unsigned char[byteCount + 1];
    if (!out) {
        return nullptr;
    }
    for (uint32_t i = 0; i < byteCount; ++i) {
        out[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    }
    out[byteCount] = 0;
    return out;
}

} // namespace

unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t dataLength,
                             const unsigned char* key, uint32_t keyLength, uint32_t* outLength) {
    *outLength = 0;
    if (dataLength > 0xFFFFFFFBu) {
        return nullptr;
    }
    std::vector<uint32_t> words = toWords(data, dataLength, true);
    uint32_t k[4];
    keyWords(key, keyLength, k);
    encryptWords(words.data(), static_cast<uint32_t>(words.size()), k);
    uint32_t bytes = static_cast<uint32_t>(words.size()) * 4;
    unsigned char* out = fromWords(words.data(), bytes);
    if (out) {
        *outLength = bytes;
    }
    return out;
}

unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t dataLength,
                             const unsigned char* key, uint32_t keyLength, uint32_t* outLength) {
    *outLength = 0;
    // Shorter input cannot hold a data word plus the length word.
    if (dataLength < 8) {
        return nullptr;
    }
    std::vector<uint32_t> words = toWords(data, dataLength, false);
    uint32_t k[4];
    keyWords(key, keyLength, k);
    auto w = static_cast<uint32_t>(words.size());
    decryptWords(words.data(), w, k);
    uint32_t m = words[w - 1];
    // The stored length must fit in the w - 1 data words with at most 3 padding bytes. For w = 3,
    // lo = 5 and hi = 8, so a length of 9 or 4 means the data did not decipher.
    uint64_t lo = 4ull * w >= 7 ? 4ull * w - 7 : 0;
    uint64_t hi = 4ull * w - 4;
    if (m < lo || m > hi) {
        return nullptr;
    }
    unsigned char* out = fromWords(words.data(), m);
    if (out) {
        *outLength = m;
    }
    return out;
}

} // namespace kiln
