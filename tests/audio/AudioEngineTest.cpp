/*
 * Tests the static AudioEngine facade over a running director. An instance is accepted with an id,
 * becomes PLAYING only after later frames, and reads as ERROR once it is stopped, has ended or is
 * forgotten. Each test starts and ends with AudioEngine::end, so ids count from 0 again and the
 * engine is built anew on first use. TearDown also restores the instance limit and the real clock.
 * Helpers step the director in 0.05 s frames until a condition holds, and EngineAccess reads the
 * implementation's cache, decode and player counters. The last test checks that ending the
 * director ends the engine and joins its threads.
 */
#include "audio/AudioEngine.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/AudioTestSupport.h"
#include "audio/openal/AudioEngineImpl.h"
#include "audio/openal/AudioPlayer.h"
#include "director/Director.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"

namespace kiln::experimental {
namespace {

using State = AudioEngine::AudioState;

// Stands in for the engine's clock in the profile test. Only its increases between plays matter,
// so it is never reset.
double s_fakeNow = 1000.0;
double fakeClock() { return s_fakeNow; }

// Reaches the engine's implementation for what only it can tell.
struct EngineAccess : AudioEngine {
    static AudioEngineImpl* impl() { return _audioEngineImpl; }
};

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ending first means no instance, profile or id counter from an earlier test survives.
        AudioEngine::end();
        tone = folder.tone("tone.wav", 0.5);
        blip = folder.tone("blip.wav", 0.1);
    }
    void TearDown() override {
        AudioEngine::end();
        // Some tests set the limit and the clock through static calls, so both are put back for
        // the next test.
        AudioEngine::setMaxAudioInstance(32);
        AudioEngine::setClockForTesting(nullptr);
    }
    // Each frame advances the director by 0.05 s. Instances move from INITIALIZING to PLAYING, and
    // ended ones are removed, as frames run.
    void frame() { env.step(0.05f); }
    bool waitFor(const std::function<bool()>& done, double seconds = 3.0) {
        // Returns whether done became true within the time limit, stepping one frame between
        // checks.
        return kiln::test::waitFor(done, seconds, [this] { frame(); });
    }
    int playStarted(const std::string& path, bool loop = false) {
        // Loop defaults to off; callers that need the instance alive through several frames pass
        // true.
        int id = AudioEngine::play2d(path, loop);
        EXPECT_NE(id, AudioEngine::INVAILD_AUDIO_ID);
        EXPECT_TRUE(waitFor([id] { return AudioEngine::getState(id) == State::PLAYING; }));
        return id;
    }

    kiln::test::DirectorTestEnv env{false};
    kiln::test::AudioTestFolder folder;
    std::string tone;
    std::string blip;
};

TEST_F(AudioEngineTest, AnInstanceGoesFromAcceptedToPlayingOnALaterFrame) {
    int id = AudioEngine::play2d(tone);
    // The first id after end is 0, and each play takes the next number, even after a stop.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(AudioEngine::getState(id), State::INITIALIZING);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.1f));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 0.0f);
    AudioEngine::pause(id);  // cannot pause what has not started
    EXPECT_EQ(AudioEngine::getState(id), State::INITIALIZING);
    ASSERT_TRUE(waitFor([id] { return AudioEngine::getState(id) == State::PLAYING; }));
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.5f, 1e-4);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    float pausedAt = AudioEngine::getCurrentTime(id);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    EXPECT_GE(AudioEngine::getCurrentTime(id), pausedAt);
    EXPECT_EQ(AudioEngine::play2d(tone), 1);
    AudioEngine::stop(id);
    // A stopped instance is removed at once, so its id reads as ERROR.
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(AudioEngine::play2d(tone), 2);  // ids are never reused
}

TEST_F(AudioEngineTest, UnknownIdsAnswerQuietlyExceptTwoGetters) {
    // All setters and most getters on an unknown id return defaults without logging; only isLoop
    // and getVolume log one line each.
    kiln::test::LogCapture log;
    AudioEngine::setVolume(99, 0.5f);
    AudioEngine::setLoop(99, true);
    AudioEngine::pause(99);
    AudioEngine::resume(99);
    AudioEngine::stop(99);
    AudioEngine::setFinishCallback(99, [](int, const std::string&) {});
    EXPECT_FALSE(AudioEngine::setCurrentTime(99, 0.0f));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(99), 0.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(99), -1.0f);
    EXPECT_EQ(AudioEngine::getState(99), State::ERROR);
    EXPECT_EQ(AudioEngine::getProfile(99), nullptr);
    EXPECT_EQ(log.size(), 0u);
    EXPECT_FALSE(AudioEngine::isLoop(99));
    EXPECT_EQ(log.count("AudioEngine::isLoop-->The audio instance 99 is non-existent"), 1);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(99), 0.0f);
    EXPECT_EQ(log.count("AudioEngine::getVolume-->The audio instance 99 is non-existent"), 1);
}

TEST_F(AudioEngineTest, MissingFilesAreRefusedWithoutALogLine) {
    kiln::test::LogCapture log;
    EXPECT_EQ(AudioEngine::play2d(folder.path("missing.wav")), AudioEngine::INVAILD_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d(""), AudioEngine::INVAILD_AUDIO_ID);
    EXPECT_EQ(log.size(), 0u);
}

TEST_F(AudioEngineTest, VolumesAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float given, stored;
    } cases[] = {{1.7f, 1.0f}, {-3.0f, 0.0f}, {0.25f, 0.25f}, {nan, 1.0f}};
    // NaN is stored as 1.0, values above 1 as 1 and values below 0 as 0. Setting 0.5 in between
    // shows that setVolume clamps too, not only play2d.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        int id = AudioEngine::play2d(tone, false, c.given);
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), c.stored);
        AudioEngine::setVolume(id, 0.5f);
        AudioEngine::setVolume(id, c.given);
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), c.stored);
    }
}

TEST_F(AudioEngineTest, InstanceLimitOfTheEngine) {
    struct Case {
        int given;
        bool accepted;
        int stored;
    } cases[] = {{0, false, 32}, {33, false, 32}, {-1, false, 32}, {32, true, 32}, {1, true, 1}, {2, true, 2}};
    // Only 1 to 32 are accepted. A refused value leaves the previous limit in place, so the run
    // ends with the limit at 2.
    for (const Case& c : cases) {
        EXPECT_EQ(AudioEngine::setMaxAudioInstance(c.given), c.accepted) << c.given;
        EXPECT_EQ(AudioEngine::getMaxAudioInstance(), c.stored) << c.given;
    }
    kiln::test::LogCapture log;
    int first = AudioEngine::play2d(blip);
    EXPECT_NE(AudioEngine::play2d(tone), AudioEngine::INVAILD_AUDIO_ID);
    // With the limit at 2, the blip and the first tone fill it, so the third play is refused with
    // one log line.
    EXPECT_EQ(AudioEngine::play2d(tone), AudioEngine::INVAILD_AUDIO_ID);
    EXPECT_EQ(log.count("Fail to play " + tone + " cause by limited max instance of AudioEngine"), 1);
    // Once the short one has ended and an update has removed it, a play goes through.
    ASSERT_TRUE(waitFor([first] { return AudioEngine::getState(first) == State::ERROR; }));
    EXPECT_NE(AudioEngine::play2d(tone), AudioEngine::INVAILD_AUDIO_ID);
}

TEST_F(AudioEngineTest, ProfilesLimitInstancesAndDelays) {
    AudioEngine::setClockForTesting(&fakeClock);
    kiln::test::LogCapture log;
    AudioProfile single;
    single.name = "single";
    single.maxInstances = 1;
    int id = AudioEngine::play2d(tone, false, 1.0f, &single);
    ASSERT_NE(id, AudioEngine::INVAILD_AUDIO_ID);
    // The profile named single allows one instance, so a second play under it is refused.
    EXPECT_EQ(AudioEngine::play2d(tone, false, 1.0f, &single), AudioEngine::INVAILD_AUDIO_ID);
    EXPECT_EQ(log.count("cause by limited max instance of AudioProfile"), 1);
    AudioProfile* kept = AudioEngine::getProfile("single");
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &single);  // the engine keeps its own copy under the name
    EXPECT_EQ(AudioEngine::getProfile(id), kept);
    EXPECT_EQ(AudioEngine::getProfile("other"), nullptr);
    // Each play under a name refreshes its limits.
    single.maxInstances = 2;
    EXPECT_NE(AudioEngine::play2d(tone, false, 1.0f, &single), AudioEngine::INVAILD_AUDIO_ID);
    EXPECT_EQ(kept->maxInstances, 2u);
    AudioEngine::stop(id);

    AudioProfile spaced;
    spaced.name = "spaced";
    spaced.minDelay = 0.5;
    struct Step {
        double advance;
        bool accepted;
    } steps[] = {{0.0, true}, {0.2, false}, {0.3, false}, {0.1, true}, {0.49, false}, {0.02, true}};
    // Times since the last accepted play: 0 accepted, 0.2 and about 0.5 refused, 0.6 accepted,
    // 0.49 refused, 0.51 accepted. The 0.6 case shows the delay counts from the last accepted
    // play, not from the last refused one, which was only 0.1 earlier.
    for (const Step& step : steps) {
        s_fakeNow += step.advance;
        int played = AudioEngine::play2d(blip, false, 1.0f, &spaced);
        EXPECT_EQ(played != AudioEngine::INVAILD_AUDIO_ID, step.accepted) << "after " << step.advance;
    }
    EXPECT_EQ(log.count("Fail to play " + blip + " cause by limited minimum delay"), 3);
}

TEST_F(AudioEngineTest, TheDefaultProfileIsTheEnginesOwn) {
    AudioProfile* profile = AudioEngine::getDefaultProfile();
    ASSERT_NE(profile, nullptr);
    // The default profile has no name, no instance limit (0) and no delay. Setting maxInstances to
    // 1 below limits plays that name no profile.
    EXPECT_EQ(profile->name, "");
    EXPECT_EQ(profile->maxInstances, 0u);
    EXPECT_EQ(profile->minDelay, 0.0);
    EXPECT_EQ(AudioEngine::getDefaultProfile(), profile);
    profile->maxInstances = 1;
    int id = AudioEngine::play2d(tone);  // no profile given: the default one
    EXPECT_EQ(AudioEngine::getProfile(id), profile);
    EXPECT_EQ(AudioEngine::play2d(tone, false, 1.0f, profile), AudioEngine::INVAILD_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getProfile(""), nullptr);  // not kept under its name
}

TEST_F(AudioEngineTest, FinishCallbacksRunOnceForInstancesThatEndByThemselves) {
    std::vector<std::pair<int, std::string>> finished;
    auto record = [&finished](int id, const std::string& path) { finished.emplace_back(id, path); };
    int ending = AudioEngine::play2d(blip);
    int looping = AudioEngine::play2d(blip, true);
    int stopped = AudioEngine::play2d(tone);
    for (int id : {ending, looping, stopped}) {
        AudioEngine::setFinishCallback(id, record);
    }
    // Waiting for PLAYING before the stop makes it cut a started instance rather than a pending
    // one.
    ASSERT_TRUE(waitFor([stopped] { return AudioEngine::getState(stopped) == State::PLAYING; }));
    AudioEngine::stop(stopped);
    ASSERT_TRUE(waitFor([&finished] { return !finished.empty(); }));
    // A further 0.3 s of frames gives any late or repeated callback time to appear before the
    // count is checked.
    waitFor([] { return false; }, 0.3);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(ending, blip));
    EXPECT_EQ(AudioEngine::getState(ending), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(looping), State::PLAYING);
}

TEST_F(AudioEngineTest, AFileThatCannotBeDecodedEndsItsInstanceAndIsTriedAgain) {
    std::string broken = folder.path("broken.ogg");
    // 256 'x' bytes are not a decodable file, but the path exists, so play2d accepts it and the
    // failure comes during decoding.
    kiln::test::writeBytes(broken, std::vector<uint8_t>(256, 'x'));
    kiln::test::LogCapture log;
    std::vector<int> finished;
    int id = AudioEngine::play2d(broken);
    ASSERT_NE(id, AudioEngine::INVAILD_AUDIO_ID);
    AudioEngine::setFinishCallback(id, [&finished](int audioID, const std::string&) { finished.push_back(audioID); });
    ASSERT_TRUE(waitFor([&finished] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<int>{id});
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(log.count("void kiln::experimental::AudioCache::readDataTask(): ExtAudioFileOpenURL FAILED"), 1);
    AudioEngineImpl* impl = EngineAccess::impl();
    // The failed file leaves no cache entry, so the next play decodes it again and the decode
    // count reaches 2.
    EXPECT_EQ(impl->cacheCount(), 0u);
    AudioEngine::play2d(broken);
    EXPECT_EQ(impl->decodeCount(), 2);
}

TEST_F(AudioEngineTest, UncacheStopsTheInstancesOfItsFile) {
    int a = playStarted(tone, true);
    int b = playStarted(tone, true);
    int other = playStarted(blip, true);
    AudioEngineImpl* impl = EngineAccess::impl();
    // The two tone instances share one decode, and the blip adds the second.
    EXPECT_EQ(impl->decodeCount(), 2);
    AudioEngine::uncache(tone);
    EXPECT_EQ(AudioEngine::getState(a), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(b), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(other), State::PLAYING);
    EXPECT_EQ(impl->cacheCount(), 1u);
    // After uncache the file is decoded again, bringing the count to 3.
    playStarted(tone);
    EXPECT_EQ(impl->decodeCount(), 3);
    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getState(other), State::ERROR);
    EXPECT_EQ(impl->cacheCount(), 0u);
}

TEST_F(AudioEngineTest, TransportOfAllInstances) {
    int a = playStarted(tone, true);
    int b = playStarted(blip, true);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(a), State::PAUSED);
    EXPECT_EQ(AudioEngine::getState(b), State::PAUSED);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(a), State::PLAYING);
    EXPECT_TRUE(AudioEngine::isLoop(a));
    AudioEngine::setLoop(b, false);
    EXPECT_FALSE(AudioEngine::isLoop(b));
    // The short one, no longer looping, ends by itself.
    ASSERT_TRUE(waitFor([b] { return AudioEngine::getState(b) == State::ERROR; }));
    EXPECT_EQ(AudioEngine::getState(a), State::PLAYING);
    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::getState(a), State::ERROR);
    // stopAll removes the players themselves, not only their sound.
    EXPECT_EQ(EngineAccess::impl()->playerCount(), 0u);
}

TEST_F(AudioEngineTest, SeekingAStaticInstanceReportsOpenAlRefusals) {
    kiln::test::LogCapture log;
    int id = playStarted(tone, true);
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.25f));
    EXPECT_GE(AudioEngine::getCurrentTime(id), 0.25f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 5.0f));  // past the buffer: OpenAL refuses
    // Exactly one log line mentions setCurrentTime: the one for the refused seek.
    EXPECT_EQ(log.count("setCurrentTime"), 1);
}

TEST_F(AudioEngineTest, EndForgetsEverythingAndIdsStartAgain) {
    int id = playStarted(tone);
    AudioProfile* profile = AudioEngine::getDefaultProfile();
    profile->maxInstances = 7;
    AudioEngine::end();
    // end deletes the implementation and drops the default profile's changes. lazyInit then builds
    // it again, and ids restart at 0.
    EXPECT_EQ(EngineAccess::impl(), nullptr);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(AudioEngine::getDefaultProfile()->maxInstances, 0u);
    EXPECT_TRUE(AudioEngine::lazyInit());
    EXPECT_EQ(AudioEngine::play2d(tone), 0);
}

// Threads of this process (the OpenAL device's own among them).
size_t threadCount() {
    // Each entry other than . and .. is one thread; if the directory cannot be opened the count is
    // 0.
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        closedir(tasks);
    }
    return count;
}

// Program exit: the director's purge ends the engine, so no decoding or
// streaming thread calls OpenAL while it is being unloaded.
TEST_F(AudioEngineTest, TheDirectorsPurgeEndsTheEngineAndJoinsItsThreads) {
    std::string longTone = folder.tone("long.wav", 13.0);  // over 1 MiB: streamed
    // Taken before the play, so the streaming thread raises the count and must be gone again at
    // the end.
    size_t before = threadCount();
    int id = playStarted(longTone, true);
    AudioPlayer* player = EngineAccess::impl()->player(id);
    ASSERT_TRUE(player && player->streaming());
    EXPECT_GT(threadCount(), before);

    env.director()->end();
    // The director's end takes effect on the following step, which purges the director and, with
    // it, the engine.
    env.step();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_EQ(EngineAccess::impl(), nullptr);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    // The count is back to what it was before the play, so every decoding and streaming thread has
    // been joined.
    EXPECT_EQ(threadCount(), before);
}

} // namespace
} // namespace kiln::experimental
