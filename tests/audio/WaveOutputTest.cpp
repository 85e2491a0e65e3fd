#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "audio/SimpleAudioEngine.h"

extern char** environ;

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
    std::string output = folder.path("out.wav");
    std::string config = folder.path("alsoft.conf");
    std::ofstream(config) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = "
                          << kRate << "\ndither = false\n[wave]\nfile = " << output << "\n";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "ALSOFT_", 7) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("ALSOFT_CONF=" + config);
    env.push_back("KILN_AUDIO_TEST_OUTPUT=wave");
    env.push_back("KILN_WAVE_PATTERN=" + pattern);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=WaveOutputChild.PlaysThePattern";
    char* argv[] = {exe, filter, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, exe, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    SF_INFO info{};
    SNDFILE* file = sf_open(output.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(info.channels, 2);
    ASSERT_EQ(info.samplerate, kRate);
    std::vector<int16_t> frames(static_cast<size_t>(info.frames * 2));
    ASSERT_EQ(sf_readf_short(file, frames.data(), info.frames), info.frames);
    sf_close(file);

    // Loud stretches of the left channel; the right one stays near silent.
    std::vector<LoudRun> runs;
    int maxLeft = 0, maxRight = 0;
    for (long i = 0; i < info.frames; ++i) {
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
    for (long i = 0; i < info.frames; ++i) {
        bool inTone = (i >= runs[0].start && i < runs[0].start + runs[0].length) ||
                      (i >= runs[1].start && i < runs[1].start + runs[1].length);
        if (!inTone && (i < runs[0].start - 8 || i > runs[1].start + runs[1].length + 8 ||
                        (i > runs[0].start + runs[0].length + 8 && i < runs[1].start - 8))) {
            ASSERT_EQ(frames[2 * i], 0) << "frame " << i;
        }
    }
    EXPECT_GT(info.frames - (runs[1].start + runs[1].length), kPiece);  // the file goes on silent
}

} // namespace
} // namespace KilnAudio
