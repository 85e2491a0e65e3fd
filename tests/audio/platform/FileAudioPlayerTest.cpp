/*
 * Checks FileAudioPlayer against real files written into a temporary folder: a file it cannot open
 * gives a null player and a nonzero error, the play position advances only while playing and is
 * clamped to the duration, and play fails while no OpenAL context is current. Each test gets a new
 * CDSoundEngine in SetUp and releases it in TearDown, so every player is created after the
 * engine's init.
 */
#include "audio/platform/FileAudioPlayer.h"

#include <AL/alc.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "audio/openal/CDSoundEngine.h"
#include "support/DirectorTestEnv.h"

namespace KilnAudio::platform {
namespace {

class FileAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new CDSoundEngine();  // the OpenAL context players play in
        engine->init();
    }
    void TearDown() override { engine->release(); }

    kiln::test::DirectorTestEnv env{false};
    kiln::test::AudioTestFolder folder;
    CDSoundEngine* engine = nullptr;
};

TEST_F(FileAudioPlayerTest, FilesThatCannotBePlayedGiveAnError) {
    // A six-channel WAV is a well-formed file that the player still refuses, alongside
    // missing.wav, which is never written, and text.ogg, which holds 64 'x' bytes rather than
    // audio.
    ASSERT_TRUE(kiln::test::writeSoundFile(folder.path("surround.wav"), SF_FORMAT_WAV, 6, 44100,
                                           kiln::test::squareWave(100, 6, 100)));
    kiln::test::writeBytes(folder.path("text.ogg"), std::vector<uint8_t>(64, 'x'));
    for (const char* name : {"missing.wav", "surround.wav", "text.ogg"}) {
        // Reset for each file so that a nonzero error comes from that file's attempt.
        long error = 0;
        EXPECT_EQ(FileAudioPlayer::createWithContentsOfFile(folder.path(name), &error), nullptr) << name;
        EXPECT_NE(error, 0) << name;
    }
}

TEST_F(FileAudioPlayerTest, PositionMovesOnlyWhilePlaying) {
    // Starts at -1 so the check below shows that a successful open writes 0.
    long error = -1;
    FileAudioPlayer* player = FileAudioPlayer::createWithContentsOfFile(folder.tone("a.wav", 2.0, 22050, 2), &error);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_DOUBLE_EQ(player->duration(), 2.0);
    player->setCurrentTime(0.5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
    ASSERT_TRUE(player->play());
    // From 0.5, a 250 ms wait should put the position near 0.75; the 0.6 to 1.2 window allows for
    // timing slack.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    double playing = player->currentTime();
    EXPECT_GT(playing, 0.6);
    EXPECT_LT(playing, 1.2);
    player->pause();
    double paused = player->currentTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_DOUBLE_EQ(player->currentTime(), paused);
    player->setCurrentTime(5.0);  // clamped to the end; the next play starts over
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.0);
    ASSERT_TRUE(player->play());
    // The position sat at the end, so play restarts from 0 and the position is still under 0.2
    // right after.
    EXPECT_LT(player->currentTime(), 0.2);
    player->release();  // while playing: the refill thread ends with it
}

TEST_F(FileAudioPlayerTest, NoSoundGoesOutWithoutAContext) {
    FileAudioPlayer* player = FileAudioPlayer::createWithContentsOfFile(folder.tone("a.wav", 0.5), nullptr);
    ASSERT_NE(player, nullptr);
    // With no context current, play must fail and leave the player stopped; restoring the engine's
    // context makes the same player playable.
    alcMakeContextCurrent(nullptr);
    EXPECT_FALSE(player->play());
    EXPECT_FALSE(player->isPlaying());
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_TRUE(player->play());
    player->release();
}

} // namespace
} // namespace KilnAudio::platform
