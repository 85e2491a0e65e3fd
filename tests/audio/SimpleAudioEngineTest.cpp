/*
 * Tests the SimpleAudioEngine facade over the shared audio manager and its OpenAL sound engine. It
 * covers volume clamping, effects placed on successive sources, buffer sharing and freeing by
 * resolved file, music control, and teardown followed by a rebuild on next use. Each test starts
 * with the facade and manager ended and the audio session reset. hit.wav and music.wav are then
 * written into a temporary folder that becomes the only search path, so bare names resolve there.
 * The platform-side engine is checked for handing mute and enabled on to the manager.
 */
#include "audio/SimpleAudioEngine.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/AudioTestSupport.h"
#include "audio/CDAudioManager.h"
#include "audio/PlatformSimpleAudioEngine.h"
#include "audio/openal/CDSoundEngine.h"
#include "platform/FileUtils.h"
#include "support/DirectorTestEnv.h"

namespace KilnAudio {
namespace {

class SimpleAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ending the facade and resetting the manager and session state before any call makes
        // audio() build everything anew for this test.
        SimpleAudioEngine::end();
        CDAudioManager::resetSharedManagerState();
        platform::AudioSession::resetSharedInstance();
        hit = folder.tone("hit.wav", 0.5);
        music = folder.tone("music.wav", 1.0);
        kiln::FileUtils::getInstance()->setSearchPaths({folder.root + "/"});
    }
    void TearDown() override {
        SimpleAudioEngine::end();
        // Clearing the search paths keeps later tests from resolving names in this test's folder.
        kiln::FileUtils::getInstance()->setSearchPaths({});
    }
    SimpleAudioEngine* audio() { return SimpleAudioEngine::getInstance(); }
    CDSoundEngine* soundEngine() { return CDAudioManager::sharedManager()->soundEngine(); }
    // True only for AL_PLAYING, so paused, stopped and initial sources all report false.
    static bool sourcePlaying(unsigned int source) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    kiln::test::DirectorTestEnv env{false};
    kiln::test::AudioTestFolder folder;
    std::string hit;
    std::string music;
};

TEST_F(SimpleAudioEngineTest, VolumesAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float given, stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {nan, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        audio()->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), c.stored);
        audio()->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), c.stored);
    }
}

TEST_F(SimpleAudioEngineTest, EffectsPlayOnTheNextSourceOfTheDefaultGroup) {
    // Each playEffect returns the OpenAL source id it used. Successive plays take the engine's
    // sources at index 0, then 1, then 2.
    unsigned int first = audio()->playEffect("hit.wav", false, 1.0f, 0.0f, 1.0f);
    unsigned int second = audio()->playEffect("hit.wav", false, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(first, soundEngine()->sourceIdAtIndex(0));
    EXPECT_EQ(second, soundEngine()->sourceIdAtIndex(1));
    EXPECT_TRUE(sourcePlaying(first));
    // The same resolved file shares one buffer, however it is named.
    EXPECT_EQ(audio()->playEffect(hit.c_str()), soundEngine()->sourceIdAtIndex(2));
    // hit is the full path of hit.wav, so it resolves to the same file and reuses buffer 0; buffer
    // 1 is never loaded.
    EXPECT_TRUE(soundEngine()->validateBufferId(0));
    EXPECT_FALSE(soundEngine()->validateBufferId(1));

    audio()->pauseEffect(first);
    EXPECT_FALSE(sourcePlaying(first));
    audio()->resumeEffect(first);
    EXPECT_TRUE(sourcePlaying(first));
    audio()->stopEffect(first);
    EXPECT_FALSE(sourcePlaying(first));
    audio()->pauseAllEffects();
    EXPECT_FALSE(sourcePlaying(second));
    audio()->resumeAllEffects();
    EXPECT_TRUE(sourcePlaying(second));
    EXPECT_FALSE(sourcePlaying(first));  // stopped effects do not resume
    audio()->stopAllEffects();
    EXPECT_FALSE(sourcePlaying(second));
}

TEST_F(SimpleAudioEngineTest, AMissingEffectIsRefusedAndLeavesNoBuffer) {
    EXPECT_EQ(audio()->playEffect("missing.wav"), 267312043u);
    EXPECT_EQ(audio()->playEffect(nullptr), kCDPlayRefused);
    // Neither refused attempt leaves buffer 0 loaded.
    EXPECT_FALSE(soundEngine()->validateBufferId(0));
    // The id tried first is free again; the file is tried again once it exists.
    folder.tone("missing.wav", 0.1);
    // Once the file exists, the same name loads into buffer 0, the id the failed attempt freed,
    // and into no other buffer.
    EXPECT_NE(audio()->playEffect("missing.wav"), kCDPlayRefused);
    EXPECT_TRUE(soundEngine()->validateBufferId(0));
    EXPECT_FALSE(soundEngine()->validateBufferId(1));
}

TEST_F(SimpleAudioEngineTest, PreloadAndUnloadEffects) {
    audio()->preloadEffect("hit.wav");
    EXPECT_TRUE(soundEngine()->validateBufferId(0));
    audio()->unloadEffect("hit.wav");
    EXPECT_FALSE(soundEngine()->validateBufferId(0));
    audio()->preloadEffect("music.wav");  // takes the freed id
    EXPECT_TRUE(soundEngine()->validateBufferId(0));
    // music.wav was written as a 1.0 s tone, so buffer 0 now holds that file rather than the 0.5 s
    // hit.wav.
    EXPECT_FLOAT_EQ(soundEngine()->bufferDurationInSeconds(0), 1.0f);
    // A missing file is not preloaded, so buffer 1 stays empty.
    audio()->preloadEffect("missing.wav");
    EXPECT_FALSE(soundEngine()->validateBufferId(1));
}

TEST_F(SimpleAudioEngineTest, EndTearsEverythingDownAndTheNextCallRebuildsIt) {
    EXPECT_NE(audio()->playEffect("hit.wav"), kCDPlayRefused);
    // end() destroys the shared manager, and peekSharedManager shows this without creating a new
    // one.
    SimpleAudioEngine::end();
    EXPECT_EQ(CDAudioManager::peekSharedManager(), nullptr);
    // The next facade call builds a new manager and engine, so source numbering starts again at
    // index 0 and a new OpenAL context exists.
    unsigned int id = audio()->playEffect("hit.wav");
    EXPECT_EQ(id, soundEngine()->sourceIdAtIndex(0));
    EXPECT_TRUE(sourcePlaying(id));
    EXPECT_NE(soundEngine()->openALContext(), nullptr);
}

TEST_F(SimpleAudioEngineTest, MusicThroughTheFacade) {
    EXPECT_TRUE(audio()->willPlayBackgroundMusic());
    audio()->playBackgroundMusic("music.wav", true);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    audio()->pauseBackgroundMusic();
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    audio()->resumeBackgroundMusic();
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    for (bool releaseData : {true, false}) {
        SCOPED_TRACE(releaseData);
        // With or without releasing its data, stopping keeps the player. Resume does nothing for
        // stopped music, while rewind starts it again.
        audio()->stopBackgroundMusic(releaseData);
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
        audio()->resumeBackgroundMusic();  // stopped music stays stopped
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
        EXPECT_NE(CDAudioManager::sharedManager()->backgroundMusic()->audioSourcePlayer(), nullptr);
        audio()->rewindBackgroundMusic();
        EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    }
    audio()->preloadBackgroundMusic("music.wav");
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());  // the loaded file restarts
}

TEST_F(SimpleAudioEngineTest, PlatformSideForwardsMuteAndEnableOnlyOnChange) {
    platform::SimpleAudioEngine* shared = platform::SimpleAudioEngine::sharedEngine();
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // The platform engine passes a mute value on only when it differs from the one it last passed.
    // A repeated true therefore does not undo a change made directly on the manager.
    shared->setMute(true);
    EXPECT_TRUE(manager->mute());
    manager->setMute(false);
    shared->setMute(true);  // equal to what the platform side last handed on
    EXPECT_FALSE(manager->mute());
    shared->setEnabled(false);
    EXPECT_FALSE(manager->enabled());
    // While disabled, playEffect is refused; once enabled again, it plays.
    EXPECT_EQ(shared->playEffect(hit, false), kCDPlayRefused);
    shared->setEnabled(true);
    EXPECT_NE(shared->playEffect(hit, false), kCDPlayRefused);
    // soundSourceForFile gives null for a file that does not exist and a source for one that
    // loads.
    EXPECT_EQ(shared->soundSourceForFile(folder.path("missing.wav")), nullptr);
    CDSoundSource* source = shared->soundSourceForFile(hit);
    EXPECT_NE(source, nullptr);
}

} // namespace
} // namespace KilnAudio
