/*
 * Checks ZipUtils' zlib, gzip and CCZ decoding against streams that zlib's deflate produces here.
 * deflateBytes and cczBuffer build the inputs, and patterned supplies data that is compressible
 * but not trivial. The output cap and the CCZ key are process-wide settings: the tests that change
 * them put them back before they finish. LogCapture counts the logger messages sent while it is
 * alive, so a test can check that failures were reported.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Log.h"
#include "platform/ZipUtils.h"

namespace kiln {
namespace {

using Bytes = std::vector<unsigned char>;

// A deflate stream of the input with a zlib (windowBits 15) or gzip (31) wrapper.
Bytes deflateBytes(const Bytes& input, int windowBits) {
    z_stream s;
    std::memset(&s, 0, sizeof(s));
    // windowBits 15 gives a zlib header; 31 (15 + 16) tells zlib to write a gzip header and
    // trailer instead.
    EXPECT_EQ(Z_OK, deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY));
    // deflateBound plus 64 bytes of slack lets one Z_FINISH call produce the whole stream, which
    // is why Z_STREAM_END is expected from a single deflate call.
    Bytes out(deflateBound(&s, uLong(input.size())) + 64);
    s.next_in = const_cast<unsigned char*>(input.data());
    s.avail_in = uInt(input.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&s, Z_FINISH));
    // The buffer is cut to the bytes actually produced.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes that compress, but not to nothing.
Bytes patterned(size_t n) {
    Bytes b(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential step. Bits 16 and up, taken mod 7, pick one of the seven letters
        // 'a' to 'g', so the data repeats symbols but has no long runs.
        x = x * 1103515245u + 12345u;
        b[i] = static_cast<unsigned char>((x >> 16) % 7 + 'a');
    }
    return b;
}

// Header layout: bytes 0-3 hold the signature, 4-5 the compression type (big-endian), 6-7 the
// version (big-endian), 8-11 stay zero, and 12-15 hold the declared length (big-endian). The zlib
// stream starts at 16.
Bytes cczBuffer(const char* signature, uint16_t compression, uint16_t version, uint32_t declared,
                const Bytes& zlibStream) {
    // Sized up front: growing it with insert() trips a false -Warray-bounds in GCC 12.
    Bytes b(16 + zlibStream.size());
    std::memcpy(b.data(), signature, 4);
    b[4] = uint8_t(compression >> 8);
    b[5] = uint8_t(compression);
    b[6] = uint8_t(version >> 8);
    b[7] = uint8_t(version);
    // For example, a declared length of 5000 (0x00001388) is written as 00 00 13 88.
    b[12] = uint8_t(declared >> 24);
    b[13] = uint8_t(declared >> 16);
    b[14] = uint8_t(declared >> 8);
    b[15] = uint8_t(declared);
    std::copy(zlibStream.begin(), zlibStream.end(), b.begin() + 16);
    return b;
}

struct LogCapture {
    int count = 0;
    // The forwarder holds a raw pointer to this object and increments count for each message.
    LogCapture() { setLogForwarder([](const char*, void* self) { ++static_cast<LogCapture*>(self)->count; }, this); }
    // The forwarder is unset on destruction, because it points at this object.
    ~LogCapture() { setLogForwarder(nullptr, nullptr); }
};

TEST(ZipUtilsTest, InflatesZlibAndGzipStreams) {
    const Bytes original = patterned(5000);
    for (int windowBits : {15, 31}) {
        Bytes packed = deflateBytes(original, windowBits);
        unsigned char* out = nullptr;
        // Both wrappers go through the same call with no format argument, and each must return the
        // original 5000 bytes.
        ssize_t n = ZipUtils::inflateMemory(packed.data(), ssize_t(packed.size()), &out);
        ASSERT_EQ(ssize_t(original.size()), n) << windowBits;
        EXPECT_EQ(0, std::memcmp(out, original.data(), original.size()));
        std::free(out);
    }
}

TEST(ZipUtilsTest, OutputGrowsPastTheHintAndStopsAtTheCap) {
    struct Case {
        size_t size;
        ssize_t hint;
    } cases[] = {
        {256 * 1024, ZipUtils::kDefaultInflateHint},      // fills the first buffer exactly
        {256 * 1024 + 1, ZipUtils::kDefaultInflateHint},  // needs one doubling
        {3000, 16},                                       // many doublings
        {10, 0},                                          // a zero hint still works
    };
    // Each case inflates with the given hint as the starting buffer size and must still give back
    // the full original. The inputs cover an exact fit, one byte over, a 16-byte hint that has to
    // grow many times, and a zero hint.
    for (const Case& c : cases) {
        const Bytes original = patterned(c.size);
        Bytes packed = deflateBytes(original, 15);
        unsigned char* out = nullptr;
        ssize_t outLength = -1;
        ASSERT_EQ(Z_OK, ZipUtils::inflateMemoryWithHint(packed.data(), ssize_t(packed.size()), &out, &outLength,
                                                        c.hint))
            << c.size;
        ASSERT_EQ(ssize_t(c.size), outLength);
        EXPECT_EQ(0, std::memcmp(out, original.data(), c.size));
        std::free(out);
    }

    const size_t savedCap = ZipUtils::getInflateOutputCap();
    ZipUtils::setInflateOutputCap(1000);
    Bytes bomb = deflateBytes(Bytes(5000, 0), 31);
    // A non-null sentinel, so the nullptr check below shows the call cleared out.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    LogCapture log;
    // 5000 zero bytes exceed the 1000-byte cap. This form returns 0, leaves out null and logs at
    // least once.
    EXPECT_EQ(0, ZipUtils::inflateMemoryWithHint(bomb.data(), ssize_t(bomb.size()), &out, 64));
    EXPECT_EQ(nullptr, out);
    EXPECT_GT(log.count, 0);
    // A CCZ header declaring 5000 bytes is refused with -1, because that length is above the
    // 1000-byte cap.
    Bytes ccz = cczBuffer("CCZ!", 0, 2, 5000, deflateBytes(Bytes(5000, 0), 15));
    EXPECT_EQ(-1, ZipUtils::inflateCCZBuffer(ccz.data(), ssize_t(ccz.size()), &out));
    ZipUtils::setInflateOutputCap(savedCap);
}

TEST(ZipUtilsTest, RecognisesContainers) {
    Bytes ccz = textBytes("CCZ!0123456789ab");
    // The CCZ header is 16 bytes, so 15 bytes cannot be a CCZ buffer even with a valid signature.
    EXPECT_TRUE(ZipUtils::isCCZBuffer(ccz.data(), 16));
    EXPECT_FALSE(ZipUtils::isCCZBuffer(ccz.data(), 15));
    // Both '!' and 'p' are accepted as the fourth signature byte; any other byte, such as '?', is
    // not.
    ccz[3] = 'p';
    EXPECT_TRUE(ZipUtils::isCCZBuffer(ccz.data(), 16));
    ccz[3] = '?';
    EXPECT_FALSE(ZipUtils::isCCZBuffer(ccz.data(), 16));
    // 0x1F 0x8B is the gzip magic; recognition needs both bytes and a non-null pointer.
    const unsigned char gz[] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
}

TEST(ZipUtilsTest, UnwrapsCCZHeaders) {
    const Bytes original = textBytes("the quick brown fox jumps over the lazy dog, twice: the quick brown fox");
    const Bytes stream = deflateBytes(original, 15);
    const uint32_t n = uint32_t(original.size());
    // Versions 0 to 2 with compression 0 unwrap. A larger declared length is allowed and padded;
    // any other case fails. A "CCZp" buffer is deciphered before it is inflated, so a plain stream
    // under that signature does not inflate. A "CCZx" signature is unknown.
    struct Case {
        const char* signature;
        uint16_t compression;
        uint16_t version;
        uint32_t declared;
        int expected;
    } cases[] = {
        {"CCZ!", 0, 2, n, int(n)},
        {"CCZ!", 0, 1, n, int(n)},
        {"CCZ!", 0, 3, n, -1},      // version too new
        {"CCZ!", 1, 0, n, -1},      // only zlib
        {"CCZ!", 0, 0, n - 1, -1},  // declares fewer bytes than the stream holds
        {"CCZ!", 0, 0, n + 8, int(n + 8)},
        {"CCZp", 0, 1, n, -1},
        {"CCZx", 0, 0, n, -1},
    };
    for (const Case& c : cases) {
        Bytes buffer = cczBuffer(c.signature, c.compression, c.version, c.declared, stream);
        // A non-null sentinel, so a failing case must actively set out to nullptr.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(c.expected, ZipUtils::inflateCCZBuffer(buffer.data(), ssize_t(buffer.size()), &out))
            << c.signature << " v" << c.version << " declared " << c.declared;
        if (c.expected < 0) {
            EXPECT_EQ(nullptr, out);
            continue;
        }
        EXPECT_EQ(0, std::memcmp(out, original.data(), original.size()));
        // With a declared length of n + 8, indices n to n + 7 lie past the stream's data and must
        // be zero.
        for (int i = int(n); i < c.expected; ++i) {
            EXPECT_EQ(0, out[i]);  // what the stream did not fill is zero
        }
        std::free(out);
    }
}

TEST(ZipUtilsTest, EncipheredCCZNeedsTheSameKey) {
    // Large enough that the sparse part of the cipher (past 512 words) is used.
    const Bytes original = patterned(40000);
    const Bytes stream = deflateBytes(original, 15);
    // 512 words of 4 bytes is 2048, plus 64 more words is 2304 bytes; the stream must be longer
    // than that.
    ASSERT_GT(stream.size(), 512u * 4 + 64 * 4);
    ZipUtils::setCCZKey(0x11111111, 0x22222222, 0x33333333, 0x44444444);
    Bytes buffer = cczBuffer("CCZp", 0, 0, uint32_t(original.size()), stream);
    const Bytes plain = buffer;
    unsigned char* out = nullptr;
    // Deciphering is an XOR: the first call turns the plain buffer into an
    // enciphered one (and fails on it); the second restores and unwraps it.
    EXPECT_EQ(-1, ZipUtils::inflateCCZBuffer(buffer.data(), ssize_t(buffer.size()), &out));
    // The failed call still changed the buffer in place.
    EXPECT_NE(plain, buffer);
    const Bytes enciphered = buffer;
    ASSERT_EQ(int(original.size()), ZipUtils::inflateCCZBuffer(buffer.data(), ssize_t(buffer.size()), &out));
    EXPECT_EQ(0, std::memcmp(out, original.data(), original.size()));
    std::free(out);

    // Another key cannot read it.
    ZipUtils::setCCZKey(1, 2, 3, 4);
    // The buffer is restored first, because each call rewrites it in place.
    buffer = enciphered;
    EXPECT_EQ(-1, ZipUtils::inflateCCZBuffer(buffer.data(), ssize_t(buffer.size()), &out));
    EXPECT_EQ(nullptr, out);
    ZipUtils::setCCZKey(0, 0, 0, 0);
}

// Every truncation of a stream fails; every single-byte change either fails
// or yields a plausible result. Each case gets an exact-size heap copy so the
// sanitizers catch any read past the end.
TEST(ZipUtilsTest, CorruptAndTruncatedInputNeverCrashes) {
    const Bytes original = patterned(300);
    struct Fixture {
        const char* name;
        Bytes bytes;
        bool ccz;
    } fixtures[] = {
        {"zlib", deflateBytes(original, 15), false},
        {"gzip", deflateBytes(original, 31), false},
        {"ccz", cczBuffer("CCZ!", 0, 2, uint32_t(original.size()), deflateBytes(original, 15)), true},
    };
    LogCapture log;
    for (const Fixture& f : fixtures) {
        // Runs one input on an exact-size heap copy. A positive result must come with a buffer and
        // stay within a bound; any failure must leave out null.
        auto run = [&](const Bytes& input) -> ssize_t {
            // One byte is allocated for an empty input, because malloc(0) may return null.
            auto* copy = static_cast<unsigned char*>(std::malloc(input.size() ? input.size() : 1));
            if (!input.empty()) {
                std::memcpy(copy, input.data(), input.size());
            }
            unsigned char* out = nullptr;
            ssize_t n = f.ccz ? ZipUtils::inflateCCZBuffer(copy, ssize_t(input.size()), &out)
                              : ZipUtils::inflateMemory(copy, ssize_t(input.size()), &out);
            if (n > 0) {
                EXPECT_NE(nullptr, out);
                // A changed CCZ header may declare any length up to the cap.
                EXPECT_LE(size_t(n), f.ccz ? ZipUtils::getInflateOutputCap() : size_t(1) << 20);
            } else {
                EXPECT_EQ(nullptr, out);
            }
            std::free(out);
            std::free(copy);
            return n;
        };
        // The unmodified input must decode in full before its variants are tried.
        ASSERT_EQ(ssize_t(original.size()), run(f.bytes)) << f.name;
        // Every prefix, including the empty one at cut 0, must fail or give 0.
        for (size_t cut = 0; cut < f.bytes.size(); ++cut) {
            EXPECT_LE(run(Bytes(f.bytes.begin(), f.bytes.begin() + cut)), 0) << f.name << " cut at " << cut;
        }
        for (size_t i = 0; i < f.bytes.size(); ++i) {
            // Flips bit 0, bit 4, bit 7 and then all bits of each byte; only the invariants
            // checked inside run apply to these results.
            for (unsigned char flip : {0x01, 0x10, 0x80, 0xFF}) {
                Bytes changed = f.bytes;
                changed[i] ^= flip;
                run(changed);
            }
        }
    }
    // Failures were reported through the logger at least once across all fixtures.
    EXPECT_GT(log.count, 0);
}

} // namespace
} // namespace kiln
