/*
 * Writes a PCM WAV with the standard 44-byte header: 16-bit mono at 22050 Hz, holding a square
 * wave that changes sign every 20 samples.
 */
#include "SceneTestSupport.h"

#include <fstream>
#include <vector>

namespace kiln::test {

namespace {

// Little-endian, lowest byte first: putLE(out, 0x1234, 2) appends 0x34, then 0x12.
void putLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += char((value >> (8 * i)) & 0xff);
    }
}

} // namespace

void writeToneWav(const std::string& path, double seconds) {
    const uint32_t rate = 22050;
    // The frame count is truncated: 0.5 seconds gives 11025 frames, which is 22050 data bytes.
    const uint32_t frames = uint32_t(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        // Samples 0 to 19 are -8000 and samples 20 to 39 are +8000. The cast through uint16_t
        // stores -8000 as 0xE0C0.
        putLE(data, uint32_t(uint16_t((i / 20) % 2 ? 8000 : -8000)), 2);
    }
    std::string out = "RIFF";
    // The RIFF size excludes its own 8-byte header: "WAVE" (4), the fmt chunk (24) and the data
    // header (8) add up to 36, plus the data.
    putLE(out, uint32_t(36 + data.size()), 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2);          // PCM
    putLE(out, 1, 2);          // mono
    putLE(out, rate, 4);
    putLE(out, rate * 2, 4);   // bytes per second
    putLE(out, 2, 2);          // block
    putLE(out, 16, 2);         // bits
    out += "data";
    putLE(out, uint32_t(data.size()), 4);
    out += data;
    std::ofstream(path, std::ios::binary) << out;
}

} // namespace kiln::test
