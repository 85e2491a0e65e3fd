#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace kiln {

// Inflation of zlib and gzip streams held in memory, and unwrapping of CCZ
// buffers (a 16-byte big-endian header in front of a zlib stream).
class ZipUtils {
public:
    // Inflates with automatic zlib/gzip header detection. Returns a zlib result
    // code; *out receives a malloc'd buffer (null on failure) and *outLength the
    // bytes produced. The buffer starts at outLengthHint bytes and doubles.
    static int inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                     ssize_t* outLength, ssize_t outLengthHint);

    // As above, with a tighter output cap for this call (the process-wide cap
    // still applies): for streams whose expected size the caller knows.
    static int inflateMemoryCapped(unsigned char* in, ssize_t inLength, unsigned char** out,
                                   ssize_t* outLength, ssize_t outLengthHint, size_t outputCap);

    // Counting form: the number of bytes produced, 0 on failure (*out is null).
    static ssize_t inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);

    // The counting form with a 256 KiB starting buffer.
    static ssize_t inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out);

    static bool isCCZBuffer(const unsigned char* buffer, ssize_t length);
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);

    // The uncompressed length, or -1 on failure (then *out is null). A "CCZp"
    // buffer is deciphered in place.
    static int inflateCCZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out);

    // Largest output any inflation here may produce; protects against streams
    // and headers that would claim the whole memory. Default 256 MiB.
    static void setInflateOutputCap(size_t bytes);
    static size_t getInflateOutputCap();

    // The four 32-bit parts of the "CCZp" key. Nothing in the engine sets them;
    // the keystream is rebuilt when they change.
    static void setCCZKey(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t k4);

    static constexpr ssize_t kDefaultInflateHint = 256 * 1024;
};

} // namespace kiln
