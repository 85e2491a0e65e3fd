/*
 * Drives the OpenAL audio engine through its public static API and inspects its implementation
 * through EngineAccess. Each test writes generated sound files into a temporary folder, plays
 * them, and waits for states by stepping a test director. It then reads caches, players and OpenAL
 * sources directly. Short files are expected to decode into one shared buffer and long ones to
 * stream through a queue of three buffers. Stops, failed reads and end() must leave no players,
 * workers or pending starts behind.
 */
#include "audio/openal/AudioEngineImpl.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <set>
#include <thread>

#include "audio/AudioEngine.h"
#include "audio/AudioTestSupport.h"
#include "audio/openal/AudioCache.h"
#include "audio/openal/AudioPlayer.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"

namespace kiln::experimental {
namespace {

using State = AudioEngine::AudioState;

// Reads the engine's static _audioEngineImpl from inside a derived struct, giving tests the
// implementation pointer, which end() sets back to null.
struct EngineAccess : AudioEngine {
    static AudioEngineImpl* impl() { return _audioEngineImpl; }
};

class AudioEngineImplTest : public ::testing::Test {
protected:
    void SetUp() override { AudioEngine::end(); }
    void TearDown() override { AudioEngine::end(); }
    // Between checks the test director is stepped by 0.05 s, so work the engine schedules on it
    // keeps running while the test waits.
    bool waitFor(const std::function<bool()>& done, double seconds = 3.0) {
        return kiln::test::waitFor(done, seconds, [this] { env.step(0.05f); });
    }
    // play2d returns before decoding finishes, so the id is first checked against the invalid id
    // and then polled until the instance reports PLAYING; a failed check is recorded but the id is
    // still returned.
    int playStarted(const std::string& path, bool loop = false) {
        int id = AudioEngine::play2d(path, loop);
        EXPECT_NE(id, AudioEngine::INVAILD_AUDIO_ID);
        EXPECT_TRUE(waitFor([id] { return AudioEngine::getState(id) == State::PLAYING; }));
        return id;
    }
    // 2 MiB of 16-bit stereo PCM at 192 kHz: 2.73 s, streamed.
    std::string longFile() {
        std::string path = folder.path("long.wav");
        // 2 MiB divided by 4 bytes per 16-bit stereo frame gives 524288 frames, which last 2.7307
        // s at 192000 Hz.
        int frames = 2 * 1024 * 1024 / 4;
        EXPECT_TRUE(kiln::test::writeSoundFile(path, SF_FORMAT_WAV, 2, 192000,
                                               kiln::test::squareWave(frames, 2, 3000, 64)));
        return path;
    }
    // Asks OpenAL directly how many buffers are queued on the source, apart from the engine's own
    // bookkeeping.
    static int queuedBuffers(unsigned int source) {
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        return queued;
    }

    kiln::test::DirectorTestEnv env{false};
    kiln::test::AudioTestFolder folder;
};

TEST_F(AudioEngineImplTest, ShortFilesPlayFromOneSharedBuffer) {
    // 500 KiB of mono PCM.
    std::string path = folder.tone("short.wav", 256000.0 / 44100.0);
    int a = playStarted(path, true);
    int b = playStarted(path, true);
    AudioEngineImpl* impl = EngineAccess::impl();
    // Two plays of the same path share one cache and cause one decode.
    EXPECT_EQ(impl->cacheCount(), 1u);
    EXPECT_EQ(impl->decodeCount(), 1);
    std::shared_ptr<AudioCache> cache = impl->cache(path);
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->isStreamed());
    EXPECT_EQ(cache->format(), AL_FORMAT_MONO16);
    EXPECT_EQ(cache->bytesPerFrame(), 2);
    // 256000 mono frames at 2 bytes each give 512000 bytes, all of them read before playing
    // starts.
    EXPECT_EQ(cache->dataSize(), 512000);
    EXPECT_EQ(cache->bytesRead(), cache->dataSize());
    for (int id : {a, b}) {
        AudioPlayer* player = impl->player(id);
        ASSERT_NE(player, nullptr);
        EXPECT_FALSE(player->streaming());
        ALint buffer = 0;
        alGetSourcei(player->source(), AL_BUFFER, &buffer);
        // Each player's source is bound to the cache's single AL buffer, while the two sources
        // themselves differ.
        EXPECT_EQ(static_cast<unsigned int>(buffer), cache->alBufferId());
    }
    EXPECT_NE(impl->player(a)->source(), impl->player(b)->source());
}

TEST_F(AudioEngineImplTest, LongFilesStreamThroughThreeRotatingBuffers) {
    std::string path = longFile();
    int id = playStarted(path, false);
    AudioEngineImpl* impl = EngineAccess::impl();
    std::shared_ptr<AudioCache> cache = impl->cache(path);
    ASSERT_TRUE(cache && cache->isStreamed());
    EXPECT_EQ(cache->format(), AL_FORMAT_STEREO16);
    // 19200 frames at 192000 Hz is 0.1 s of sound per queued buffer.
    EXPECT_EQ(cache->queueBufferFrames(), 19200u);
    // 524288 frames / 192000 Hz = 2.7306667 s.
    EXPECT_NEAR(AudioEngine::getDuration(id), 2.7306667f, 1e-4);
    AudioPlayer* player = impl->player(id);
    ASSERT_TRUE(player && player->streaming());
    // Sampled five times over about 200 ms, the queue stays at three buffers as spent ones are
    // refilled.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(queuedBuffers(player->source()), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // Seeking: refused at or past the end, taken within the file.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, AudioEngine::getDuration(id)));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -1.0f));
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 1.5f));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 1.5f);
    // A predicate that never holds just steps the director for 0.3 s, letting playback advance.
    waitFor([] { return false; }, 0.3);
    float later = AudioEngine::getCurrentTime(id);
    EXPECT_GE(later, 1.5f);
    // After 0.3 s of stepping, the time must have moved on from 1.5 s yet stay short of 2.0 s.
    EXPECT_LT(later, 2.0f);
    // Without loop the instance finishes at the end of the file.
    std::vector<int> finished;
    AudioEngine::setFinishCallback(id, [&finished](int audioID, const std::string&) { finished.push_back(audioID); });
    // About 0.23 s of sound remains after 2.5 s, so the instance reaches the end within the wait.
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 2.5f));
    ASSERT_TRUE(waitFor([&finished] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<int>{id});
    // A finished instance leaves no player behind, and the engine no longer keeps an update
    // scheduled.
    EXPECT_EQ(impl->playerCount(), 0u);
    EXPECT_FALSE(impl->isUpdateScheduled());
}

TEST_F(AudioEngineImplTest, LoopingStreamsStartOverFromTheFirstFrame) {
    std::string path = longFile();
    int id = playStarted(path, true);
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&finished](int, const std::string&) { finished = true; });
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, 2.5f));
    // The time passes the end and comes round again; the instance plays on.
    ASSERT_TRUE(waitFor([id] { return AudioEngine::getCurrentTime(id) < 1.0f; }, 2.0));
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    // While looping, the source keeps its full queue of three buffers.
    EXPECT_EQ(queuedBuffers(EngineAccess::impl()->player(id)->source()), 3);
    // Turning the loop off lets it end after the next pass.
    AudioEngine::setLoop(id, false);
    // Seeking back near the end makes the final pass short enough for the two-second wait.
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, 2.5f));
    ASSERT_TRUE(waitFor([&finished] { return finished; }, 2.0));
}

TEST_F(AudioEngineImplTest, StoppingWhileTheFileIsPreparedLeavesNothingBehind) {
    std::string path = folder.tone("a.wav", 1.0);
    int finished = 0;
    // The id comes back while the file is still being prepared, so the callback and the stop both
    // reach an instance that has not started.
    int id = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(id, [&finished](int, const std::string&) { ++finished; });
    AudioEngine::stop(id);
    AudioEngineImpl* impl = EngineAccess::impl();
    EXPECT_EQ(impl->playerCount(), 0u);
    // The decode still finishes and fills the cache; the extra 0.2 s of stepping gives any
    // deferred start the chance to revive the stopped instance, which must not happen.
    ASSERT_TRUE(waitFor([&] { return impl->cache(path) && impl->cache(path)->isReady(); }));
    waitFor([] { return false; }, 0.2);
    EXPECT_EQ(impl->playerCount(), 0u);
    EXPECT_EQ(finished, 0);
    // Every source is free again: 32 plays are taken, the 33rd is not.
    AudioEngine::setMaxAudioInstance(32);
    std::set<int> ids;
    for (int i = 0; i < 32; ++i) {
        // Each play loops and keeps its source busy, so 32 distinct valid ids mean 32 sources were
        // free.
        ids.insert(impl->play2d(path, true, 1.0f));
    }
    EXPECT_EQ(ids.size(), 32u);
    EXPECT_EQ(ids.count(AudioEngine::INVAILD_AUDIO_ID), 0u);
    EXPECT_EQ(impl->play2d(path, true, 1.0f), AudioEngine::INVAILD_AUDIO_ID);
}

TEST_F(AudioEngineImplTest, ManyFilesWaitForABoundedPool) {
    std::vector<std::string> paths;
    // 24 files are written, but the loop stops after 20 plays.
    for (int i = 0; i < 24; ++i) {
        paths.push_back(folder.tone("f" + std::to_string(i) + ".wav", 0.3));
    }
    std::vector<int> ids;
    for (const std::string& path : paths) {
        ids.push_back(AudioEngine::play2d(path, true));
        if (ids.size() == 20) {
            break;
        }
    }
    AudioEngineImpl* impl = EngineAccess::impl();
    // Twenty decodes are requested, yet the worker count stays at six both before and after every
    // instance plays, and each file is decoded once.
    EXPECT_EQ(impl->workerCount(), 6);
    ASSERT_TRUE(waitFor([&ids] {
        for (int id : ids) {
            if (AudioEngine::getState(id) != State::PLAYING) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_EQ(impl->workerCount(), 6);
    EXPECT_EQ(impl->decodeCount(), 20);
}

TEST_F(AudioEngineImplTest, FilesWithMoreThanTwoChannelsAreRefused) {
    std::string path = folder.path("surround.wav");
    ASSERT_TRUE(kiln::test::writeSoundFile(path, SF_FORMAT_WAV, 6, 48000, kiln::test::squareWave(4800, 6, 1000)));
    kiln::test::LogCapture log;
    bool finished = false;
    // The play is accepted and then fails while the file is read; the finish callback still fires,
    // and the reader logs its refusal exactly once.
    int id = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(id, [&finished](int, const std::string&) { finished = true; });
    ASSERT_TRUE(waitFor([&finished] { return finished; }));
    EXPECT_EQ(log.count("void kiln::experimental::AudioCache::readDataTask(): Unsupported Format, channel count is "
                        "greater than stereo"),
              1);
}

TEST_F(AudioEngineImplTest, EndingWithDecodesUnderWayJoinsEveryWorker) {
    std::string path = longFile();
    // Eight short decodes and one long stream are still in progress when end() runs.
    for (int i = 0; i < 8; ++i) {
        AudioEngine::play2d(folder.tone("t" + std::to_string(i) + ".wav", 1.0), true);
    }
    AudioEngine::play2d(path, true);
    AudioEngine::end();  // nothing may outlive it: the sanitizers watch
    EXPECT_EQ(EngineAccess::impl(), nullptr);
    for (int i = 0; i < 3; ++i) {
        env.step(0.05f);  // starts handed over before the end find nothing
    }
}

} // namespace
} // namespace kiln::experimental
