/*
 * Inflates zlib and gzip streams held in memory into a malloc'd buffer that starts at a hint size
 * and doubles up to an output cap, and unwraps CCZ buffers whose 16-byte header declares the
 * uncompressed length. The process-wide cap in s_outputCap bounds every inflation, and
 * inflateMemoryCapped can only tighten it for one call. The counting forms wrap the code-returning
 * form, log failures and report 0 bytes. A "CCZp" buffer is first XORed in place with a keystream
 * derived lazily from the key that setCCZKey stores.
 */
#include "platform/ZipUtils.h"

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Log.h"

namespace kiln {

namespace {

// Default process-wide limit on inflated output, 256 * 1024 * 1024 = 268435456 bytes, and the
// starting value of s_outputCap.
constexpr size_t kDefaultOutputCap = 256u * 1024u * 1024u;
// Bytes before the compressed stream in a CCZ buffer: magic at 0 to 3, compression type at 4,
// version at 6, declared length at 12, compressed data from 16.
constexpr int kCCZHeaderSize = 16;
// Number of 32-bit keystream words; the decipher index wraps at this count.
constexpr int kKeystreamWords = 1024;

// Atomic so the cap can be stored from one thread while another reads it; inflateMemoryCapped
// reads it once at its start.
std::atomic<size_t> s_outputCap{kDefaultOutputCap};

// The "CCZp" keystream, derived from the key on first use.
struct CCZKeystream {
    // Guards key, words and ready together: setCCZKey and decipherCCZ both hold it, so a key
    // change cannot interleave with a derivation or a decipher.
    std::mutex mutex;
    uint32_t key[4] = {0, 0, 0, 0};
    // Filled by deriveKeystream; meaningful only while ready is true.
    uint32_t words[kKeystreamWords] = {};
    // Cleared by setCCZKey so that the next decipherCCZ derives the words again from the new key.
    bool ready = false;
};

// Function-local static, built on first call, so its mutex exists before any caller locks it
// whatever the static initialisation order.
CCZKeystream& keystream() {
    static CCZKeystream ks;
    return ks;
}

// A 64-bit mixer (splitmix finaliser): spreads the 128-bit key over the
// whole keystream so that neighbouring words look unrelated.
uint64_t mix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Fills all kKeystreamWords words from the key. The seed folds key[0..1] with a mixed key[2..3];
// each step advances the state by a fixed increment and mixes it with the key part chosen by i & 3
// (parts 0, 1, 2, 3, 0, ...). The caller must hold ks.mutex.
void deriveKeystream(CCZKeystream& ks) {
    uint64_t state = (uint64_t(ks.key[0]) << 32 | ks.key[1]) ^ mix64(uint64_t(ks.key[2]) << 32 | ks.key[3]);
    for (int i = 0; i < kKeystreamWords; ++i) {
        state += 0x9e3779b97f4a7c15ULL;
        // The low 32 bits of the mixed value become the word.
        ks.words[i] = uint32_t(mix64(state ^ ks.key[i & 3]));
    }
    ks.ready = true;
}

// XORs whole 32-bit words of data in place with the keystream, in host byte order; XOR undoes
// itself, so the same call enciphers and deciphers. The 1 to 3 trailing bytes after the last whole
// word are left alone.
void decipherCCZ(unsigned char* data, ssize_t length) {
    CCZKeystream& ks = keystream();
    std::lock_guard<std::mutex> lock(ks.mutex);
    if (!ks.ready) {
        deriveKeystream(ks);
    }
    // Example: length 4100 gives 1025 words; words 0 to 511 use keystream words 0 to 511, then the
    // sparse loop touches words 512, 576, ..., 1024 (9 words) with keystream words 512 to 520.
    const ssize_t wordCount = length / 4;
    // The first 512 words are fully enciphered; past them only every 64th word.
    const ssize_t denseWords = wordCount < 512 ? wordCount : 512;
    // k indexes the keystream and advances only per XORed word, not per position in data.
    int k = 0;
    auto xorWord = [&](ssize_t i) {
        uint32_t w;
        // memcpy rather than a pointer cast: data + i * 4 need not be 4-byte aligned.
        std::memcpy(&w, data + i * 4, 4);
        w ^= ks.words[k];
        std::memcpy(data + i * 4, &w, 4);
        k = (k + 1) % kKeystreamWords;
    };
    for (ssize_t i = 0; i < denseWords; ++i) {
        xorWord(i);
    }
    // Starts at 512 even when there are fewer words; the condition then fails at once.
    for (ssize_t i = 512; i < wordCount; i += 64) {
        xorWord(i);
    }
}

// Big-endian read independent of host byte order: bytes 0x00 0x02 give 2.
uint16_t readBE16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

// Big-endian read: bytes 00 01 00 00 give 65536.
uint32_t readBE32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

// Stored as given; inflations that start afterwards see the new value.
void ZipUtils::setInflateOutputCap(size_t bytes) { s_outputCap = bytes; }

size_t ZipUtils::getInflateOutputCap() { return s_outputCap; }

void ZipUtils::setCCZKey(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t k4) {
    CCZKeystream& ks = keystream();
    std::lock_guard<std::mutex> lock(ks.mutex);
    ks.key[0] = k1;
    ks.key[1] = k2;
    ks.key[2] = k3;
    ks.key[3] = k4;
    ks.ready = false;
}

// Passes the process-wide cap as the per-call cap, so only the global limit applies.
int ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t* outLength, ssize_t outLengthHint) {
    return inflateMemoryCapped(in, inLength, out, outLength, outLengthHint, s_outputCap);
}

// Inflates into a buffer that begins at the hint and doubles until the stream ends, never past the
// smaller of outputCap and the global cap. *out and *outLength are zeroed first so every failure
// leaves them empty, and every error path frees the buffer.
int ZipUtils::inflateMemoryCapped(unsigned char* in, ssize_t inLength, unsigned char** out,
                                  ssize_t* outLength, ssize_t outLengthHint, size_t outputCap) {
    *out = nullptr;
    *outLength = 0;
    // inLength must fit zlib's 32-bit avail_in, because the whole input is handed over in one go.
    if (!in || inLength <= 0 || uint64_t(inLength) > UINT32_MAX) {
        return Z_DATA_ERROR;
    }
    const size_t globalCap = s_outputCap;
    // Example: a per-call cap of 1 MiB with the global 256 MiB gives 1 MiB; a per-call cap above
    // the global one cannot raise it.
    const size_t cap = outputCap < globalCap ? outputCap : globalCap;
    // A hint of 0 or below falls back to kDefaultInflateHint.
    size_t bufferSize = outLengthHint > 0 ? size_t(outLengthHint) : size_t(kDefaultInflateHint);
    if (bufferSize > cap) {
        bufferSize = cap;
    }
    // A zero-size buffer (cap 0) still allocates one byte, so a null here means allocation
    // failure; avail_out stays 0.
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(bufferSize ? bufferSize : 1));
    if (!buffer) {
        return Z_MEM_ERROR;
    }

    z_stream stream;
    // Zeroed so zalloc, zfree and opaque are null, which makes zlib use its default allocator.
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = in;
    stream.avail_in = uInt(inLength);
    stream.next_out = buffer;
    stream.avail_out = uInt(bufferSize);

    // 15 + 32: accept zlib and gzip headers alike, detected automatically.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        std::free(buffer);
        return err;
    }

    // Each pass lets inflate fill the remaining output space; with space left after a non-final
    // return it simply calls again, and with the buffer full it grows it.
    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            break;
        }
        // Streams that need a preset dictionary are not supported and count as bad data.
        if (err == Z_NEED_DICT) {
            err = Z_DATA_ERROR;
        }
        // No progress with output space left: the input ended before the stream did.
        if (err == Z_BUF_ERROR && stream.avail_out > 0) {
            err = Z_DATA_ERROR;
        }
        // Other results (Z_OK, or Z_BUF_ERROR with a full buffer) fall through to the growth step.
        if (err == Z_DATA_ERROR || err == Z_MEM_ERROR || err == Z_STREAM_ERROR) {
            inflateEnd(&stream);
            std::free(buffer);
            return err;
        }
        // Space left and no error: input remains to be consumed, so inflate again.
        if (stream.avail_out > 0) {
            continue;
        }
        // Output full: double the buffer, within the cap.
        if (bufferSize >= cap || bufferSize > UINT32_MAX / 2) {
            kiln::log("ZipUtils: inflated data exceeds the output cap of %zu bytes", cap);
            inflateEnd(&stream);
            std::free(buffer);
            return Z_BUF_ERROR;
        }
        // Example: hint 256 KiB and cap 1 MiB grow 256 KiB, 512 KiB, 1 MiB; filling the 1 MiB
        // buffer then fails at the check above.
        size_t newSize = bufferSize * 2;
        if (newSize > cap) {
            newSize = cap;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, newSize));
        if (!grown) {
            inflateEnd(&stream);
            std::free(buffer);
            return Z_MEM_ERROR;
        }
        buffer = grown;
        // realloc may move the buffer, so next_out is rebuilt from the new base; the bytes already
        // written stay in [0, bufferSize).
        stream.next_out = buffer + bufferSize;
        stream.avail_out = uInt(newSize - bufferSize);
        bufferSize = newSize;
    }

    *outLength = ssize_t(bufferSize - stream.avail_out);
    *out = buffer;
    // The caller owns the buffer only if inflateEnd succeeds; otherwise it is freed and both
    // outputs are cleared again.
    err = inflateEnd(&stream);
    if (err != Z_OK) {
        std::free(buffer);
        *out = nullptr;
        *outLength = 0;
    }
    return err;
}

// Logs the failure by kind, frees any buffer and returns 0 with *out null; on success returns the
// byte count. A stream that inflates to zero bytes also returns 0, but with *out set.
ssize_t ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    ssize_t outLength = 0;
    int err = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    if (err != Z_OK || *out == nullptr) {
        if (err == Z_MEM_ERROR) {
            kiln::log("ZipUtils: out of memory while inflating");
        } else if (err == Z_VERSION_ERROR) {
            kiln::log("ZipUtils: incompatible zlib version");
        } else if (err == Z_DATA_ERROR) {
            kiln::log("ZipUtils: invalid or incomplete deflate data");
        } else {
            kiln::log("ZipUtils: inflation failed (%d)", err);
        }
        // free(nullptr) does nothing, so this is harmless when *out is already null.
        std::free(*out);
        *out = nullptr;
        outLength = 0;
    }
    return outLength;
}

ssize_t ZipUtils::inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

// Only the magic is checked; the length test makes the whole 16-byte header readable before
// inflateCCZBuffer reads its fields. '!' marks a plain buffer and 'p' an enciphered one.
bool ZipUtils::isCCZBuffer(const unsigned char* buffer, ssize_t length) {
    if (!buffer || length < kCCZHeaderSize) {
        return false;
    }
    return buffer[0] == 'C' && buffer[1] == 'C' && buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

// Checks only the two gzip magic bytes; the stream after them is not examined.
bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    if (!buffer || length < 2) {
        return false;
    }
    return buffer[0] == 0x1F && buffer[1] == 0x8B;
}

// Checks the header, deciphers a "CCZp" buffer in place (so the caller's buffer is changed even if
// a later step fails), then uncompresses into a zeroed buffer of the declared size.
int ZipUtils::inflateCCZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out) {
    *out = nullptr;
    if (!isCCZBuffer(buffer, length)) {
        kiln::log("ZipUtils: not a CCZ buffer");
        return -1;
    }
    const uint16_t compressionType = readBE16(buffer + 4);
    const uint16_t version = readBE16(buffer + 6);
    // Plain buffers accept versions 0 to 2, and only compression type 0.
    if (buffer[3] == '!') {
        if (version > 2) {
            kiln::log("ZipUtils: unsupported CCZ header version %u", unsigned(version));
            return -1;
        }
        if (compressionType != 0) {
            kiln::log("ZipUtils: unsupported CCZ compression type %u", unsigned(compressionType));
            return -1;
        }
    } else {
        if (version != 0 || compressionType != 0) {
            kiln::log("ZipUtils: unsupported enciphered CCZ header (version %u, compression %u)",
                      unsigned(version), unsigned(compressionType));
            return -1;
        }
        // Deciphering starts at offset 12, so the declared length at bytes 12 to 15 is itself
        // enciphered and is read only after this call.
        decipherCCZ(buffer + 12, length - 12);
    }

    const uint32_t declared = readBE32(buffer + 12);
    // Bounded by the global cap and by INT32_MAX, because the length is returned as an int.
    if (declared > s_outputCap || declared > uint32_t(INT32_MAX)) {
        kiln::log("ZipUtils: CCZ length %u exceeds the output cap", declared);
        return -1;
    }
    // calloc: a stream shorter than the header declares leaves zeroes, not
    // stale memory, after its end.
    auto* result = static_cast<unsigned char*>(std::calloc(declared ? declared : 1, 1));
    if (!result) {
        kiln::log("ZipUtils: out of memory for a CCZ buffer of %u bytes", declared);
        return -1;
    }
    uLongf destLength = declared;
    // isCCZBuffer guarantees length >= 16, so this does not go negative.
    const uLong sourceLength = uLong(length - kCCZHeaderSize);
    // uncompress needs a complete zlib stream and fails if the output would exceed declared bytes.
    int err = uncompress(result, &destLength, buffer + kCCZHeaderSize, sourceLength);
    if (err != Z_OK) {
        kiln::log("ZipUtils: failed to uncompress CCZ data (%d)", err);
        std::free(result);
        return -1;
    }
    *out = result;
    // Returns the declared length, not destLength: a shorter stream still reports the header's
    // size, with the tail zero-filled.
    return int(declared);
}

} // namespace kiln
