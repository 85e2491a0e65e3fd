/*
 * Checks that the image decoder copes with damaged input. A set of small valid files in every
 * supported container is built with the fixture encoders. Each file is fed whole, cut short at
 * every length, with single bytes flipped, and with random overwrites, first with GPU texture
 * formats reported unsupported and then with them supported. A whole file must decode and a cut
 * one must fail and log. A mutated file may decode or fail, but a failure must log; crashes and
 * overreads are left to the sanitizer, which sees the exact-size copies made by decode.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <webp/encode.h>

#include <random>
#include <string>

#include "ImageFixtures.h"
#include "platform/Image.h"

using kiln::Image;
using kiln::ImageTextureSupport;
using namespace imagefixtures;

namespace {

// Installs the given flags as the image class's texture-support override while this object lives,
// and resets the override to null on destruction so that one pass's setting does not carry into
// later tests.
struct SupportOverride {
    explicit SupportOverride(const ImageTextureSupport& support) { Image::setTextureSupportOverride(&support); }
    ~SupportOverride() { Image::setTextureSupportOverride(nullptr); }
};

// Deterministic filler: the same n and seed always give the same bytes, so failures reproduce;
// each byte is the low eight bits of one Mersenne Twister draw.
Bytes randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (unsigned char& b : out) {
        b = static_cast<unsigned char>(rng());
    }
    return out;
}

// One valid encoded file, plus the label printed with any failing expectation.
struct Fixture {
    std::string name;
    Bytes bytes;
    // Trailing bytes whose loss the format can't notice (a JPEG's end marker).
    size_t tolerableTail = 0;
};

// Rebuilt on every call, and every test loop calls it again, so no test sees bytes another one
// changed; each entry has its own seed so fixtures differ.
std::vector<Fixture> fixtures() {
    std::vector<Fixture> out;
    out.push_back({"png rgba", encodePng({5, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, randomBytes(5 * 4 * 4, 1)})});
    out.push_back({"png palette", encodePng({4, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0, 1, 1, 0, 0},
                                              {10, 20, 30, 40, 50, 60}, {128}})});
    // With a tail of 2 and a file of N bytes, the truncation test tries only lengths 0 to N-3.
    out.push_back({"jpeg colour", encodeJpeg(16, 16, 3, randomBytes(16 * 16 * 3, 2)), 2});
    out.push_back({"jpeg grey", encodeJpeg(8, 8, 1, randomBytes(64, 3)), 2});
    out.push_back({"tiff", encodeTiff(4, 4, randomBytes(64, 4))});
    out.push_back({"webp lossless", encodeWebpLossless(4, 4, randomBytes(64, 5))});
    {
        const Bytes rgba = randomBytes(8 * 8 * 4, 6);
        uint8_t* lossy = nullptr;
        // Lossy WebP is encoded directly with a stride of 32 (8 pixels × 4 bytes) at quality 80;
        // the library-owned buffer is copied out and then freed with WebPFree.
        const size_t size = WebPEncodeRGBA(rgba.data(), 8, 8, 32, 80, &lossy);
        out.push_back({"webp lossy", Bytes(lossy, lossy + size)});
        WebPFree(lossy);
    }
    out.push_back({"tga 32-bit", makeTga(2, 32, 3, 2, 0x20, randomBytes(24, 7))});
    out.push_back({"tga run-length", makeTga(10, 24, 6, 2, 0, {0x82, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                               0x85, 9, 9, 9})});
    // The payload of 64 + 16 + 4 bytes matches a 4x4, 2x2 and 1x1 chain at four bytes per pixel.
    out.push_back({"pvr2 rgba mips", makePvrV2(0x12, 4, 4, randomBytes(64 + 16 + 4, 8))});
    out.push_back({"pvr2 pvrtc4", makePvrV2(0x19, 8, 8, randomBytes(32, 9))});
    out.push_back({"pvr3 rgba", makePvrV3(0x0808080861626772ULL, 4, 4, 2, 2, randomBytes(64 + 16, 10),
                                          randomBytes(7, 11))});
    out.push_back({"pvr3 etc1", makePvrV3(6, 8, 8, 1, 0, randomBytes(32, 12))});
    out.push_back({"pvr3 pvrtc2", makePvrV3(0, 16, 8, 1, 0, randomBytes(32, 13))});
    // A 7x5 PKM is padded to 8x8 in its header, and four ETC1 blocks of 8 bytes give the 32
    // payload bytes.
    out.push_back({"pkm", makePkm(7, 5, randomBytes(32, 14))});
    // In DXT5 each 4x4 block takes 16 bytes: 8x8 is four blocks (64), 4x4 is one block (16) and
    // 2x2 is still one block (16).
    out.push_back({"dds dxt5", makeDds("DXT5", 8, 8, 3, randomBytes(64 + 16 + 16, 15))});
    out.push_back({"dds dxt1", makeDds("DXT1", 4, 4, 1, randomBytes(8, 16))});
    out.push_back({"ktx atc", makeKtx(0x8C93, 8, 8, {randomBytes(64, 17), randomBytes(16, 18)}, 12)});
    out.push_back({"gzip png", gzipWrap(encodePng({3, 3, PNG_COLOR_TYPE_RGB, 8, randomBytes(27, 19)}))});
    out.push_back({"ccz pvr", cczWrap(makePvrV2(0x12, 2, 2, randomBytes(16 + 4 + 4, 20)))});
    return out;
}

// Both passes keep npot on, so only support for GPU-compressed and BGRA data changes between them.
ImageTextureSupport supportOf(bool compressed) {
    ImageTextureSupport s;
    s.npot = true;
    s.pvrtc = s.s3tc = s.atitc = s.bgra8888 = compressed;
    return s;
}

// Returns whether initWithImageData accepted the first `length` bytes; the image is created and
// released here, so no state carries between calls.
bool decode(const Bytes& bytes, size_t length) {
    Image* image = new Image();
    // Decode from an exact-size heap copy so that the sanitizer sees any read past it.
    unsigned char* copy = new unsigned char[length == 0 ? 1 : length];
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), copy);
    const bool ok = image->initWithImageData(copy, static_cast<ssize_t>(length));
    delete[] copy;
    image->release();
    return ok;
}

}  // namespace

// Baseline: every fixture must decode in full under both support settings, otherwise the damage
// tests below could pass only because the fixture itself was bad.
TEST(ImageCorruptionTest, EveryFixtureDecodesWhole) {
    for (bool compressed : {false, true}) {
        SupportOverride support(supportOf(compressed));
        for (const Fixture& f : fixtures()) {
            // An empty fixture means its encoder failed (encodePng and encodeTiff return empty
            // after ADD_FAILURE), and the later tests index into these bytes.
            ASSERT_FALSE(f.bytes.empty()) << f.name;
            EXPECT_TRUE(decode(f.bytes, f.bytes.size())) << f.name << (compressed ? " (GPU formats)" : "");
        }
    }
}

TEST(ImageCorruptionTest, TruncationsFailWithALogLine) {
    for (bool compressed : {false, true}) {
        SupportOverride support(supportOf(compressed));
        for (const Fixture& f : fixtures()) {
            // Tries every prefix length from 0 upward, stopping tolerableTail bytes before the
            // end; the full length is covered by the test above.
            for (size_t length = 0; length + f.tolerableTail < f.bytes.size(); ++length) {
                LogCapture log;
                EXPECT_FALSE(decode(f.bytes, length)) << f.name << " cut to " << length;
                // A failure must be reported, not just returned: at least one log line must be
                // captured while this LogCapture lives.
                EXPECT_FALSE(log.lines().empty()) << f.name << " cut to " << length;
            }
        }
    }
}

// Each byte gets three separate changes, each on a fresh copy: all bits inverted (0xFF), the
// lowest bit (0x01) and the highest bit (0x80), giving size × 3 decodes per fixture and pass. A
// decode may succeed because a flip can leave a valid file; only a silent failure is an error.
TEST(ImageCorruptionTest, ByteFlipsNeverCrash) {
    for (bool compressed : {false, true}) {
        SupportOverride support(supportOf(compressed));
        for (const Fixture& f : fixtures()) {
            for (size_t i = 0; i < f.bytes.size(); ++i) {
                for (unsigned char mask : {0xFF, 0x01, 0x80}) {
                    Bytes changed = f.bytes;
                    changed[i] ^= mask;
                    LogCapture log;
                    if (!decode(changed, changed.size())) {
                        EXPECT_FALSE(log.lines().empty()) << f.name << " byte " << i;
                    }
                }
            }
        }
    }
}

// One generator is seeded once for the whole test, so the mutations reproduce as long as the
// fixture order and round count stay the same.
TEST(ImageCorruptionTest, RandomMutationsNeverCrash) {
    std::mt19937 rng(1234);
    for (bool compressed : {false, true}) {
        SupportOverride support(supportOf(compressed));
        for (const Fixture& f : fixtures()) {
            for (int round = 0; round < 300; ++round) {
                Bytes changed = f.bytes;
                // Between one and four bytes per round are overwritten with random values at
                // random positions, and a position may repeat.
                const int edits = 1 + static_cast<int>(rng() % 4);
                for (int e = 0; e < edits; ++e) {
                    changed[rng() % changed.size()] = static_cast<unsigned char>(rng());
                }
                LogCapture log;
                if (!decode(changed, changed.size())) {
                    EXPECT_FALSE(log.lines().empty()) << f.name << " round " << round;
                }
            }
        }
    }
}
