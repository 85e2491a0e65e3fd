/*
 * Checks the preset emitters. Each factory is expected to give fixed settings for a 960 x 640
 * window, and all presets share one decoded 32-pixel spot texture held in the texture cache. A
 * total passed to a factory is expected to set the emission rate. The explosion is expected to
 * burst and then stop, and a seeded fire to draw an orange glow. The table holds one row per
 * preset, and the loop compares every getter with its row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Random.h"
#include "director/Director.h"
#include "particles/ParticleExamples.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

class ParticleExamplesTest : public ::testing::Test {
protected:
    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
};

// The presets' values, for a 960 x 640 window.
TEST_F(ParticleExamplesTest, PresetsAnswerTheirValues) {
    // Holds one preset's expected settings. For most presets the rate column is written as total
    // over life (for the explosion, total over duration); snow and rain have fixed rates instead.
    struct Row {
        const char* name;
        std::function<ParticleSystemQuad*()> make;
        int slots;
        float duration;
        Vec2 position, posVar;
        float life, lifeVar, angle, angleVar, startSize, startSizeVar, rate;
        bool additive;
        Vec2 gravity;
        float speed, speedVar, radial, tangential, tangentialVar;
        Color4F startColor, startColorVar, endColor, endColorVar;
    };
    const Color4F zero(0, 0, 0, 0);
    // Positions follow the window. Most presets sit at the centre (480, 320) and fire at (480,
    // 60). Smoke sits on the bottom edge, snow at y 650 and rain at y 640. Snow and rain spread
    // across the full width through an x variance of 480.
    const Row rows[] = {
        {"fire", [] { return ParticleFire::create(); }, 250, -1, {480, 60}, {40, 20}, 3, 0.25f, 90, 10, 54, 10,
         250.0f / 3, true, {0, 0}, 60, 20, 0, 0, 0, {0.76f, 0.25f, 0.12f, 1}, zero, {0, 0, 0, 1}, zero},
        {"fireworks", [] { return ParticleFireworks::create(); }, 1500, -1, {480, 320}, {0, 0}, 3.5f, 1, 90, 20, 8,
         2, 1500 / 3.5f, false, {0, -90}, 180, 50, 0, 0, 0, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.1f},
         {0.1f, 0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.1f, 0.2f}},
        {"sun", [] { return ParticleSun::create(); }, 350, -1, {480, 320}, {0, 0}, 1, 0.5f, 90, 360, 30, 10, 350,
         true, {0, 0}, 20, 5, 0, 0, 0, {0.76f, 0.25f, 0.12f, 1}, zero, {0, 0, 0, 1}, zero},
        {"galaxy", [] { return ParticleGalaxy::create(); }, 200, -1, {480, 320}, {0, 0}, 4, 1, 90, 360, 37, 10, 50,
         true, {0, 0}, 60, 10, -80, 80, 0, {0.12f, 0.25f, 0.76f, 1}, zero, {0, 0, 0, 1}, zero},
        {"flower", [] { return ParticleFlower::create(); }, 250, -1, {480, 320}, {0, 0}, 4, 1, 90, 360, 30, 10,
         62.5f, true, {0, 0}, 80, 10, -60, 15, 0, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1},
         zero},
        {"meteor", [] { return ParticleMeteor::create(); }, 150, -1, {480, 320}, {0, 0}, 2, 1, 90, 360, 60, 10, 75,
         true, {-200, 200}, 15, 5, 0, 0, 0, {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1}, zero},
        {"spiral", [] { return ParticleSpiral::create(); }, 500, -1, {480, 320}, {0, 0}, 12, 0, 90, 0, 20, 0,
         500.0f / 12, false, {0, 0}, 150, 0, -380, 45, 0, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0},
         {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}},
        {"explosion", [] { return ParticleExplosion::create(); }, 700, 0.1f, {480, 320}, {0, 0}, 5, 2, 90, 360, 15,
         10, 700 / 0.1f, false, {0, 0}, 70, 40, 0, 0, 0, {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0},
         {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}},
        {"smoke", [] { return ParticleSmoke::create(); }, 200, -1, {480, 0}, {20, 0}, 4, 1, 90, 5, 60, 10, 50,
         false, {0, 0}, 25, 10, 0, 0, 0, {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1}, zero},
        {"snow", [] { return ParticleSnow::create(); }, 700, -1, {480, 650}, {480, 0}, 45, 15, -90, 5, 10, 5, 10,
         false, {0, -1}, 5, 1, 0, 0, 1, {1, 1, 1, 1}, zero, {1, 1, 1, 0}, zero},
        {"rain", [] { return ParticleRain::create(); }, 1000, -1, {480, 640}, {480, 0}, 4.5f, 0, -90, 5, 4, 2, 20,
         false, {10, -10}, 130, 30, 0, 0, 1, {0.7f, 0.8f, 1, 1}, zero, {0.7f, 0.8f, 1, 0.5f}, zero},
    };
    // Keeps the previous preset's texture so each later preset can be compared with the same
    // pointer.
    Texture2D* shared = nullptr;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ParticleSystemQuad* p = r.make();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getTotalParticles(), r.slots);
        EXPECT_FLOAT_EQ(p->getDuration(), r.duration);
        EXPECT_EQ(p->getPosition(), r.position);
        EXPECT_EQ(p->getPosVar(), r.posVar);
        // Every preset places itself through the node position and leaves the source position at
        // zero.
        EXPECT_EQ(p->getSourcePosition(), Vec2::ZERO);
        EXPECT_FLOAT_EQ(p->getLife(), r.life);
        EXPECT_FLOAT_EQ(p->getLifeVar(), r.lifeVar);
        EXPECT_FLOAT_EQ(p->getAngle(), r.angle);
        EXPECT_FLOAT_EQ(p->getAngleVar(), r.angleVar);
        EXPECT_FLOAT_EQ(p->getStartSize(), r.startSize);
        EXPECT_FLOAT_EQ(p->getStartSizeVar(), r.startSizeVar);
        EXPECT_FLOAT_EQ(p->getEndSize(), -1);
        EXPECT_FLOAT_EQ(p->getEmissionRate(), r.rate);
        EXPECT_EQ(p->getGravity(), r.gravity);
        EXPECT_FLOAT_EQ(p->getSpeed(), r.speed);
        EXPECT_FLOAT_EQ(p->getSpeedVar(), r.speedVar);
        EXPECT_FLOAT_EQ(p->getRadialAccel(), r.radial);
        EXPECT_FLOAT_EQ(p->getTangentialAccel(), r.tangential);
        EXPECT_FLOAT_EQ(p->getTangentialAccelVar(), r.tangentialVar);
        EXPECT_EQ(p->getStartColor(), r.startColor);
        EXPECT_EQ(p->getStartColorVar(), r.startColorVar);
        EXPECT_EQ(p->getEndColor(), r.endColor);
        EXPECT_EQ(p->getEndColorVar(), r.endColorVar);
        EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_EQ(p->getPositionType(), ParticleSystem::PositionType::FREE);
        EXPECT_EQ(p->isBlendAdditive(), r.additive);
        // The premultiplied spot leaves the opacity flag on, except for the
        // sun, whose blend function was already additive at the texture step.
        EXPECT_EQ(p->isOpacityModifyRGB(), std::string(r.name) != "sun");
        ASSERT_NE(p->getTexture(), nullptr);
        EXPECT_EQ(p->getTexture()->getPixelsWide(), 32);
        if (shared) {
            EXPECT_EQ(p->getTexture(), shared) << "the spot is decoded once";
        }
        shared = p->getTexture();
    }
    // The shared spot texture is expected in the cache under this key.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/__firePngData"), shared);
}

TEST_F(ParticleExamplesTest, TotalsAndFixedRates) {
    // Fire's rate is its total over its 3 s life: 30 / 3 = 10. Snow and rain keep 10 and 20
    // whatever total is given, and a negative total makes the factory return null.
    ParticleFire* fire = ParticleFire::createWithTotalParticles(30);
    EXPECT_EQ(fire->getTotalParticles(), 30);
    EXPECT_FLOAT_EQ(fire->getEmissionRate(), 10);
    EXPECT_FLOAT_EQ(ParticleSnow::createWithTotalParticles(5)->getEmissionRate(), 10);
    EXPECT_FLOAT_EQ(ParticleRain::createWithTotalParticles(5)->getEmissionRate(), 20);
    EXPECT_EQ(ParticleSun::createWithTotalParticles(-1), nullptr);
}

TEST_F(ParticleExamplesTest, ExplosionBurstsThenStops) {
    ParticleExplosion* boom = ParticleExplosion::create();
    // Seeded so the run repeats. At 7000 per second (700 / 0.1), a 0.05 s step emits about 350
    // particles.
    random::seed(3);
    boom->update(0.05f);
    EXPECT_NEAR(boom->getParticleCount(), 350.0, 1.0) << "7000 per second";
    EXPECT_TRUE(boom->isActive());
    // The extra 0.06 s brings elapsed time to 0.11 s, past the 0.1 s duration, so the emitter
    // turns inactive. The count then stays within 700 slots and does not rise on the next update.
    boom->update(0.06f);
    EXPECT_FALSE(boom->isActive());
    const unsigned int count = boom->getParticleCount();
    EXPECT_LE(count, 700u);
    boom->update(0.1f);
    EXPECT_LE(boom->getParticleCount(), count);
}

// A seeded fire drawn for a second: an orange glow above its base, nothing
// far from it.
TEST_F(ParticleExamplesTest, FireDraws) {
    // Seeded so the drawn flames are the same on every run.
    random::seed(2024);
    Scene* scene = Scene::create();
    ParticleFire* fire = ParticleFire::create();
    scene->addChild(fire);
    director->runWithScene(scene);
    // Sixty steps of 1/60 s make one second. At 250 / 3 per second, about 83 particles are
    // emitted, and with a 3 s life more than 50 should still be alive.
    for (int i = 0; i < 60; ++i) {
        sceneEnv.env().step(1.0f / 60);
    }
    EXPECT_GT(fire->getParticleCount(), 50u);
    // Additive orange: the core saturates, the flames around it stay red
    // over green over blue.
    const std::vector<uint8_t> flames = test::readPixels(380, 40, 200, 220);
    long red = 0;
    long blue = 0;
    int orange = 0;
    for (size_t i = 0; i < flames.size(); i += 4) {
        red += flames[i];
        blue += flames[i + 2];
        // A pixel counts as orange when red is above 100, red beats green by more than 20, and
        // green beats blue.
        orange += flames[i] > 100 && flames[i] > flames[i + 1] + 20 && flames[i + 1] > flames[i + 2];
    }
    EXPECT_GT(red, blue * 2);
    EXPECT_GT(orange, 500);
    // A point far from the fire is expected to stay nearly black in red.
    const test::Pixel far = test::readPixel(100, 500);
    EXPECT_LT(far.r, 10);
}

}  // namespace
}  // namespace kiln
