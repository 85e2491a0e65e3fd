#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kiln::test {

// A RIFF WAVE file as the tests need it, including broken ones.
struct WavLayout {
    int channels = 1;
    int bits = 16;
    int rate = 44100;
    std::vector<uint8_t> data;
    bool bigEndian = false;         // "RIFX"
    int formatTag = 1;              // 1 linear PCM, 3 float, 0xFFFE extensible (PCM inside)
    int64_t declaredDataSize = -1;  // the data chunk's size field; -1: the real size
    bool dataBeforeFormat = false;
    bool extraChunk = false;        // a "LIST" chunk of odd length before the data
};

std::vector<uint8_t> wavBytes(const WavLayout& layout);
std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples);
// A square wave of `period` frames, the same in every channel.
std::vector<int16_t> squareWave(int frames, int channels, int16_t amplitude, int period = 20);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// 16-bit mono/stereo (any channel count) through libsndfile; `format` is a
// libsndfile major format (SF_FORMAT_WAV, SF_FORMAT_FLAC, SF_FORMAT_OGG, ...).
bool writeSoundFile(const std::string& path, int format, int channels, int rate,
                    const std::vector<int16_t>& samples);

// A fresh folder under /tmp, removed with its contents.
class AudioTestFolder {
public:
    AudioTestFolder();
    ~AudioTestFolder();
    std::string path(const std::string& name) const { return root + "/" + name; }
    // Writes a 16-bit mono WAV of `seconds` of square wave and answers its path.
    std::string tone(const std::string& name, double seconds, int rate = 44100, int channels = 1);

    std::string root;
};

// Runs the test `childTest` (a gtest filter) of this program in a child
// process whose OpenAL writes stereo 16-bit output at `rate` into a wave file,
// with `env` ("NAME=value") added to the environment; answers the
// interleaved frames it wrote. Fails the calling test (and answers nothing)
// when the child fails or writes no readable file.
std::vector<int16_t> recordWaveOutput(const AudioTestFolder& folder, const std::string& childTest,
                                      const std::vector<std::string>& env, int rate = 44100);

// Calls `step` (one main-loop frame) and sleeps a little until `done` holds
// or `timeoutSeconds` of real time passed; answers `done()`. OpenAL plays in
// real time even on its null output.
bool waitFor(const std::function<bool()>& done, double timeoutSeconds, const std::function<void()>& step);

} // namespace kiln::test
