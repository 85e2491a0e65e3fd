/*
 * Tests the shared CDAudioManager: how modes map to session categories, synchronous and queued
 * creation, transport, volume and mute of the music channel, retried loads, completion callbacks,
 * interruptions with activation retries, and application resign behaviours. The manager and audio
 * session are process-wide, so the fixture ends and resets both before and after each test. It
 * also writes a 1 s and a 0.15 s square-wave WAV. Playback runs on openal-soft's null output in
 * real time, so timing checks use real sleeps, or waitFor, which also steps the director's main
 * loop.
 */
#include "audio/CDAudioManager.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "audio/openal/CDSoundEngine.h"
#include "audio/platform/NotificationCenter.h"
#include "audio/platform/OperationQueue.h"
#include "support/DirectorTestEnv.h"

namespace KilnAudio {
namespace {

using platform::AudioSession;

class CDAudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ending and resetting in SetUp as well as TearDown keeps one test's shared manager, state
        // or session category from leaking into the next.
        CDAudioManager::end();
        CDAudioManager::resetSharedManagerState();
        AudioSession::resetSharedInstance();
        music = folder.tone("music.wav", 1.0);
        shortMusic = folder.tone("short.wav", 0.15);
    }
    void TearDown() override {
        CDAudioManager::end();
        CDAudioManager::resetSharedManagerState();
        // Queue suspension is global, so a test that suspends new queues must not leave later
        // tests unable to create a manager asynchronously.
        platform::OperationQueue::setNewQueuesSuspended(false);
        AudioSession::resetSharedInstance();
    }
    CDAudioManager* manager() { return CDAudioManager::sharedManager(); }
    CDLongAudioSource* channel() { return manager()->backgroundMusic(); }
    // Each poll advances the main loop by 0.02 s, which lets main-loop callbacks such as the
    // completion listener fire while real time passes; the default limit is 3 s.
    bool waitFor(const std::function<bool()>& done, double seconds = 3.0) {
        return kiln::test::waitFor(done, seconds, [this] { env.step(0.02f); });
    }
    // A real-time sleep with no main-loop steps, used where only the player's position matters.
    static void sleepFor(double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    kiln::test::DirectorTestEnv env{false};
    kiln::test::AudioTestFolder folder;
    std::string music;
    std::string shortMusic;
};

// Each case sets whether other audio is playing before setMode, because the UnlessOtherAudio mode
// picks its category from that flag. Modes 7 and -1 fall outside the named ones: 7 yields Ambient
// without music and -1 yields SoloAmbient with music, while mode() still reports the raw value.
TEST_F(CDAudioManagerTest, ModesChooseTheSessionCategoryAndWhetherMusicPlays) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool willPlay;
    } cases[] = {
        {kCDModeEffectsOnly, false, AudioSession::CategoryAmbient, false},
        {kCDModeEffectsAndMusic, true, AudioSession::CategorySoloAmbient, true},
        {kCDModeEffectsAndMusicUnlessOtherAudio, false, AudioSession::CategorySoloAmbient, true},
        {kCDModeEffectsAndMusicUnlessOtherAudio, true, AudioSession::CategoryAmbient, false},
        {kCDModeMediaPlayback, true, AudioSession::CategoryPlayback, true},
        {kCDModePlayAndRecord, false, AudioSession::CategoryPlayAndRecord, true},
        {7, true, AudioSession::CategoryAmbient, false},
        {-1, false, AudioSession::CategorySoloAmbient, true},
    };
    // The cases run one after another on the same manager, so each setMode must fully replace the
    // previous category.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", other audio " << c.otherAudio);
        AudioSession::sharedInstance()->setOtherAudioPlaying(c.otherAudio);
        manager()->setMode(c.mode);
        EXPECT_EQ(manager()->mode(), c.mode);
        EXPECT_EQ(manager()->audioSessionCategory(), c.category);
        EXPECT_EQ(AudioSession::sharedInstance()->category(), c.category);
        EXPECT_EQ(manager()->willPlayBackgroundMusic(), c.willPlay);
    }
}

TEST_F(CDAudioManagerTest, CreationIsSharedAndAnnounced) {
    int announced = 0;
    // The observer is added before the first access, so the announcement made at creation is
    // counted; calling manager() a second time must not announce again.
    platform::NotificationCenter::defaultCenter()->addObserver(this, kCDN_AudioManagerInitialised,
                                                               [&] { ++announced; });
    EXPECT_EQ(CDAudioManager::peekSharedManager(), nullptr);
    CDAudioManager* first = manager();
    EXPECT_EQ(manager(), first);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialised);
    EXPECT_EQ(first->mode(), kCDModeEffectsAndMusicUnlessOtherAudio);
    EXPECT_TRUE(first->soundEngine()->functioning());
    // Channel 0 is the music channel, channel 1 is a source that is not music, and channel 2 is
    // out of range.
    EXPECT_EQ(first->audioSourceForChannel(0), first->backgroundMusic());
    EXPECT_TRUE(first->audioSourceForChannel(0)->backgroundMusic());
    EXPECT_FALSE(first->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_EQ(first->audioSourceForChannel(2), nullptr);
    // A second manager besides the shared one is refused.
    CDAudioManager second;
    EXPECT_FALSE(second.init(kCDModeEffectsOnly));
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(CDAudioManagerTest, AsynchronousCreationRunsOnceOnItsQueue) {
    // While new queues are suspended, the queued creation cannot run, so the state stays at
    // initialising and the second call is refused because the state is already set.
    platform::OperationQueue::setNewQueuesSuspended(true);
    CDAudioManager::initAsynchronously(kCDModeEffectsOnly);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialising);
    CDAudioManager::initAsynchronously(kCDModeMediaPlayback);  // ignored
    EXPECT_EQ(CDAudioManager::peekSharedManager(), nullptr);
    // The test cannot reach the queue: ending waits for it, which un-suspends it.
    platform::OperationQueue::setNewQueuesSuspended(false);
    CDAudioManager::end();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialised);
    // After end() the state stays at initialised, so this call creates nothing. manager() then
    // builds a manager with the mode from the first queued call.
    CDAudioManager::initAsynchronously(kCDModeMediaPlayback);  // state is no longer 0
    EXPECT_EQ(CDAudioManager::peekSharedManager(), nullptr);
    EXPECT_EQ(manager()->mode(), kCDModeEffectsOnly);  // the configured mode stays
}

// With other audio playing, the default mode holds music back. playBackgroundMusic still loads a
// player, mapping a loop flag of true to -1 loops and false to 0.
TEST_F(CDAudioManagerTest, MusicThatMayNotSoundIsLoadedButNeverStarted) {
    AudioSession::sharedInstance()->setOtherAudioPlaying(true);
    ASSERT_FALSE(manager()->willPlayBackgroundMusic());
    manager()->playBackgroundMusic(music, true);
    ASSERT_NE(channel()->audioSourcePlayer(), nullptr);
    platform::FileAudioPlayer* player = channel()->audioSourcePlayer();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(player->numberOfLoops(), -1);
    // Playing the same file again reloads it without starting it either.
    manager()->playBackgroundMusic(music, false);
    EXPECT_EQ(channel()->audioSourcePlayer(), player);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(player->numberOfLoops(), 0);
    manager()->resumeBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // A muted manager holds its music back the same way.
    AudioSession::sharedInstance()->setOtherAudioPlaying(false);
    manager()->setMode(kCDModeEffectsAndMusic);
    manager()->setMute(true);
    // Two plays while muted both stay silent; only a play after unmuting starts the music.
    manager()->playBackgroundMusic(music, true);
    manager()->playBackgroundMusic(music, true);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->setMute(false);
    manager()->playBackgroundMusic(music, true);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

// Pausing freezes currentTime, which is checked again after 0.1 s. Resuming continues from that
// point, allowing 0.01 s of slack.
TEST_F(CDAudioManagerTest, TransportOfTheMusicChannel) {
    manager()->playBackgroundMusic(music, false);
    platform::FileAudioPlayer* player = channel()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    sleepFor(0.2);
    manager()->pauseBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    double pausedAt = player->currentTime();
    EXPECT_GT(pausedAt, 0.05);
    sleepFor(0.1);
    EXPECT_DOUBLE_EQ(player->currentTime(), pausedAt);
    manager()->resumeBackgroundMusic();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_GE(player->currentTime(), pausedAt - 0.01);
    // Stopped music does not resume; play starts it again.
    manager()->stopBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->resumeBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    channel()->play();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    // The same file again keeps its player and starts from the beginning.
    sleepFor(0.2);
    const auto restarted = std::chrono::steady_clock::now();
    manager()->playBackgroundMusic(music, true);
    EXPECT_EQ(channel()->audioSourcePlayer(), player);
    // Played from the start, it stands no further in than the time since
    // (and a mixing period of the device); carried on, it would stand the
    // 0.2 s played before that further.
    const double position = player->currentTime();
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count();
    // Had the 0.2 s already played carried on, the position would be at least 0.2 s, well above
    // since + 0.05 for a call that returns quickly.
    EXPECT_LT(position, since + 0.05);
    EXPECT_EQ(player->numberOfLoops(), -1);
    // Rewinding music that is playing leaves it playing.
    manager()->rewindBackgroundMusic();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    // Another file replaces the player.
    manager()->playBackgroundMusic(shortMusic, false);
    EXPECT_NE(channel()->audioSourcePlayer(), nullptr);
    EXPECT_EQ(channel()->audioSourceFilePath(), shortMusic);
}

// A volume set before any player exists is kept and applied at the first load. While muted, the
// player stays at 0 and later setVolume calls are only stored, so unmuting brings back 0.6, the
// latest value rather than 0.4.
TEST_F(CDAudioManagerTest, VolumeAndMuteOfTheMusicChannel) {
    channel()->setVolume(0.4f);  // before any file: kept for the first load
    manager()->playBackgroundMusic(music, true);
    platform::FileAudioPlayer* player = channel()->audioSourcePlayer();
    EXPECT_FLOAT_EQ(player->volume(), 0.4f);
    manager()->setMute(true);
    EXPECT_TRUE(manager()->soundEngine()->mute());
    EXPECT_FLOAT_EQ(player->volume(), 0.0f);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    channel()->setVolume(0.6f);
    EXPECT_FLOAT_EQ(player->volume(), 0.0f);
    manager()->preloadBackgroundMusic(music);  // a reload keeps a muted channel silent
    EXPECT_FLOAT_EQ(player->volume(), 0.0f);
    manager()->setMute(false);
    EXPECT_FLOAT_EQ(player->volume(), 0.6f);
}

// Disabling stops the music, rewinds it to 0 and disables the engine. play() on the channel is
// ignored while disabled, and re-enabling does not restart the music; only a new play does.
TEST_F(CDAudioManagerTest, DisablingRewindsAndSilencesUntilPlayedAgain) {
    manager()->playBackgroundMusic(music, false);
    platform::FileAudioPlayer* player = channel()->audioSourcePlayer();
    sleepFor(0.15);
    manager()->setEnabled(false);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    EXPECT_FALSE(manager()->soundEngine()->enabled());
    channel()->play();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->setEnabled(true);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->playBackgroundMusic(music, false);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

// A file that does not exist yet leaves no player, yet the channel reports loaded. Playing the
// same path again retries the load once the file exists.
TEST_F(CDAudioManagerTest, AMusicFileThatFailedIsTriedAgain) {
    std::string later = folder.path("later.wav");
    manager()->playBackgroundMusic(later, false);
    EXPECT_EQ(channel()->audioSourcePlayer(), nullptr);
    EXPECT_EQ(channel()->state(), kCDLongAudioLoaded);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->pauseBackgroundMusic();  // transport without a player does nothing
    manager()->rewindBackgroundMusic();
    folder.tone("later.wav", 0.5);
    manager()->playBackgroundMusic(later, false);
    ASSERT_NE(channel()->audioSourcePlayer(), nullptr);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

// waitFor steps the main loop so that the completion can be delivered; the position is back at 0
// afterwards. The second waitFor never succeeds and just runs 0.2 s more, to show that no second
// callback arrives.
TEST_F(CDAudioManagerTest, FinishedMusicCallsTheCompletionListenerOnce) {
    int finished = 0;
    manager()->setBackgroundMusicCompletionListener(this, [&] { ++finished; });
    manager()->playBackgroundMusic(shortMusic, false);
    ASSERT_TRUE(waitFor([&] { return finished > 0; }));
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_DOUBLE_EQ(channel()->audioSourcePlayer()->currentTime(), 0.0);
    waitFor([] { return false; }, 0.2);
    EXPECT_EQ(finished, 1);
}

TEST_F(CDAudioManagerTest, LoopedMusicPlaysItsLoopsBeforeFinishing) {
    int finished = 0;
    manager()->setBackgroundMusicCompletionListener(this, [&] { ++finished; });
    manager()->preloadBackgroundMusic(shortMusic);
    // Two extra loops mean three passes of the 0.15 s file, 0.45 s in all, so finishing after 0.4
    // s shows that the loops were played.
    channel()->setNumberOfLoops(2);
    auto start = std::chrono::steady_clock::now();
    channel()->play();
    ASSERT_TRUE(waitFor([&] { return finished > 0; }));
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(elapsed, 0.4);  // three passes of 0.15 s
}

// An interruption clears the current ALC context, deactivates the session and stops the music.
// Ending it restores the same context and restarts the music.
TEST_F(CDAudioManagerTest, InterruptionTakesTheContextAndGivesItBack) {
    manager()->playBackgroundMusic(music, true);
    ALCcontext* context = manager()->soundEngine()->openALContext();
    ASSERT_EQ(alcGetCurrentContext(), context);
    AudioSession* session = AudioSession::sharedInstance();
    session->beginInterruption();
    EXPECT_TRUE(manager()->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(session->isActive());
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    session->endInterruption();
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

// With three refusals, endInterruption makes one attempt without waiting and leaves the context
// cleared. Each 0.1 s step is one frame, so retries every 0.5 s fall five frames apart; the third
// retry is the fourth attempt and succeeds.
TEST_F(CDAudioManagerTest, RefusedActivationIsRetriedFromTheMainLoopWithoutBlocking) {
    manager();
    AudioSession* session = AudioSession::sharedInstance();
    session->beginInterruption();
    session->refuseActivations(3);
    int attemptsBefore = session->activationAttempts();
    auto start = std::chrono::steady_clock::now();
    session->endInterruption();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.25);
    EXPECT_EQ(session->activationAttempts(), attemptsBefore + 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Retries come from the main loop, half a second apart.
    std::vector<int> retryFrames;
    // The loop stops after three retries or after 40 frames (4 s), whichever comes first.
    for (int frame = 1; frame <= 40 && retryFrames.size() < 3; ++frame) {
        int before = session->activationAttempts();
        env.step(0.1f);
        if (session->activationAttempts() != before) {
            retryFrames.push_back(frame);
        }
    }
    ASSERT_EQ(retryFrames.size(), 3u);
    EXPECT_EQ(retryFrames[1] - retryFrames[0], 5);
    EXPECT_EQ(retryFrames[2] - retryFrames[1], 5);
    EXPECT_LE(retryFrames[0], 6);
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(alcGetCurrentContext(), manager()->soundEngine()->openALContext());
    env.step(0.5f);
    EXPECT_EQ(session->activationAttempts(), attemptsBefore + 4);  // no retry after success
}

// Twelve 0.5 s steps cover the first attempt plus ten retries, which makes 11 attempts. After that
// no more are made, and the session stays inactive while the context is restored anyway.
TEST_F(CDAudioManagerTest, ActivationGivesUpAfterTenRetriesAndStillRestoresTheContext) {
    manager();
    AudioSession* session = AudioSession::sharedInstance();
    session->beginInterruption();
    session->refuseActivations(100);
    int attemptsBefore = session->activationAttempts();
    session->endInterruption();
    for (int i = 0; i < 12; ++i) {
        env.step(0.5f);
    }
    EXPECT_EQ(session->activationAttempts(), attemptsBefore + 11);
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(alcGetCurrentContext(), manager()->soundEngine()->openALContext());
}

TEST_F(CDAudioManagerTest, AFailedPlayWithoutContextRestoresTheSession) {
    manager();
    KilnAudio::CDSoundEngine* engine = manager()->soundEngine();
    std::vector<uint8_t> pcm = kiln::test::pcm16Bytes(kiln::test::squareWave(441, 1, 1000));
    // The buffer is loaded before the interruption, so the play fails only for want of a context
    // and not for want of data.
    ASSERT_TRUE(engine->loadBufferFromData(0, pcm.data(), 0x1101, static_cast<int>(pcm.size()), 44100));
    AudioSession::sharedInstance()->beginInterruption();
    int badContexts = 0;
    platform::NotificationCenter::defaultCenter()->addObserver(this, kCDN_BadAlContext, [&] { ++badContexts; });
    // Playing with no context fails with kCDPlayNoSource and posts kCDN_BadAlContext once. The
    // manager then leaves the interrupted state and restores the context, so the next play gets a
    // source.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kCDPlayNoSource);
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    EXPECT_EQ(badContexts, 1);
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kCDPlayNoSource);
}

// With stop-and-resume, resigning switches the session to Ambient and system-pauses the channel at
// its position, more than 0.1 s into playback after 0.2 s. Becoming active restores SoloAmbient
// and resumes from that point. With plain stop, nothing restarts, and termination stops music in
// either case.
TEST_F(CDAudioManagerTest, ResignBehavioursStopAndResume) {
    platform::NotificationCenter* center = platform::NotificationCenter::defaultCenter();
    manager()->setResignBehavior(kCDResignStopAndResume, true);
    manager()->playBackgroundMusic(music, false);
    sleepFor(0.2);
    center->postNotification("UIApplicationWillResignActiveNotification");
    EXPECT_EQ(AudioSession::sharedInstance()->category(), AudioSession::CategoryAmbient);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_TRUE(channel()->systemPaused());
    double location = channel()->systemPauseLocation();
    EXPECT_GT(location, 0.1);
    center->postNotification("UIApplicationDidBecomeActiveNotification");
    EXPECT_EQ(AudioSession::sharedInstance()->category(), AudioSession::CategorySoloAmbient);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_FALSE(channel()->systemPaused());
    EXPECT_GE(channel()->audioSourcePlayer()->currentTime(), location - 0.01);
    // Plain stop: nothing comes back.
    manager()->setResignBehavior(kCDResignStop, true);
    center->postNotification("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    center->postNotification("UIApplicationDidBecomeActiveNotification");
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    // Termination stops the music.
    manager()->playBackgroundMusic(music, false);
    center->postNotification("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

// The default resign behaviour is to do nothing, so a resign notification leaves the music
// playing.
TEST_F(CDAudioManagerTest, ApplicationEventsAreIgnoredUnlessAskedFor) {
    manager()->playBackgroundMusic(music, false);
    platform::NotificationCenter::defaultCenter()->postNotification("UIApplicationWillResignActiveNotification");
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(manager()->resignBehavior(), kCDResignDoNothing);
}

} // namespace
} // namespace KilnAudio
