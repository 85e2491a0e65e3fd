#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "audio/SimpleAudioEngine.h"

namespace KilnAudio {
namespace {

constexpr int kRate = 44100;
constexpr int kPiece = 4410;  // 0.1 s

// Runs in a child process whose OpenAL writes its output into a wave file:
// one effect, panned hard left, of 0.1 s tone, 0.1 s silence, 0.1 s tone.
TEST(WaveOutputChild, PlaysThePattern) {
    const char* pattern = getenv("KILN_WAVE_PATTERN");
    if (!pattern) {
        GTEST_SKIP() << "run by WaveOutputTest in a process of its own";
    }
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    unsigned int id = audio->playEffect(pattern, false, 1.0f, -1.0f, 1.0f);
    ASSERT_LT(id, 0xFEEDBABu);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    SimpleAudioEngine::end();
}

struct LoudRun {
    long start, length;
};

TEST(WaveOutputTest, SoundAndSilenceLandInTheWrittenFile) {
    kiln::test::AudioTestFolder folder;
    std::vector<int16_t> samples = kiln::test::squareWave(kPiece, 1, 8000);
    samples.insert(samples.end(), kPiece, 0);
    std::vector<int16_t> tone = kiln::test::squareWave(kPiece, 1, 8000);
    samples.insert(samples.end(), tone.begin(), tone.end());
    kiln::test::WavLayout layout;
    layout.data = kiln::test::pcm16Bytes(samples);
    std::string pattern = folder.path("pattern.wav");
    kiln::test::writeBytes(pattern, kiln::test::wavBytes(layout));
    std::vector<int16_t> frames =
        kiln::test::recordWaveOutput(folder, "WaveOutputChild.PlaysThePattern", {"KILN_WAVE_PATTERN=" + pattern}, kRate);
    ASSERT_FALSE(frames.empty());
    const long frameCount = static_cast<long>(frames.size() / 2);

    // Loud stretches of the left channel; the right one stays near silent.
    std::vector<LoudRun> runs;
    int maxLeft = 0, maxRight = 0;
    for (long i = 0; i < frameCount; ++i) {
        int left = std::abs(frames[2 * i]), right = std::abs(frames[2 * i + 1]);
        maxLeft = std::max(maxLeft, left);
        maxRight = std::max(maxRight, right);
        bool loud = left > 1000;
        if (loud && (runs.empty() || runs.back().start + runs.back().length != i)) {
            runs.push_back({i, 0});
        }
        if (loud) {
            ++runs.back().length;
        }
    }
    ASSERT_EQ(runs.size(), 2u) << "left peak " << maxLeft;
    EXPECT_NEAR(runs[0].length, kPiece, 8);
    EXPECT_NEAR(runs[1].length, kPiece, 8);
    EXPECT_NEAR(runs[1].start - runs[0].start, 2 * kPiece, 8);
    EXPECT_GT(maxLeft, 4000);
    EXPECT_LT(maxRight, maxLeft / 4);
    // Silence before the effect, in its gap and after it: exact zeros.
    for (long i = 0; i < frameCount; ++i) {
        bool inTone = (i >= runs[0].start && i < runs[0].start + runs[0].length) ||
                      (i >= runs[1].start && i < runs[1].start + runs[1].length);
        if (!inTone && (i < runs[0].start - 8 || i > runs[1].start + runs[1].length + 8 ||
                        (i > runs[0].start + runs[0].length + 8 && i < runs[1].start - 8))) {
            ASSERT_EQ(frames[2 * i], 0) << "frame " << i;
        }
    }
    EXPECT_GT(frameCount - (runs[1].start + runs[1].length), kPiece);  // the file goes on silent
}

} // namespace
} // namespace KilnAudio
