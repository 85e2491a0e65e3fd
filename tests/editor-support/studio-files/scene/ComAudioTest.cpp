/*
 * Tests the audio component that fronts the shared SimpleAudioEngine. Each component remembers one
 * file and a loop flag for its argument-free play calls, and removing a component from its node
 * stops only the music and effects that component started. The fixture resets the engine before
 * and after each test and writes two tone WAV files into a temp folder. Effect state is read
 * straight from OpenAL through the source id that playEffect returns. musicOwner reports which
 * component last started the background music, so ownership passes to whichever component played
 * last.
 */
#include "editor-support/studio-files/scene/ComAudio.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "audio/SimpleAudioEngine.h"
#include "platform/FileUtils.h"
#include "scene/Node.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"

namespace kilnstudio {
namespace {

using KilnAudio::SimpleAudioEngine;

class ComAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ending the engine first drops anything a previous test left playing, so the shared
        // singleton starts empty.
        SimpleAudioEngine::end();
        music = folder.file("music.wav");
        hit = folder.file("hit.wav");
        kiln::test::writeToneWav(music, 2.0);
        kiln::test::writeToneWav(hit, 2.0);
    }
    void TearDown() override { SimpleAudioEngine::end(); }

    // Asks OpenAL for the source's real state instead of trusting any flag kept by the engine.
    static bool sourcePlaying(unsigned int source) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    // A node holding a fresh audio component named `name`.
    ComAudio* attach(kiln::Node* node, const std::string& name) {
        ComAudio* audio = ComAudio::create();
        audio->setName(name);
        EXPECT_TRUE(node->addComponent(audio));
        return audio;
    }

    kiln::test::DirectorTestEnv env{false};
    kiln::test::TempFolder folder;
    std::string music;
    std::string hit;
};

TEST_F(ComAudioTest, PlaysItsOwnFileWithItsLoopFlagAndStops) {
    ComAudio* audio = ComAudio::create();
    EXPECT_EQ(audio->getName(), "CCComAudio");
    // A fresh component remembers no file and does not loop.
    EXPECT_STREQ(audio->getFile(), "");
    EXPECT_FALSE(audio->isLoop());

    // Preloading records the file, so the following argument-free play calls use it.
    audio->preloadBackgroundMusic(music.c_str());
    EXPECT_EQ(audio->getFile(), music);
    audio->setLoop(true);
    audio->playBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    audio->setEffectsVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.25f);
    audio->setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);

    // Preloading an effect replaces the remembered file (music becomes hit), and playEffect() then
    // plays that file.
    audio->preloadEffect(hit.c_str());
    EXPECT_EQ(audio->getFile(), hit);
    EXPECT_FALSE(audio->isLoop());  // preloading resets the flag
    const unsigned int id = audio->playEffect();
    EXPECT_TRUE(sourcePlaying(id));
    audio->stopEffect(id);
    EXPECT_FALSE(sourcePlaying(id));
}

// Every audio component shares one engine: taking one component off its node
// stops what that component started, never what the others play.
TEST_F(ComAudioTest, RemovingAComponentStopsOnlyWhatItStarted) {
    kiln::Node* first = kiln::Node::create();
    kiln::Node* second = kiln::Node::create();
    ComAudio* musicPlayer = attach(first, "music");
    ComAudio* effectPlayer = attach(second, "effects");

    // Both sounds loop, so each one can only stop because a component's removal stopped it, not
    // because it ended.
    musicPlayer->playBackgroundMusic(music.c_str(), true);
    const unsigned int effect = effectPlayer->playEffect(hit.c_str(), true);
    ASSERT_TRUE(sourcePlaying(effect));

    // The effect player leaves: its effect stops, the music plays on.
    EXPECT_TRUE(second->removeComponent("effects"));
    EXPECT_FALSE(sourcePlaying(effect));
    EXPECT_TRUE(SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());

    // An effect of the music player survives another component's removal.
    const unsigned int own = musicPlayer->playEffect(hit.c_str(), true);
    // This component never plays anything; its removal must stop neither sound.
    ComAudio* silent = attach(second, "silent");
    (void)silent;
    EXPECT_TRUE(second->removeComponent("silent"));
    EXPECT_TRUE(sourcePlaying(own));
    EXPECT_TRUE(SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());

    // The music player leaves: its music and effect stop.
    EXPECT_EQ(ComAudio::musicOwner(), musicPlayer);
    EXPECT_TRUE(first->removeComponent("music"));
    EXPECT_FALSE(SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_FALSE(sourcePlaying(own));
    EXPECT_EQ(ComAudio::musicOwner(), nullptr);
}

TEST_F(ComAudioTest, MusicStartedByAnotherComponentPassesOwnership) {
    kiln::Node* node = kiln::Node::create();
    ComAudio* first = attach(node, "first");
    ComAudio* second = attach(node, "second");
    first->playBackgroundMusic(music.c_str());
    // The second component's play makes it the owner, so removing the first must leave the music
    // running.
    second->playBackgroundMusic(music.c_str(), true);
    // The first no longer owns the track that plays.
    EXPECT_TRUE(node->removeComponent("first"));
    EXPECT_TRUE(SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_TRUE(node->removeComponent("second"));
    EXPECT_FALSE(SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
}

} // namespace
} // namespace kilnstudio
