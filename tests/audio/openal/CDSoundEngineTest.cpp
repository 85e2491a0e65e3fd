/*
 * Exercises CDSoundEngine, which owns OpenAL sources split into source groups and a table of
 * buffers indexed by sound id. playSound takes a free source in a group, or one it may cut, and
 * returns its id. It returns kCDPlayNoSource when the group is unknown or has no source it may
 * take, and kCDPlayRefused when the buffer is empty or out of range or the engine or group is
 * disabled. Buffers come from raw data or from files loaded in the background with one completion
 * notification. A CDSoundSource handed out for a sound keeps its source reserved while it is
 * retained.
 */
#include "audio/openal/CDSoundEngine.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "audio/AudioTestSupport.h"
#include "audio/openal/CDAsynchBufferLoader.h"
#include "audio/openal/CDSoundSource.h"
#include "audio/platform/NotificationCenter.h"
#include "core/AutoreleasePool.h"

namespace KilnAudio {
namespace {

class CDSoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new CDSoundEngine();
        engine->init();
        ASSERT_TRUE(engine->functioning());
        // 44100 stereo frames of 16-bit samples are 176400 bytes, one second at 44100 Hz.
        tone = kiln::test::pcm16Bytes(kiln::test::squareWave(44100, 2, 4000));
        ASSERT_TRUE(engine->loadBufferFromData(0, tone.data(), AL_FORMAT_STEREO16, static_cast<int>(tone.size()),
                                               44100));
    }
    void TearDown() override {
        // Autoreleased objects made during the test, such as sound sources, are freed while the
        // engine still exists.
        kiln::PoolManager::getInstance()->getCurrentPool()->clear();
        engine->release();
    }
    // Reads the source state straight from OpenAL.
    bool playing(unsigned int source) const {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    CDSoundEngine* engine = nullptr;
    std::vector<uint8_t> tone;
};

TEST_F(CDSoundEngineTest, SetUpGivesOneGroupOfThirtyTwoSources) {
    // A fresh engine has 32 sources in one group, 64 buffer slots and full master gain.
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
}

TEST(CDSoundEngineMixerTest, AChosenMixerRateReachesTheDevice) {
    // The rate is set before the engine is built and reset afterwards, so later engines use the
    // default.
    CDSoundEngine::setMixerSampleRate(22050.0f);
    auto* engine = new CDSoundEngine();
    engine->init();
    ALCint frequency = 0;
    alcGetIntegerv(alcGetContextsDevice(engine->openALContext()), ALC_FREQUENCY, 1, &frequency);
    EXPECT_EQ(frequency, 22050);
    engine->release();
    CDSoundEngine::setMixerSampleRate(CD_SAMPLE_RATE_DEFAULT);
}

TEST_F(CDSoundEngineTest, PlaysTakeTheGroupsSourcesInTurnAndTheThirtyThirdCutsTheFirst) {
    std::vector<unsigned int> ids;
    // Every play loops, so no source frees itself; the first 32 take sources in index order, and
    // the 33rd cuts source 0, which then plays again.
    for (int i = 0; i < 33; ++i) {
        ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    }
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(ids[i], engine->sourceIdAtIndex(i)) << i;
    }
    EXPECT_EQ(std::set<unsigned int>(ids.begin(), ids.end()).size(), 32u);
    EXPECT_EQ(ids[32], ids[0]);
    EXPECT_TRUE(playing(ids[0]));
    EXPECT_TRUE(playing(ids[31]));
}

TEST_F(CDSoundEngineTest, PlayResultsForRefusalsAndMissingSources) {
    int groups[] = {2, 30};
    // Group 0 gets sources 0 and 1, and group 1 gets sources 2 to 31.
    ASSERT_TRUE(engine->defineSourceGroups(groups, 2));
    engine->setSourceGroupNonInterruptible(0, true);
    unsigned int first = engine->playSound(0, 0, 1, 0, 1, true);
    unsigned int second = engine->playSound(0, 0, 1, 0, 1, true);
    EXPECT_NE(first, second);
    // Group 0 may not cut its sources, so with both looping the third play finds no source.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), kCDPlayNoSource);  // both still play
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), engine->sourceIdAtIndex(2));
    EXPECT_EQ(engine->playSound(0, 2, 1, 0, 1, false), kCDPlayNoSource);   // no such group
    EXPECT_EQ(engine->playSound(0, -1, 1, 0, 1, false), kCDPlayNoSource);
    // An empty slot inside the table and an id beyond it are refused, unlike an unknown group.
    EXPECT_EQ(engine->playSound(1, 1, 1, 0, 1, false), kCDPlayRefused);    // nothing loaded
    EXPECT_EQ(engine->playSound(999, 1, 1, 0, 1, false), kCDPlayRefused);  // outside the table
    engine->stopSound(first);
    // Stopping frees the source, and it is the one handed out next.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), first);
    // Disabling the engine stops what plays and refuses new plays until it is enabled again.
    engine->setEnabled(false);
    EXPECT_FALSE(playing(second));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), kCDPlayRefused);
    engine->setEnabled(true);
    EXPECT_NE(engine->playSound(0, 1, 1, 0, 1, false), kCDPlayRefused);
}

TEST_F(CDSoundEngineTest, SourceGroupsAreRefusedBeyondTheSourcesThatExist) {
    int tooMany[] = {20, 13};
    // 20 + 13 = 33 sources exceed the 32 that exist, so the definition is refused and the single
    // group stays.
    EXPECT_FALSE(engine->defineSourceGroups(tooMany, 2));
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    // The text entry counts as zero sources, so group 1 is empty and group 2 begins at index 4 + 0
    // = 4.
    kiln::ValueVector sizes = {kiln::Value(4), kiln::Value("text"), kiln::Value(3.0)};
    ASSERT_TRUE(engine->defineSourceGroups(sizes));
    ASSERT_EQ(engine->sourceGroupTotal(), 3);
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), kCDPlayNoSource);  // the text counted 0
    EXPECT_EQ(engine->playSound(0, 2, 1, 0, 1, false), engine->sourceIdAtIndex(4));
}

TEST_F(CDSoundEngineTest, GroupSilencingStopsAndRefusesUntilEnabledAgain) {
    unsigned int id = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_TRUE(playing(id));
    // Disabling a group stops its playing sources, and its plays are refused rather than reported
    // as having no source.
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_FALSE(playing(id));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kCDPlayRefused);
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kCDPlayRefused);
    // Ids that name no group read as not enabled and change nothing.
    for (int bad : {-1, 1, 1000000}) {
        engine->setSourceGroupEnabled(bad, true);
        EXPECT_FALSE(engine->sourceGroupEnabled(bad)) << bad;
    }
}

TEST_F(CDSoundEngineTest, BufferTableGrowsInStepsOfSixteenUpToItsBound) {
    // Ids load in order: 64 grows the table by 16 to 80, 80 grows it to 96, and 95 fits; -1,
    // CD_MAX_BUFFERS and 2000000000 are refused with no growth, and CD_MAX_BUFFERS - 1 grows it to
    // exactly CD_MAX_BUFFERS.
    struct Case {
        int soundId;
        bool loaded;
        int total;
    } cases[] = {{64, true, 80}, {80, true, 96}, {95, true, 96}, {-1, false, 96},
                 {CD_MAX_BUFFERS, false, 96}, {2000000000, false, 96}, {CD_MAX_BUFFERS - 1, true, CD_MAX_BUFFERS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soundId);
        // Only the first 400 bytes of the tone are loaded, 100 stereo frames.
        EXPECT_EQ(engine->loadBufferFromData(c.soundId, tone.data(), AL_FORMAT_STEREO16, 400, 44100), c.loaded);
        EXPECT_EQ(engine->bufferTotal(), c.total);
        EXPECT_EQ(engine->validateBufferId(c.soundId), c.loaded);
    }
}

TEST_F(CDSoundEngineTest, BufferFiguresFollowTheFormat) {
    // Duration is size over rate times bytes per frame: 176400 / (44100 × 4) = 1 s, 44100 / (22050
    // × 2) = 1 s, 8000 / (8000 × 2) = 0.5 s and 4000 / (8000 × 1) = 0.5 s.
    struct Case {
        int format, size, rate;
        float seconds;
    } cases[] = {{AL_FORMAT_STEREO16, 176400, 44100, 1.0f},
                 {AL_FORMAT_MONO16, 44100, 22050, 1.0f},
                 {AL_FORMAT_STEREO8, 8000, 8000, 0.5f},
                 {AL_FORMAT_MONO8, 4000, 8000, 0.5f}};
    std::vector<uint8_t> data(176400, 0x80);
    for (const Case& c : cases) {
        // Loading into id 3 again replaces the earlier buffer, so each case reads only its own
        // figures.
        ASSERT_TRUE(engine->loadBufferFromData(3, data.data(), c.format, c.size, c.rate));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), c.seconds);
        EXPECT_EQ(engine->bufferSizeInBytes(3), c.size);
        EXPECT_EQ(engine->bufferFrequencyInHertz(3), c.rate);
    }
    // Null data is refused, and every query on an empty slot, a negative id or an id beyond the
    // table answers -1.
    EXPECT_FALSE(engine->loadBufferFromData(4, nullptr, AL_FORMAT_MONO8, 10, 8000));
    for (int id : {4, 5, -1, 500}) {
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(id), -1.0f) << id;
        EXPECT_EQ(engine->bufferSizeInBytes(id), -1) << id;
        EXPECT_EQ(engine->bufferFrequencyInHertz(id), -1) << id;
    }
}

TEST_F(CDSoundEngineTest, UnloadStopsTheSourcesPlayingTheBuffer) {
    unsigned int id = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_TRUE(playing(id));
    // Unloading stops the source still looping on the buffer and empties the slot, so later plays
    // of it are refused.
    EXPECT_TRUE(engine->unloadBuffer(0));
    EXPECT_FALSE(playing(id));
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kCDPlayRefused);
    // 64 lies one past the 64-slot table.
    EXPECT_FALSE(engine->unloadBuffer(64));
    // The emptied slot can be loaded again.
    EXPECT_TRUE(engine->loadBufferFromData(0, tone.data(), AL_FORMAT_STEREO16, 400, 44100));
}

TEST_F(CDSoundEngineTest, MuteKeepsTheGainToRestore) {
    struct Step {
        const char* action;
        float value;
        float masterGain;
        float listener;
    };
    // Each step, then the engine's master gain and the OpenAL listener gain.
    std::vector<Step> steps = {
        {"gain", 0.5f, 0.5f, 0.5f}, {"mute", 1, 0.5f, 0.0f},   {"gain", 0.25f, 0.25f, 0.0f},
        {"mute", 1, 0.25f, 0.0f},   {"unmute", 0, 0.25f, 0.25f}, {"unmute", 0, 0.25f, 0.25f},
    };
    // Muting sets the listener gain to 0 but keeps the master gain; a gain set while muted is
    // stored and reaches the listener only on unmute, and a repeated mute or unmute changes
    // nothing.
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.action << " " << step.value);
        if (std::string(step.action) == "gain") {
            engine->setMasterGain(step.value);
        } else {
            engine->setMute(std::string(step.action) == "mute");
        }
        EXPECT_FLOAT_EQ(engine->masterGain(), step.masterGain);
        ALfloat listener = -1;
        alGetListenerf(AL_GAIN, &listener);
        EXPECT_FLOAT_EQ(listener, step.listener);
    }
}

TEST_F(CDSoundEngineTest, HeldSourcesAreSkippedUntilReleased) {
    // The source for sound 0 in group 0 sits at index 0; retaining it before the pool is cleared
    // keeps it alive.
    CDSoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    held->retain();
    kiln::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(held->sourceId(), engine->sourceIdAtIndex(0));
    EXPECT_EQ(held->soundId(), 0);
    EXPECT_FLOAT_EQ(held->durationInSeconds(), 1.0f);
    std::set<unsigned int> played;
    // While held, source 0 is skipped: 40 plays spread over the other 31 sources only.
    for (int i = 0; i < 40; ++i) {
        played.insert(engine->playSound(0, 0, 1, 0, 1, false));
    }
    EXPECT_EQ(played.count(held->sourceId()), 0u);
    EXPECT_EQ(played.size(), 31u);
    // No source is handed out for a sound whose buffer slot is empty.
    EXPECT_EQ(engine->soundSourceForSound(7, 0), nullptr);  // nothing loaded in 7
    // Releasing the hold returns source 0 to the rotation.
    held->release();
    played.clear();
    for (int i = 0; i < 40; ++i) {
        played.insert(engine->playSound(0, 0, 1, 0, 1, false));
    }
    EXPECT_EQ(played.size(), 32u);
}

TEST_F(CDSoundEngineTest, AHeldSourceMayOutliveItsEngine) {
    CDSoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    held->retain();
    kiln::PoolManager::getInstance()->getCurrentPool()->clear();
    // The held source outlives the engine it came from and then reports a duration of -1; a new
    // engine is built so TearDown has one to release.
    engine->release();
    engine = new CDSoundEngine();
    engine->init();
    EXPECT_FLOAT_EQ(held->durationInSeconds(), -1.0f);
    held->release();
}

TEST_F(CDSoundEngineTest, BuffersLoadOnAQueueAndTellWhenDone) {
    kiln::test::AudioTestFolder folder;
    std::string good = folder.tone("a.wav", 0.05);
    std::atomic<int> completions{0};
    auto* center = platform::NotificationCenter::defaultCenter();
    // Counts the completion notifications sent for the batch.
    center->addObserver(this, kCDN_AsynchLoadComplete, [&] { ++completions; });
    // A good file, a missing file, and the good file again at id 70, beyond the 64-slot table.
    std::vector<CDBufferLoadRequest*> requests = {CDBufferLoadRequest::create(1, good),
                                                  CDBufferLoadRequest::create(2, folder.path("missing.wav")),
                                                  CDBufferLoadRequest::create(70, good)};
    engine->loadBuffersAsynchronously(requests);
    // The current pool is cleared right after the call, and the loads must still complete.
    kiln::PoolManager::getInstance()->getCurrentPool()->clear();
    // No step function is passed, so completion must arrive without the test advancing anything,
    // and a single notification covers all three requests.
    EXPECT_TRUE(kiln::test::waitFor([&] { return completions.load() == 1; }, 5.0, nullptr));
    center->removeObserver(this);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(1));
    // The missing file leaves slot 2 empty while the batch still counts as complete, and loading
    // id 70 grew the table to 80.
    EXPECT_FALSE(engine->validateBufferId(2));
    EXPECT_TRUE(engine->validateBufferId(70));
    EXPECT_EQ(engine->bufferTotal(), 80);
}

} // namespace
} // namespace KilnAudio
