/*
 * Tests the particle emitter through RecordingEmitter, whose drawing hook stores each particle it
 * is handed, so that after `step(dt)` (clear the records, then `update(dt)`) the `drawn` list
 * holds exactly that frame's visible particles. The cases cover emission counting, duration, the
 * order in which a new particle consumes random draws, gravity and radius motion, position types,
 * reset, auto-removal, record limits, and texture and blend rules. Tests that predict random
 * values call `drawsFrom` immediately before `addParticle`, so that the emitter replays the same
 * sequence the test computed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ParticleTestSupport.h"
#include "core/AutoreleasePool.h"
#include "core/Random.h"
#include "director/Director.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

using test::RecordingEmitter;

constexpr float kDegToRad = 0.017453292f;

// `count` variance draws from `seed`, after which the generator is seeded
// again so that the emitter sees the same numbers.
std::vector<float> drawsFrom(uint32_t seed, int count) {
    // Constructing the replayer seeds the shared generator, so the values below are the first
    // `count` numbers after `seed`.
    test::Draws draws(seed);
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(draws.next());
    }
    // Seeding again rewinds the generator. Without this, the emitter's next particle would
    // continue after these values and every expectation built from them would be off.
    random::seed(seed);
    return values;
}

class ParticleSystemTest : public ::testing::Test {
protected:
    // An emitter on stage (so that world positions mean something), emitting
    // `rate` per second, living `life` seconds, never stopping.
    RecordingEmitter* emitter(int total, float rate = 10, float life = 100) {
        // The emitter is autoreleased, so no test deletes it.
        RecordingEmitter* e = RecordingEmitter::create(total);
        e->setEmissionRate(rate);
        e->setLife(life);
        e->setDuration(ParticleSystem::DURATION_INFINITY);
        return e;
    }

    test::DirectorTestEnv env{false};
};

TEST_F(ParticleSystemTest, EmissionCounterKeepsItsRemainder) {
    struct Case {
        const char* name;
        int total;
        float rate;
        std::vector<float> steps;
        int count;
        float counter;
    };
    // The counter holds seconds, and a particle is emitted while it is strictly above 1/rate. At
    // rate 4, 0.75 s goes 0.75 → 0.5 → 0.25, giving 2 particles; 0.25 is not above 0.25, so it is
    // kept. Adding 0.75 gives 1.0, which emits 3 more and keeps 0.25 again. With a total of 3, 2.0
    // s emits 3 and keeps 1.25.
    const Case cases[] = {
        {"0.75 s at 4 per second: strictly greater", 100, 4, {0.75f}, 2, 0.25f},
        {"a second 0.75 s adds the kept quarter", 100, 4, {0.75f, 0.75f}, 5, 0.25f},
        {"stops at the total", 3, 4, {2.0f}, 3, 1.25f},
        {"full: the counter does not grow", 3, 4, {2.0f, 5.0f}, 3, 1.25f},
        {"rate 0 emits nothing", 10, 0, {1.0f}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEmitter* e = emitter(c.total, c.rate);
        for (float dt : c.steps) {
            e->step(dt);
        }
        EXPECT_EQ(e->getParticleCount(), static_cast<unsigned int>(c.count));
        EXPECT_FLOAT_EQ(e->getEmitCounter(), c.counter);
    }
}

TEST_F(ParticleSystemTest, FullEmitterReplacesDeadParticlesWithoutABurst) {
    // Two records, one particle per 0.1 s, life 1 s. The first step fills both records from a
    // counter of 0.25, keeping 0.05.
    RecordingEmitter* e = emitter(2, 10, 1.0f);
    e->step(0.25f);
    ASSERT_EQ(e->getParticleCount(), 2u);
    const float kept = e->getEmitCounter();
    int steps = 0;
    // The step bound ends the loop if the particles never die. The two particles were emitted in
    // the same update, so they die together.
    while (e->getParticleCount() > 0 && steps++ < 20) {
        e->step(0.1f);
        EXPECT_FLOAT_EQ(e->getEmitCounter(), kept) << "time spent full is not saved up";
    }
    ASSERT_EQ(e->getParticleCount(), 0u);
    // The kept 0.05 plus 0.1 makes 0.15, which is enough for exactly one emission.
    e->step(0.1f);
    EXPECT_EQ(e->getParticleCount(), 1u) << "one replacement per tenth of a second, no burst";
}

TEST_F(ParticleSystemTest, DurationStopsEmissionAndKeepsLivingParticles) {
    RecordingEmitter* finite = emitter(100, 10, 100);
    finite->setDuration(2);
    finite->step(1.5f);
    EXPECT_TRUE(finite->isActive());
    // Going past the duration stops emission, clamps the elapsed time to the duration and clears
    // the counter. Particles with a life of 100 s keep living.
    finite->step(0.75f);  // elapsed 2.25 > 2
    EXPECT_FALSE(finite->isActive());
    EXPECT_FLOAT_EQ(finite->getElapsed(), 2.0f);
    EXPECT_FLOAT_EQ(finite->getEmitCounter(), 0.0f);
    const unsigned int living = finite->getParticleCount();
    EXPECT_GT(living, 0u);
    finite->step(1.0f);
    EXPECT_EQ(finite->getParticleCount(), living) << "nothing new, nothing dies yet";

    RecordingEmitter* endless = emitter(100, 10, 1);
    for (int i = 0; i < 50; ++i) {
        endless->step(1.0f);
    }
    EXPECT_TRUE(endless->isActive());

    // Made with a total only: duration 0 emits once and stops.
    RecordingEmitter* plain = RecordingEmitter::create(10);
    plain->setEmissionRate(10);
    plain->setLife(10);
    // The counter reaches 0.35 and emits at 0.35, 0.25 and 0.15, then stops at 0.05. Three
    // particles are made before the zero duration ends emission.
    plain->step(0.35f);
    EXPECT_EQ(plain->getParticleCount(), 3u);
    EXPECT_FALSE(plain->isActive());
}

TEST_F(ParticleSystemTest, LifeZeroParticlesDieBeforeTheyAreDrawn) {
    RecordingEmitter* e = emitter(10, 100, 0);
    // At rate 100, 0.05 s emits particles. With life 0 they are removed in the same update, before
    // the drawing hook sees them.
    e->step(0.05f);
    EXPECT_EQ(e->getParticleCount(), 0u);
    EXPECT_TRUE(e->drawn.empty());
}

TEST_F(ParticleSystemTest, ParticleInitialisationDrawsInTheFixedOrder) {
    RecordingEmitter* e = emitter(10);
    e->setSourcePosition(Vec2(3, 4));
    e->setPosVar(Vec2(5, 6));
    e->setLife(2);
    e->setLifeVar(0.5f);
    e->setStartColor(Color4F(0.5f, 0.4f, 0.3f, 0.9f));
    e->setStartColorVar(Color4F(0.1f, 0.2f, 0.3f, 0.05f));
    e->setEndColor(Color4F(0.2f, 0.6f, 0.1f, 0.3f));
    e->setEndColorVar(Color4F(0.05f, 0.1f, 0.02f, 0.2f));
    e->setStartSize(20);
    e->setStartSizeVar(4);
    e->setEndSize(10);
    e->setEndSizeVar(2);
    e->setStartSpin(30);
    e->setStartSpinVar(10);
    e->setEndSpin(90);
    e->setEndSpinVar(20);
    e->setAngle(45);
    e->setAngleVar(15);
    e->setSpeed(100);
    e->setSpeedVar(10);
    e->setRadialAccel(7);
    e->setRadialAccelVar(1);
    e->setTangentialAccel(-3);
    e->setTangentialAccelVar(2);

    // With every setting present, one particle uses r[0] to r[18]: life, position x and y, start
    // RGBA, end RGBA, start size, end size, start spin, end spin, angle, speed, radial,
    // tangential. Forty draws cover two particles.
    const std::vector<float> r = drawsFrom(1234, 40);
    ASSERT_TRUE(e->addParticle());
    const sParticle& p = e->particle(0);
    // Colours are clamped to [0, 1] before the per-second deltas are taken, so the deltas come
    // from the clamped ends.
    auto clamp = [](float v) { return v < 0 ? 0.0f : (v < 1 ? v : 1.0f); };
    const float ttl = 2 + 0.5f * r[0];
    EXPECT_FLOAT_EQ(p.timeToLive, ttl);
    EXPECT_FLOAT_EQ(p.pos.x, 3 + 5 * r[1]);
    EXPECT_FLOAT_EQ(p.pos.y, 4 + 6 * r[2]);
    const Color4F start(clamp(0.5f + 0.1f * r[3]), clamp(0.4f + 0.2f * r[4]), clamp(0.3f + 0.3f * r[5]),
                        clamp(0.9f + 0.05f * r[6]));
    const Color4F end(clamp(0.2f + 0.05f * r[7]), clamp(0.6f + 0.1f * r[8]), clamp(0.1f + 0.02f * r[9]),
                      clamp(0.3f + 0.2f * r[10]));
    EXPECT_FLOAT_EQ(p.color.r, start.r);
    EXPECT_FLOAT_EQ(p.color.a, start.a);
    EXPECT_FLOAT_EQ(p.deltaColor.g, (end.g - start.g) / ttl);
    EXPECT_FLOAT_EQ(p.deltaColor.a, (end.a - start.a) / ttl);
    const float startSize = 20 + 4 * r[11];
    EXPECT_FLOAT_EQ(p.size, startSize);
    EXPECT_FLOAT_EQ(p.deltaSize, ((10 + 2 * r[12]) - startSize) / ttl);
    const float spinA = 30 + 10 * r[13];
    const float spinB = 90 + 20 * r[14];
    EXPECT_FLOAT_EQ(p.rotation, spinA);
    EXPECT_FLOAT_EQ(p.deltaRotation, (spinB - spinA) / ttl);
    const float theta = (45 + 15 * r[15]) * kDegToRad;
    const float speed = 100 + 10 * r[16];
    EXPECT_FLOAT_EQ(p.modeA.dir.x, std::cos(theta) * speed);
    EXPECT_FLOAT_EQ(p.modeA.dir.y, std::sin(theta) * speed);
    EXPECT_FLOAT_EQ(p.modeA.radialAccel, 7 + 1 * r[17]);
    EXPECT_FLOAT_EQ(p.modeA.tangentialAccel, -3 + 2 * r[18]);

    // End size -1 draws no number: the next particle starts one draw earlier.
    e->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    ASSERT_TRUE(e->addParticle());
    const sParticle& q = e->particle(1);
    // The second particle begins at r[19], right after the first particle's nineteen draws.
    EXPECT_FLOAT_EQ(q.timeToLive, 2 + 0.5f * r[19]);
    EXPECT_FLOAT_EQ(q.deltaSize, 0.0f);
    // Spin uses offset 12, not 13, because the skipped end-size draw shifts every later slot down
    // by one. Tangential acceleration moves from 18 to 17 in the same way.
    EXPECT_FLOAT_EQ(q.rotation, 30 + 10 * r[19 + 12]);
    EXPECT_FLOAT_EQ(q.modeA.tangentialAccel, -3 + 2 * r[19 + 17]);
}

TEST_F(ParticleSystemTest, RotationFollowsDirectionWhenAsked) {
    RecordingEmitter* e = emitter(2);
    e->setAngle(90);
    e->setSpeed(10);
    e->setStartSpin(45);
    e->setRotationIsDir(true);
    ASSERT_TRUE(e->addParticle());
    // With rotation following direction, the start spin of 45 is replaced by minus the 90-degree
    // emission angle.
    EXPECT_NEAR(e->particle(0).rotation, -90.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, RadiusModeArithmeticAndConstantRadiusStillDraws) {
    // At rate 0, step never emits, so the only particles are the ones added by hand.
    RecordingEmitter* e = emitter(2, 0);
    e->setEmitterMode(ParticleSystem::Mode::RADIUS);
    e->setLife(4);
    e->setAngle(90);
    e->setStartRadius(50);
    e->setStartRadiusVar(10);
    e->setEndRadius(10);
    e->setEndRadiusVar(5);
    e->setRotatePerSecond(180);
    e->setRotatePerSecondVar(30);
    e->setPositionType(ParticleSystem::PositionType::GROUPED);

    const std::vector<float> r = drawsFrom(77, 40);
    ASSERT_TRUE(e->addParticle());
    // The fifteen draws up to end spin and the angle draw at 15 come first. Radius mode then uses
    // 16, 17 and 18 for start radius, end radius and rotation speed.
    const float startR = 50 + 10 * r[16];
    const float endR = 10 + 5 * r[17];
    const sParticle& p = e->particle(0);
    EXPECT_FLOAT_EQ(p.modeB.radius, startR);
    EXPECT_FLOAT_EQ(p.modeB.deltaRadius, (endR - startR) / 4);
    EXPECT_FLOAT_EQ(p.modeB.angle, 90 * kDegToRad);
    const float speed = (180 + 30 * r[18]) * kDegToRad;
    EXPECT_FLOAT_EQ(p.modeB.degreesPerSecond, speed);

    e->step(0.5f);
    // One step advances the angle by degreesPerSecond × dt and the radius by deltaRadius × dt. The
    // drawn point is (-cos, -sin) × radius about the grouped origin.
    const float angle = 90 * kDegToRad + speed * 0.5f;
    const float radius = startR + (endR - startR) / 4 * 0.5f;
    ASSERT_EQ(e->drawn.size(), 1u);
    EXPECT_NEAR(e->drawn[0].position.x, -std::cos(angle) * radius, 1e-3f);
    EXPECT_NEAR(e->drawn[0].position.y, -std::sin(angle) * radius, 1e-3f);

    // End radius -1: constant radius, and the end-radius draw still happens.
    e->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    const std::vector<float> s = drawsFrom(78, 40);
    ASSERT_TRUE(e->addParticle());
    const sParticle& q = e->particle(1);
    EXPECT_FLOAT_EQ(q.modeB.deltaRadius, 0.0f);
    // A constant radius still consumes slot 17, so the rotation speed stays at slot 18.
    EXPECT_FLOAT_EQ(q.modeB.degreesPerSecond, (180 + 30 * s[18]) * kDegToRad);
}

TEST_F(ParticleSystemTest, GravityModeStepArithmetic) {
    RecordingEmitter* e = emitter(1);
    e->setPositionType(ParticleSystem::PositionType::GROUPED);
    e->setSourcePosition(Vec2(3, 4));
    e->setSpeed(10);
    e->setAngle(0);
    e->setGravity(Vec2(0, -10));
    e->setRadialAccel(2);
    e->setTangentialAccel(1);
    e->setStartColor(Color4F(1, 1, 1, 1));
    e->setEndColor(Color4F(0, 0, 0, 0));
    e->setLife(10);
    ASSERT_TRUE(e->addParticle());
    e->step(0.5f);
    // radial (0.6, 0.8) x 2, tangential (-0.8, 0.6) x 1, plus gravity.
    const Vec2 dir = Vec2(10, 0) + (Vec2(1.2f, 1.6f) + Vec2(-0.8f, 0.6f) + Vec2(0, -10)) * 0.5f;
    ASSERT_EQ(e->drawn.size(), 1u);
    EXPECT_NEAR(e->drawn[0].position.x, 3 + dir.x * 0.5f, 1e-4f);
    EXPECT_NEAR(e->drawn[0].position.y, 4 + dir.y * 0.5f, 1e-4f);
    // Start 1, end 0 and life 10 give a red delta of -0.1 per second, so 0.5 s leaves 0.95.
    EXPECT_NEAR(e->drawn[0].color.r, 0.95f, 1e-6f) << "colour moves by delta x dt, unclamped";
}

TEST_F(ParticleSystemTest, PositionTypesAnchorParticles) {
    struct Case {
        ParticleSystem::PositionType type;
        // Expected world position of the particle after the emitter moved by
        // (10, 0) in its parent, then the parent by (0, 100).
        Vec2 afterEmitterMove;
        Vec2 afterParentMove;
    };
    // The particle starts at the world point (200, 300): parent (100, 200) plus emitter (100,
    // 100). FREE stays where it was emitted, RELATIVE follows only the parent, and GROUPED follows
    // both moves.
    const Case cases[] = {
        {ParticleSystem::PositionType::FREE, {200, 300}, {200, 300}},
        {ParticleSystem::PositionType::RELATIVE, {200, 300}, {200, 400}},
        {ParticleSystem::PositionType::GROUPED, {210, 300}, {210, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Node* parent = Node::create();
        parent->setPosition(100, 200);
        RecordingEmitter* e = emitter(1, 10, 100);
        e->setPositionType(c.type);
        parent->addChild(e);
        e->setPosition(100, 100);
        ASSERT_TRUE(e->addParticle());  // at the emitter's origin, still
        auto world = [&]() {
            // A zero step redraws the particles without aging them, so `drawn` reflects the
            // current transforms.
            e->step(0.0f);
            return e->convertToWorldSpace(e->drawn.at(0).position);
        };
        EXPECT_EQ(world(), Vec2(200, 300));
        e->setPosition(110, 100);
        EXPECT_EQ(world(), c.afterEmitterMove);
        parent->setPosition(100, 300);
        EXPECT_EQ(world(), c.afterParentMove);
    }
}

TEST_F(ParticleSystemTest, ResetRemovesEveryParticleAtTheNextUpdate) {
    RecordingEmitter* e = emitter(20, 10, 100);
    // Total 20 at rate 10 over 1.05 s emits 10 particles and keeps 0.05.
    e->step(1.05f);
    ASSERT_EQ(e->getParticleCount(), 10u);
    e->resetSystem();
    EXPECT_FLOAT_EQ(e->getElapsed(), 0.0f);
    // Reset zeroes the elapsed time at once, but the particles are only removed by the next
    // update.
    e->step(0.0f);
    EXPECT_EQ(e->getParticleCount(), 0u);
    EXPECT_TRUE(e->drawn.empty());
}

TEST_F(ParticleSystemTest, AutoRemoveLeavesTheParentInTheUpdateOfTheLastDeath) {
    Node* parent = Node::create();
    parent->retain();
    RecordingEmitter* e = emitter(3, 10, 0.5f);
    e->setDuration(0.2f);
    e->setAutoRemoveOnFinish(true);
    parent->addChild(e);
    // Only the parent holds the emitter, as in a running scene.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(e->getReferenceCount(), 1u);
    // The elapsed 0.25 passes the 0.2 duration, so emission stops after the emitter has made two
    // particles.
    e->step(0.25f);
    ASSERT_FALSE(e->isActive());
    ASSERT_GT(e->getParticleCount(), 0u);
    // The update that removes the emitter returns before `postStep`, so the counter must not
    // change.
    const int postSteps = e->postSteps;
    e->step(1.0f);  // every particle dies: the emitter removes itself mid-update
    EXPECT_EQ(e->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(e->postSteps, postSteps) << "no post-step in the update that removed it";
    parent->release();
}

TEST_F(ParticleSystemTest, BaseTotalAboveAllocationNeverEmitsPastTheRecords) {
    RecordingEmitter* e = emitter(4, 100, 100);
    // The total is raised above the 4 allocated records. Emission and `addParticle` both stop at
    // the record count, and `addParticle` then returns false.
    e->setTotalParticles(1000);
    e->step(1.0f);
    EXPECT_EQ(e->getParticleCount(), 4u);
    EXPECT_FALSE(e->addParticle());
}

TEST_F(ParticleSystemTest, TotalsOutsideTheLimitsAreRefused) {
    // The capture collects log output, so the refusal message can be checked.
    test::LogCapture log;
    EXPECT_EQ(RecordingEmitter::create(-1), nullptr);
    EXPECT_EQ(RecordingEmitter::create(ParticleSystem::MAX_TOTAL_PARTICLES + 1), nullptr);
    EXPECT_TRUE(log.contains("particles is outside"));
    ASSERT_NE(RecordingEmitter::create(0), nullptr) << "zero records is a valid, empty emitter";
}

class ParticleBlendTest : public ::testing::Test {
protected:
    Texture2D* texture(bool premultiplied, const char* key) {
        // The texture is 4×4 with 4 bytes per pixel, every byte set to 200. Only the premultiplied
        // flag differs between the textures built here.
        std::vector<unsigned char> pixels(4 * 4 * 4, 200);
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8, premultiplied);
        Texture2D* t = Director::getInstance()->getTextureCache()->addImage(image, key);
        // The test drops its own reference from `new` once the cache has produced the texture.
        image->release();
        return t;
    }

    test::DirectorTestEnv env;
};

TEST_F(ParticleBlendTest, TextureAndBlendRules) {
    RecordingEmitter* e = RecordingEmitter::create(1);
    e->setTexture(texture(true, "premultiplied"));
    // A premultiplied texture selects premultiplied blending and turns on opacity-modifies-RGB.
    EXPECT_EQ(e->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(e->isOpacityModifyRGB());

    // Setting the current function again does not re-run the rule.
    e->setOpacityModifyRGB(false);
    e->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_FALSE(e->isOpacityModifyRGB());
    // Changing to a different function re-runs the rule. Additive leaves opacity-modifies-RGB off,
    // and returning to premultiplied turns it back on.
    e->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_TRUE(e->isBlendAdditive());
    EXPECT_FALSE(e->isOpacityModifyRGB());
    e->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(e->isOpacityModifyRGB());

    RecordingEmitter* straight = RecordingEmitter::create(1);
    straight->setTexture(texture(false, "straight"));
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(straight->isOpacityModifyRGB());

    struct Case {
        RecordingEmitter* emitter;
        bool additive;
        BlendFunc expected;
    };
    RecordingEmitter* bare = RecordingEmitter::create(1);
    // Turning additive off restores the texture's default function. An emitter with no texture
    // falls back to premultiplied.
    const Case cases[] = {
        {straight, true, BlendFunc::ADDITIVE},
        {straight, false, BlendFunc::ALPHA_NON_PREMULTIPLIED},
        {e, false, BlendFunc::ALPHA_PREMULTIPLIED},
        {bare, false, BlendFunc::ALPHA_PREMULTIPLIED},
    };
    for (const Case& c : cases) {
        c.emitter->setBlendAdditive(c.additive);
        EXPECT_EQ(c.emitter->getBlendFunc(), c.expected);
        EXPECT_EQ(c.emitter->isBlendAdditive(), c.additive);
    }
}

}  // namespace
}  // namespace kiln
