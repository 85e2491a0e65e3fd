/*
 * Tests the float interpolator's curves and the property modifiers that drive a sound source's
 * gain, pan or pitch, the engine's master gain, or the background music volume along those curves.
 * Each modifier is initialised with a target, a curve, a start value and an end value.
 * modify(progress) then writes the interpolated value into the target. Progress at or past 1
 * writes the end value and, when stopTargetWhenComplete is set, stops or pauses the target. The
 * fixture builds a fresh shared audio manager for each test and loads buffer 0 with a square wave
 * for the tests to play.
 */
#include "audio/CDPropertyModifier.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/AudioTestSupport.h"
#include "audio/CDAudioManager.h"
#include "audio/openal/CDSoundEngine.h"
#include "audio/openal/CDSoundSource.h"
#include "core/AutoreleasePool.h"
#include "support/DirectorTestEnv.h"

namespace KilnAudio {
namespace {

TEST(CDFloatInterpolatorTest, CurvesGiveTheirValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Expected values follow from the curves. Linear 2 to -2 at 0.75 gives 2 + (-4)(0.75) = -1.
    // The S-curve values match 3t² - 2t³, so t = 0.25 gives 0.1875 - 0.03125 = 0.15625, and 1 to 3
    // gives 1 + 2(0.15625) = 1.3125.
    struct Case {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {kCDInterpolationLinear, 0, 1, 0.25f, 0.25f},
        {kCDInterpolationLinear, 2, -2, 0.75f, -1.0f},
        {kCDInterpolationSCurve, 0, 1, 0.5f, 0.5f},
        {kCDInterpolationSCurve, 0, 1, 0.25f, 0.15625f},
        {kCDInterpolationSCurve, 1, 3, 0.25f, 1.3125f},
        {kCDInterpolationExponential, 0, 1, 0.0f, 0.0f},
        {kCDInterpolationExponential, 0, 1, 0.5f, 0.03025f},
        {kCDInterpolationExponential, 1, 0, 0.5f, 0.03125f},
        {kCDInterpolationExponential, 1, 0, 0.0f, 1.0f},
        {kCDInterpolationExponential, 0.5f, 0.5f, 0.3f, 0.5f},
        // At or past the end, and for a progress that is not a number: the end value.
        {kCDInterpolationSCurve, 0, 1, 1.0f, 1.0f},
        {kCDInterpolationExponential, 0, 0.8f, 1.5f, 0.8f},
        {kCDInterpolationLinear, 0, 0.8f, nan, 0.8f},
        // An unknown curve is linear.
        {7, 0, 1, 0.25f, 0.25f},
        {-1, 4, 2, 0.5f, 3.0f},
        {7, 0, 1, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " from " << c.start << " to " << c.end << " at "
                                        << c.t);
        // A fresh interpolator for each case, so no curve or bounds from an earlier case carry
        // over.
        CDFloatInterpolator interpolator;
        interpolator.init(c.type, c.start, c.end);
        EXPECT_NEAR(interpolator.interpolate(c.t), c.expected, 1e-6);
    }
}

class CDPropertyModifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ending first and resetting the shared state makes sharedManager() below build a new
        // manager, so no sources, buffers or gains from an earlier test carry over.
        CDAudioManager::end();
        CDAudioManager::resetSharedManagerState();
        manager = CDAudioManager::sharedManager();
        engine = manager->soundEngine();
        // The source tests rely on buffer id 0 being loaded here, through soundSourceForSound(0,
        // 0) and playSound(0, ...).
        pcm = kiln::test::pcm16Bytes(kiln::test::squareWave(44100, 1, 2000));
        ASSERT_TRUE(engine->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16, static_cast<int>(pcm.size()), 44100));
    }
    void TearDown() override {
        // Drops the pool's references to objects autoreleased during the test, such as the sources
        // from soundSourceForSound, before the manager is ended.
        kiln::PoolManager::getInstance()->getCurrentPool()->clear();
        CDAudioManager::end();
    }

    kiln::test::DirectorTestEnv env{false};
    CDAudioManager* manager = nullptr;
    CDSoundEngine* engine = nullptr;
    std::vector<uint8_t> pcm;
};

TEST_F(CDPropertyModifierTest, SourceModifiersMoveTheirPropertyAndStopAtTheEnd) {
    struct Case {
        const char* name;
        CDPropertyModifier* modifier;
        // read fetches the property that the case's modifier drives, so one loop checks all three
        // source modifiers.
        float (*read)(CDSoundSource*);
    } cases[] = {
        {"fader", new CDSoundSourceFader(), [](CDSoundSource* s) { return s->gain(); }},
        {"panner", new CDSoundSourcePanner(), [](CDSoundSource* s) { return s->pan(); }},
        {"pitch bender", new CDSoundSourcePitchBender(), [](CDSoundSource* s) { return s->pitch(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDSoundSource* source = engine->soundSourceForSound(0, 0);
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->play());
        // Linear from 0.5 to 1.5, so progress 0.5 gives 0.5 + 1.0 × 0.5 = 1.0. The test reads it
        // back both from the source and through _getTargetProperty.
        c.modifier->init(source, kCDInterpolationLinear, 0.5f, 1.5f);
        EXPECT_EQ(source->getReferenceCount(), 2u);  // the autorelease pool's and the modifier's
        c.modifier->modify(0.5f);
        EXPECT_NEAR(c.read(source), 1.0f, 1e-6);
        EXPECT_NEAR(c.modifier->_getTargetProperty(), 1.0f, 1e-6);
        EXPECT_TRUE(source->isPlaying());
        c.modifier->modify(1.0f);  // not asked to stop
        EXPECT_TRUE(source->isPlaying());
        c.modifier->setStopTargetWhenComplete(true);
        // The end value can still change after init. Progress 2.0 is past the end, so the property
        // lands on the new end, 1.25, and with the stop flag set the source stops.
        c.modifier->setEndValue(1.25f);
        c.modifier->modify(2.0f);
        EXPECT_NEAR(c.read(source), 1.25f, 1e-6);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_STREQ(c.modifier->_allowableType(), "CDSoundSource");
        // Drops the modifier and the reference it holds on its source; the pool's reference goes
        // in TearDown.
        c.modifier->release();
    }
}

TEST_F(CDPropertyModifierTest, EngineAndMusicFaders) {
    unsigned int id = engine->playSound(0, 0, 1, 0, 1, true);
    auto* engineFader = new CDSoundEngineFader();
    // The same exponential 1-to-0 curve as in the interpolator table, so progress 0.5 gives a
    // master gain of 0.03125.
    engineFader->init(engine, kCDInterpolationExponential, 1.0f, 0.0f);
    engineFader->setStopTargetWhenComplete(true);
    engineFader->modify(0.5f);
    EXPECT_NEAR(engine->masterGain(), 0.03125f, 1e-6);
    // Full progress with the stop flag drives the gain to 0 and stops the engine's sounds. The
    // test checks this on the OpenAL source id that playSound returned.
    engineFader->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    ALint state = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_NE(state, AL_PLAYING);
    engineFader->release();

    kiln::test::AudioTestFolder folder;
    manager->playBackgroundMusic(folder.tone("music.wav", 1.0), true);
    CDLongAudioSource* music = manager->backgroundMusic();
    auto* musicFader = new CDLongAudioSourceFader();
    // The S-curve from 1 to 0 at 0.25 gives 1 - 0.15625. It is applied both to the long source's
    // volume and to its player's volume.
    musicFader->init(music, kCDInterpolationSCurve, 1.0f, 0.0f);
    musicFader->modify(0.25f);
    EXPECT_NEAR(music->volume(), 1.0f - 0.15625f, 1e-6);
    EXPECT_NEAR(music->audioSourcePlayer()->volume(), 1.0f - 0.15625f, 1e-6);
    musicFader->setStopTargetWhenComplete(true);
    // On completion the music is paused rather than left playing.
    musicFader->modify(1.0f);
    EXPECT_FLOAT_EQ(music->volume(), 0.0f);
    EXPECT_TRUE(music->paused());
    EXPECT_FALSE(music->isPlaying());
    musicFader->release();
}

TEST_F(CDPropertyModifierTest, ValuesAndCurveAreKeptInStep) {
    auto* modifier = new CDSoundEngineFader();
    modifier->init(engine, kCDInterpolationSCurve, 0.0f, 1.0f);
    EXPECT_EQ(modifier->interpolationType(), kCDInterpolationSCurve);
    // Curve, start and end values set after init all replace the ones init gave. Linear 0.2 to 0.6
    // at 0.5 gives 0.4.
    modifier->setInterpolationType(kCDInterpolationLinear);
    modifier->setStartValue(0.2f);
    modifier->setEndValue(0.6f);
    EXPECT_FLOAT_EQ(modifier->startValue(), 0.2f);
    EXPECT_FLOAT_EQ(modifier->endValue(), 0.6f);
    modifier->modify(0.5f);
    EXPECT_NEAR(engine->masterGain(), 0.4f, 1e-6);
    // Re-initialising takes the new target and lets the old one go.
    CDSoundSource* source = engine->soundSourceForSound(0, 0);
    // The count is taken just before re-init, so a drop of one shows the modifier released the
    // engine.
    unsigned int count = engine->getReferenceCount();
    modifier->init(source, kCDInterpolationLinear, 0.0f, 1.0f);
    EXPECT_EQ(engine->getReferenceCount(), count - 1);
    EXPECT_EQ(modifier->interpolationType(), kCDInterpolationLinear);
    EXPECT_FALSE(modifier->stopTargetWhenComplete());
    // A target of another class than the modifier's is left alone.
    modifier->modify(0.5f);
    EXPECT_NEAR(engine->masterGain(), 0.4f, 1e-6);
    // Against the mismatched target, the property reads 0.
    EXPECT_FLOAT_EQ(modifier->_getTargetProperty(), 0.0f);
    modifier->release();
    // A bare CDPropertyModifier names NSObject as its allowable type, yet its modify leaves the
    // engine untouched and its property reads 0.
    CDPropertyModifier base;
    base.init(engine, kCDInterpolationLinear, 0.0f, 1.0f);
    base.modify(0.5f);
    EXPECT_FLOAT_EQ(base._getTargetProperty(), 0.0f);
    EXPECT_STREQ(base._allowableType(), "NSObject");
}

} // namespace
} // namespace KilnAudio
