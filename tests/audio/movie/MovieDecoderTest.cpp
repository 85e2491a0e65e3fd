
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/movie/MovieDecoder.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"
#include "support/MovieFixtures.h"
#include "support/TestHttpServer.h"

namespace kiln::test {
namespace {

struct Rgb {
    int r, g, b;
};

// The colour in the middle of a picture.
Rgb centre(const MoviePlayback::Picture& p) {
    size_t at = (static_cast<size_t>(p.height / 2) * static_cast<size_t>(p.width) + static_cast<size_t>(p.width / 2)) * 4;
    return Rgb{p.rgba[at], p.rgba[at + 1], p.rgba[at + 2]};
}

::testing::AssertionResult near(const Rgb& got, const MovieSpec::Segment& want, int tolerance = 12) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " wanted "
                                         << int(want.r) << "," << int(want.g) << "," << int(want.b);
}

class MovieDecoderTest : public ::testing::Test {
protected:
    // Three colours of 3 pictures each at 10 pictures a second, with a tone.
    MovieDecoderTest() {
        spec.segments = {{230, 20, 20, 3}, {20, 200, 30, 3}, {30, 40, 220, 3}};
        spec.toneHz = 440;
    }
    std::string clip(const std::string& name, const MovieSpec& s) {
        std::string path = folder.path(name);
        std::string error;
        EXPECT_TRUE(writeTestMovie(path, s, &error)) << error;
        return path;
    }
    std::unique_ptr<MovieDecoder> decoder() {
        auto d = std::make_unique<MovieDecoder>();
        d->onFinished = [this] { ++finished; };
        d->onFailed = [this](const std::string& reason) { failures.push_back(reason); };
        return d;
    }
    bool until(const std::function<bool()>& done, double seconds = 10) {
        return waitFor(done, seconds, [this] { env.step(0.02f); });
    }

    DirectorTestEnv env{false};
    AudioTestFolder folder;
    MovieSpec spec;
    int finished = 0;
    std::vector<std::string> failures;
};

TEST_F(MovieDecoderTest, ShowsTheFirstPictureBeforePlayAndPlaysToTheEnd) {
    struct Case {
        const char* file;
        double toneHz;
        int channels;
    };
    for (const Case& c : {Case{"tone.mkv", 440, 1}, Case{"stereo.avi", 330, 2}, Case{"silent.mp4", 0, 1}}) {
        SCOPED_TRACE(c.file);
        MovieSpec s = spec;
        s.toneHz = c.toneHz;
        s.channels = c.channels;
        std::string path = clip(c.file, s);
        finished = 0;
        auto d = decoder();
        d->open(path);
        MoviePlayback::Picture picture;
        ASSERT_TRUE(until([&] { return d->takePicture(&picture); }));
        EXPECT_TRUE(d->isOpen());
        EXPECT_EQ(d->hasSound(), c.toneHz > 0);
        EXPECT_NEAR(d->getDuration(), movieSeconds(s), 0.15);
        EXPECT_EQ(picture.width, s.width);
        EXPECT_EQ(picture.height, s.height);
        EXPECT_TRUE(near(centre(picture), s.segments[0]));
        EXPECT_FALSE(d->takePicture(&picture));  // nothing newer while paused

        // Played: the colours come in order, then the end is reported once
        // and the playback rests at its start.
        d->play();
        std::vector<int> seen;
        ASSERT_TRUE(until([&] {
            if (d->takePicture(&picture)) {
                for (int i = 0; i < 3; ++i) {
                    if (near(centre(picture), s.segments[static_cast<size_t>(i)]) && (seen.empty() || seen.back() != i)) {
                        seen.push_back(i);
                    }
                }
            }
            return finished > 0;
        }));
        EXPECT_EQ(seen.back(), 0) << "back at the first picture after the end";
        seen.pop_back();
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(finished, 1);
        EXPECT_DOUBLE_EQ(d->currentTime(), 0);
        EXPECT_TRUE(failures.empty());
    }
}

TEST_F(MovieDecoderTest, SeeksPausesAndStops) {
    std::string path = clip("seek.mkv", spec);
    auto d = decoder();
    d->open(path);
    MoviePlayback::Picture picture;
    ASSERT_TRUE(until([&] { return d->takePicture(&picture); }));

    // A seek while paused shows the picture it lands on.
    struct Case {
        double seconds;
        size_t segment;
    };
    for (const Case& c : {Case{0.65, 2}, Case{0.35, 1}, Case{0.0, 0}}) {
        d->seek(c.seconds);
        EXPECT_DOUBLE_EQ(d->currentTime(), c.seconds);
        ASSERT_TRUE(until([&] { return d->takePicture(&picture); })) << c.seconds;
        EXPECT_TRUE(near(centre(picture), spec.segments[c.segment])) << c.seconds;
    }

    // Paused mid-way, the clock holds.
    d->seek(0.3);
    d->play();
    ASSERT_TRUE(until([&] { return d->currentTime() > 0.4; }));
    d->pause();
    ASSERT_TRUE(until([&] {
        double a = d->currentTime();
        env.step(0.02f);
        return d->currentTime() == a;
    }));
    double held = d->currentTime();
    EXPECT_LT(held, 0.9);
    EXPECT_EQ(finished, 0);

    // Stop goes back to the start and shows its picture.
    d->stop();
    EXPECT_DOUBLE_EQ(d->currentTime(), 0);
    ASSERT_TRUE(until([&] { return d->takePicture(&picture) && near(centre(picture), spec.segments[0]); }));
    EXPECT_EQ(finished, 0);
}

TEST_F(MovieDecoderTest, ABrokenSourceFailsWithAReason) {
    std::string good = clip("good.mkv", spec);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 64u);
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(folder.path(name), std::ios::binary) << content;
        return folder.path(name);
    };
    std::string garbage(4096, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<char>((i * 7919u) >> 3);
    }
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing", folder.path("nothing-here.mkv")},
        {"empty", write("empty.mkv", "")},
        {"garbage", write("garbage.mkv", garbage)},
        {"header only", write("header.mkv", bytes.substr(0, 40))},
        {"refused port", "http://127.0.0.1:1/clip.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        auto d = decoder();
        d->open(c.path);
        ASSERT_TRUE(until([&] { return !failures.empty(); }));
        EXPECT_FALSE(failures[0].empty());
        // Asked to play again, it says so again; it never shows a picture.
        d->play();
        ASSERT_TRUE(until([&] { return failures.size() == 2; }));
        MoviePlayback::Picture picture;
        EXPECT_FALSE(d->takePicture(&picture));
        EXPECT_EQ(finished, 0);
    }

    // A clip cut short plays what it has, then ends.
    std::string cut = write("cut.mkv", bytes.substr(0, bytes.size() / 2));
    failures.clear();
    auto d = decoder();
    d->open(cut);
    d->play();
    ASSERT_TRUE(until([&] { return finished == 1 || !failures.empty(); }));
}

TEST_F(MovieDecoderTest, PlaysAStreamAndGivesUpOnAServerThatHangs) {
    std::string path = clip("stream.mkv", spec);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TestHttpServer server;
    ASSERT_TRUE(server.start());
    server.file("/clip.mkv", bytes);
    server.route("/hangs.mkv", [](const TestHttpRequest&) {
        TestHttpReply reply;
        reply.delayMs = 60000;
        return reply;
    });

    auto d = decoder();
    d->open(server.url("/clip.mkv"));
    MoviePlayback::Picture picture;
    ASSERT_TRUE(until([&] { return d->takePicture(&picture); }));
    EXPECT_TRUE(near(centre(picture), spec.segments[0]));
    d->play();
    ASSERT_TRUE(until([&] { return finished == 1; }));
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(server.requestsFor("/clip.mkv").empty());

    // Going while the server has not answered: the open is interrupted.
    auto waiting = decoder();
    waiting->open(server.url("/hangs.mkv"));
    ASSERT_TRUE(until([&] { return !server.requestsFor("/hangs.mkv").empty(); }));
    waiting.reset();
    EXPECT_EQ(finished, 1);
}

TEST_F(MovieDecoderTest, GivesUpOnAStreamThatStallsOrSendsEndlessJunk) {
    MovieSpec silent = spec;
    silent.toneHz = 0;  // MP4 takes no PCM
    std::string path = clip("stalls.mp4", silent);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // More junk than any header, with no length: a stream that never ends
    // (a block of it sent over and over: fresh memory that long costs the
    // sanitizers more than the decoder's limits allow).
    std::string junk(1u << 20, '\0');
    uint32_t seed = 12345;
    for (char& c : junk) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    TestHttpServer server;
    ASSERT_TRUE(server.start());
    // Every request (the demuxer's seeks are new ones) sends the start of
    // what it asks for, then holds the connection, silent.
    server.route("/stalls.mp4", [&bytes](const TestHttpRequest& request) {
        TestHttpReply reply = TestHttpReply::file(request, bytes);
        reply.cutAfter = 200;
        reply.holdMs = 120000;
        return reply;
    });
    server.route("/junk.mp4", [&junk](const TestHttpRequest&) {
        TestHttpReply reply;
        reply.body = junk;
        reply.repeat = 48;
        reply.length = TestHttpReply::Length::None;
        return reply;
    });
    struct Case {
        const char* path;
        const char* reason;
    };
    for (const Case& c : {Case{"/stalls.mp4", "it stalls"}, Case{"/junk.mp4", "too much data"}}) {
        SCOPED_TRACE(c.path);
        failures.clear();
        auto d = decoder();
        d->open(server.url(c.path));
        // Far longer than the stall limit: the server holds for two minutes.
        ASSERT_TRUE(until([&] { return !failures.empty(); }, 60));
        EXPECT_NE(failures[0].find(c.reason), std::string::npos) << failures[0];
        // Given up at the first stall, not after one on every reconnection.
        EXPECT_EQ(server.requestsFor(c.path).size(), 1u);
    }
    EXPECT_EQ(finished, 0);
}

TEST_F(MovieDecoderTest, WorkersStopWhenTheDecoderGoesOrAtExit) {
    std::string path = clip("long.mkv", [&] {
        MovieSpec s = spec;
        s.segments = {{200, 200, 200, 200}};
        return s;
    }());
    // Destroyed while playing, and before its report of the end is delivered.
    {
        auto d = decoder();
        d->open(path);
        d->play();
        ASSERT_TRUE(until([&] { return d->currentTime() > 0.1; }));
    }
    {
        auto d = decoder();
        d->open(path);
        d->seek(19.95);
        d->play();
        ASSERT_TRUE(until([&] { return d->currentTime() > 19.99; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    env.step(0.02f);
    EXPECT_EQ(finished, 0);

    // At exit every live decoder stops; its calls then do nothing.
    auto a = decoder();
    auto b = decoder();
    a->open(path);
    b->open("http://127.0.0.1:1/never.mkv");
    a->play();
    MovieDecoder::shutdownAll();
    a->play();
    a->seek(3);
    env.step(0.02f);
    EXPECT_EQ(finished, 0);
}

// Runs in a child process whose OpenAL writes its output into a wave file:
// plays the clip it is given to its end.
TEST(MovieSoundChild, PlaysTheClip) {
    const char* clip = getenv("KILN_MOVIE_CLIP");
    if (!clip) {
        GTEST_SKIP() << "run by MovieDecoderTest in a process of its own";
    }
    DirectorTestEnv env{false};
    MovieDecoder decoder;
    bool finished = false;
    decoder.onFinished = [&] { finished = true; };
    decoder.open(clip);
    decoder.play();
    ASSERT_TRUE(waitFor([&] { return finished; }, 10, [&] { env.step(0.02f); }));
    ASSERT_TRUE(decoder.hasSound());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST_F(MovieDecoderTest, TheToneIsHeardThroughOpenAL) {
    constexpr int kRate = 44100;
    std::string path = clip("tone.mkv", spec);  // 0.9 s of 440 Hz
    std::vector<int16_t> frames = recordWaveOutput(folder, "MovieSoundChild.PlaysTheClip", {"KILN_MOVIE_CLIP=" + path}, kRate);
    ASSERT_FALSE(frames.empty());
    const long frameCount = static_cast<long>(frames.size() / 2);

    // Loud 10 ms blocks of the left channel, and the tone's pitch in them.
    const long block = kRate / 100;
    int loudBlocks = 0;
    long crossings = 0;
    for (long start = 0; start + block <= frameCount; start += block) {
        int peak = 0;
        for (long i = start; i < start + block; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(frames[2 * i])));
        }
        if (peak < 2000) {
            continue;
        }
        ++loudBlocks;
        for (long i = start + 1; i < start + block; ++i) {
            crossings += (frames[2 * (i - 1)] < 0) != (frames[2 * i] < 0);
        }
    }
    EXPECT_NEAR(loudBlocks, 90, 6);
    ASSERT_GT(loudBlocks, 0);
    double hz = static_cast<double>(crossings) / 2 / (loudBlocks * 0.01);
    EXPECT_NEAR(hz, 440, 15);
}

TEST_F(MovieDecoderTest, SoundThatChangesItsChannelsMidwayIsHeardThroughout) {
    constexpr int kRate = 44100;
    constexpr double kLow = 330;
    constexpr double kHigh = 880;
    // Files joined end to end: the middle one has the other channel count
    // (and the other pitch, to tell it apart in the output).
    for (int outer : {2, 1}) {
        SCOPED_TRACE(outer == 2 ? "stereo, mono, stereo" : "mono, stereo, mono");
        const int inner = 3 - outer;
        std::string path = folder.path(outer == 2 ? "stereo-mono.mp3" : "mono-stereo.mp3");
        std::string error;
        ASSERT_TRUE(writeJoinedMpegAudio(path, kRate, {{outer, kLow, 0.5}, {inner, kHigh, 0.5}, {outer, kLow, 0.5}},
                                         &error))
            << error;
        std::vector<int16_t> frames =
            recordWaveOutput(folder, "MovieSoundChild.PlaysTheClip", {"KILN_MOVIE_CLIP=" + path}, kRate);
        ASSERT_FALSE(frames.empty());

        // Loud 20 ms blocks of the left channel, each told by its pitch
        // (about 13 zero crossings for the low tone, 35 for the high one).
        const long block = kRate / 50;
        const long frameCount = static_cast<long>(frames.size() / 2);
        int low = 0;
        int high = 0;
        for (long start = 0; start + block <= frameCount; start += block) {
            int peak = 0;
            long crossings = 0;
            for (long i = start; i < start + block; ++i) {
                peak = std::max(peak, std::abs(static_cast<int>(frames[2 * i])));
                if (i > start) {
                    crossings += (frames[2 * (i - 1)] < 0) != (frames[2 * i] < 0);
                }
            }
            if (peak >= 2000) {
                (crossings < 24 ? low : high) += 1;
            }
        }
        EXPECT_NEAR(low, 50, 6);
        EXPECT_NEAR(high, 25, 4);
    }
}

TEST_F(MovieDecoderTest, ASeekOutsideTheClipLandsAtItsStartOrEnd) {
    std::string path = clip("far.mkv", spec);
    auto d = decoder();
    d->open(path);
    MoviePlayback::Picture picture;
    ASSERT_TRUE(until([&] { return d->takePicture(&picture); }));
    const double end = d->getDuration();
    ASSERT_GT(end, 0.5);
    // Times whose microseconds do not fit 64 bits, and times that are no number.
    struct Case {
        double seconds;
        double lands;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1e13, end}, {9.3e12, end}, {1e300, end}, {inf, end}, {-1e13, 0}, {-inf, 0}, {std::nan(""), 0}, {-0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        d->seek(0.35);
        ASSERT_TRUE(until([&] { return d->takePicture(&picture) && near(centre(picture), spec.segments[1]); }));
        d->seek(c.seconds);
        EXPECT_DOUBLE_EQ(d->currentTime(), c.lands);
        // Where the worker puts it too, paused there.
        for (int i = 0; i < 5; ++i) {
            env.step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_DOUBLE_EQ(d->currentTime(), c.lands);
    }
    // Played from the end, it ends at once and rests at its start.
    d->seek(1e13);
    d->play();
    ASSERT_TRUE(until([&] { return finished == 1; }));
    EXPECT_DOUBLE_EQ(d->currentTime(), 0);
    EXPECT_TRUE(failures.empty());
}

} // namespace
} // namespace kiln::test
