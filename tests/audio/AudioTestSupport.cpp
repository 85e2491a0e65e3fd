/*
 * Builds the audio inputs and harnesses that the audio tests share. WAV images are assembled byte
 * by byte from a WavLayout, so tests can also make broken or unusual files. tone() chains
 * squareWave, pcm16Bytes, wavBytes and writeBytes to put a file under an AudioTestFolder, while
 * writeSoundFile goes through libsndfile for other formats. A static object puts the test program
 * on openal-soft's null driver at startup; recordWaveOutput instead re-runs one test in a child
 * whose openal-soft writes a wave file, then reads that file back. waitFor polls a condition in
 * real time and steps the caller's main loop in between.
 */
#include "audio/AudioTestSupport.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <sndfile.h>

// The process environment, which runWaveOutputChild copies into the child.
extern char** environ;

namespace kiln::test {

namespace {

// Every test program of this area plays on openal-soft's null output, unless
// a test starts a child with its own output configuration.
struct NullAudioOutput {
    // Runs during static initialisation, before any test opens a device. A child started by
    // runWaveOutputChild carries KILN_AUDIO_TEST_OUTPUT, so the null driver is not forced on it
    // and its ALSOFT_CONF wave setup stays in effect.
    NullAudioOutput() {
        if (!getenv("KILN_AUDIO_TEST_OUTPUT")) {
            setenv("ALSOFT_DRIVERS", "null", 1);
        }
    }
} s_nullAudioOutput;

// Appends the most significant byte first when big, otherwise the least significant first:
// 0x11223344 gives 11 22 33 44 or 44 33 22 11.
void put32(std::vector<uint8_t>& out, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
}

// The two-byte form of put32: 0x1234 gives 12 34 when big and 34 12 otherwise.
void put16(std::vector<uint8_t>& out, uint16_t v, bool big) {
    out.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
    out.push_back(static_cast<uint8_t>(big ? v : v >> 8));
}

// Copies exactly four characters and no terminator, so each id must be a four-character chunk
// name.
void tag(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

} // namespace

// The fmt payload is built first so that its length can go into the chunk header. Stereo 16-bit at
// 44100 Hz gives a blockAlign of 4 and a byte rate of 176400.
std::vector<uint8_t> wavBytes(const WavLayout& layout) {
    bool big = layout.bigEndian;
    std::vector<uint8_t> fmt;
    int blockAlign = layout.channels * layout.bits / 8;
    put16(fmt, static_cast<uint16_t>(layout.formatTag), big);
    put16(fmt, static_cast<uint16_t>(layout.channels), big);
    put32(fmt, static_cast<uint32_t>(layout.rate), big);
    put32(fmt, static_cast<uint32_t>(layout.rate * blockAlign), big);
    put16(fmt, static_cast<uint16_t>(blockAlign), big);
    put16(fmt, static_cast<uint16_t>(layout.bits), big);
    // The extensible form adds a 22-byte extension: valid bits, a channel mask (4 for one channel,
    // 3 otherwise) and a subformat GUID. This grows the fmt payload from 16 to 40 bytes.
    if (layout.formatTag == 0xFFFE) {
        put16(fmt, 22, big);
        put16(fmt, static_cast<uint16_t>(layout.bits), big);
        put32(fmt, layout.channels == 1 ? 4u : 3u, big);
        // KSDATAFORMAT_SUBTYPE_PCM
        static const uint8_t guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guid, guid + 16);
    }
    std::vector<uint8_t> chunks;
    // Both lambdas append to chunks by reference, so the order in which they are called below
    // decides the order of chunks in the file.
    auto addFormat = [&] {
        tag(chunks, "fmt ");
        put32(chunks, static_cast<uint32_t>(fmt.size()), big);
        chunks.insert(chunks.end(), fmt.begin(), fmt.end());
    };
    auto addData = [&] {
        tag(chunks, "data");
        // A negative declaredDataSize means the real size. Any other value is written as given, so
        // a test can declare, for example, 1000 bytes over 10 real ones; values wider than 32 bits
        // are truncated.
        uint32_t declared = layout.declaredDataSize >= 0 ? static_cast<uint32_t>(layout.declaredDataSize)
                                                       : static_cast<uint32_t>(layout.data.size());
        put32(chunks, declared, big);
        chunks.insert(chunks.end(), layout.data.begin(), layout.data.end());
    };
    // With the data chunk first, no LIST chunk is written even when extraChunk is set.
    if (layout.dataBeforeFormat) {
        addData();
        addFormat();
    } else {
        addFormat();
        if (layout.extraChunk) {
            // The chunk declares 3 bytes but carries 4; the trailing zero is the RIFF pad byte
            // that keeps the next chunk on an even offset.
            tag(chunks, "LIST");
            put32(chunks, 3, big);
            chunks.insert(chunks.end(), {'a', 'b', 'c', 0});
        }
        addData();
    }
    std::vector<uint8_t> out;
    tag(out, big ? "RIFX" : "RIFF");
    // The RIFF size counts "WAVE" and the chunks but not the 8-byte RIFF header. A 16-byte fmt
    // chunk (24 bytes with its header) and 4 data bytes (12 with its header) give 36 + 4 = 40.
    put32(out, static_cast<uint32_t>(chunks.size() + 4), big);
    tag(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// Always little-endian, matching RIFF; a RIFX layout gets these bytes unswapped.
std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        put16(out, static_cast<uint16_t>(s), false);
    }
    return out;
}

// Each half-period of period/2 frames holds one level. With period 20, frames 0–9 are -amplitude
// and frames 10–19 are +amplitude. Every channel of a frame gets the same value, written
// interleaved.
std::vector<int16_t> squareWave(int frames, int channels, int16_t amplitude, int period) {
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        int16_t v = (i / (period / 2)) % 2 ? amplitude : static_cast<int16_t>(-amplitude);
        for (int c = 0; c < channels; ++c) {
            out.push_back(v);
        }
    }
    return out;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Parent folders are created first so that names with subfolders work. Write failures are not
    // reported.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The sample encoding follows the major format: Vorbis for OGG, MPEG layer III for MPEG, and
// 16-bit PCM for every other format. The frame count is samples divided by channels (882 stereo
// samples give 441 frames). The function answers true only if every frame was written.
bool writeSoundFile(const std::string& path, int format, int channels, int rate,
                    const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    int subtype = SF_FORMAT_PCM_16;
    if (format == SF_FORMAT_OGG) {
        subtype = SF_FORMAT_VORBIS;
    } else if (format == SF_FORMAT_MPEG) {
        subtype = SF_FORMAT_MPEG_LAYER_III;
    }
    info.format = format | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels));
    bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

AudioTestFolder::AudioTestFolder() {
    char pattern[] = "/tmp/kiln-audio-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created path; if creation
    // fails, root is /tmp itself.
    root = mkdtemp(pattern) ? pattern : "/tmp";
}

AudioTestFolder::~AudioTestFolder() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root, error);
}

std::string AudioTestFolder::tone(const std::string& name, double seconds, int rate, int channels) {
    WavLayout layout;
    layout.channels = channels;
    layout.rate = rate;
    // The frame count truncates seconds * rate: 0.15 s at 44100 Hz gives 6615 frames of a
    // period-20 square wave at amplitude 8000.
    layout.data = pcm16Bytes(squareWave(static_cast<int>(seconds * rate), channels, 8000));
    std::string file = path(name);
    writeBytes(file, wavBytes(layout));
    return file;
}

// done is checked before each step, so a condition that already holds answers true without
// stepping. The timeout is checked only after done fails, and each round sleeps 5 ms.
bool waitFor(const std::function<bool()>& done, double timeoutSeconds, const std::function<void()>& step) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeoutSeconds) {
            return false;
        }
        if (step) {
            step();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

namespace {

// Reports through ok rather than a return value because gtest's ASSERT macros return early, which
// they can do only from a void function. ok stays false on any failed assertion.
void runWaveOutputChild(const AudioTestFolder& folder, const std::string& childTest,
                        const std::vector<std::string>& extraEnv, int rate, const std::string& output,
                        bool* ok) {
    *ok = false;
    std::string config = folder.path("alsoft.conf");
    // The configuration puts openal-soft on its wave writer, stereo int16 at the requested rate
    // with dithering off, writing into output.
    std::ofstream(config) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = "
                          << rate << "\ndither = false\n[wave]\nfile = " << output << "\n";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Inherited ALSOFT_ variables are dropped, including the ALSOFT_DRIVERS=null set at
        // startup, so that only ALSOFT_CONF steers the child's output.
        if (std::strncmp(*e, "ALSOFT_", 7) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("ALSOFT_CONF=" + config);
    // This marker keeps the child's own NullAudioOutput from switching it back to the null driver.
    env.push_back("KILN_AUDIO_TEST_OUTPUT=wave");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env) {
        // envp points into the strings of env, which stay alive and unchanged until the spawn has
        // returned.
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // The child runs this same test program, with the filter selecting the single test that
    // produces the sound.
    char exe[] = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + childTest;
    char* argv[] = {exe, filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, exe, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    // The wave file is read only after the child has exited, so openal-soft has finished writing
    // it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    *ok = true;
}

} // namespace

// Every failure answers an empty vector after adding a test failure. The frames come back
// interleaved as left and right, so 22050 frames yield 44100 values.
std::vector<int16_t> recordWaveOutput(const AudioTestFolder& folder, const std::string& childTest,
                                      const std::vector<std::string>& env, int rate) {
    std::string output = folder.path("out.wav");
    bool ok = false;
    runWaveOutputChild(folder, childTest, env, rate, output, &ok);
    if (!ok) {
        return {};
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(output.c_str(), SFM_READ, &info);
    if (!file) {
        ADD_FAILURE() << "no wave output: " << sf_strerror(nullptr);
        return {};
    }
    // The file must match the stereo output and rate written into the child's configuration.
    if (info.channels != 2 || info.samplerate != rate) {
        ADD_FAILURE() << "wave output of " << info.channels << " channels at " << info.samplerate << " Hz";
        sf_close(file);
        return {};
    }
    std::vector<int16_t> frames(static_cast<size_t>(info.frames * 2));
    if (sf_readf_short(file, frames.data(), info.frames) != info.frames) {
        ADD_FAILURE() << "short wave output";
        frames.clear();
    }
    sf_close(file);
    return frames;
}

} // namespace kiln::test

// openal-soft is not built with ThreadSanitizer: its mixer thread and its
// callers synchronise through atomics the sanitizer cannot see, so the
// memory copies it makes for itself would read as races.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libopenal.so.1\n"; }
