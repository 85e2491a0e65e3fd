/*
 * Checks quad emitters that draw themselves. It covers how a particle becomes four vertices with
 * colour, rotation and texture coordinates, and how index blocks restart so each fits 16-bit
 * indices. It also covers how changing the total reuses or regrows the arrays, and how drawing
 * splits into commands with and without vertex-array objects. PlacedEmitter exposes the particle
 * records, so a test can emit still particles and edit their position, colour or rotation before
 * an update rebuilds the quads. The draw tests run once per rendering path and compare pixels read
 * back from the window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "director/Director.h"
#include "particles/ParticleBatchNode.h"
#include "particles/ParticleSystemQuad.h"
#include "renderer/GLExtensions.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/SpriteFrame.h"
#include "support/DrawHandlerNode.h"
#include "support/ReusedStorageProbe.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

// A quad emitter whose particle records a test can place.
class PlacedEmitter : public ParticleSystemQuad {
public:
    // Nothrow allocation, autorelease on success, and delete on a failed init. The delete also
    // covers a null allocation.
    static PlacedEmitter* create(int total) {
        auto* e = new (std::nothrow) PlacedEmitter();
        if (e && e->initWithTotalParticles(total)) {
            e->autorelease();
            return e;
        }
        delete e;
        return nullptr;
    }

    // Emits `count` still particles of one colour and size, at the origin.
    void fill(int count, const Color4F& colour, float size) {
        setPositionType(PositionType::GROUPED);
        // A 1000 s life and infinite duration keep every added particle alive across the test's
        // frames. Equal start and end colour and size keep its looks fixed as it ages.
        setLife(1000);
        setStartColor(colour);
        setEndColor(colour);
        setStartSize(size);
        setEndSize(START_SIZE_EQUAL_TO_END_SIZE);
        setDuration(DURATION_INFINITY);
        for (int i = 0; i < count; ++i) {
            addParticle();
        }
    }

    // Gives direct access to the particle array. Edits show up in the quads at the next update.
    sParticle& particle(int i) { return _particles[i]; }
};

class ParticleQuadTest : public ::testing::Test {
protected:
    Texture2D* whiteTexture(int side = 8) {
        const std::string path = folder.file("white" + std::to_string(side) + ".png");
        test::writePng(path, side, side, [](int, int) { return Color4B(255, 255, 255, 255); });
        return director->getTextureCache()->addImage(path);
    }

    void TearDown() override { director->setContentScaleFactor(1); }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
};

TEST_F(ParticleQuadTest, QuadCornersColourAndRotation) {
    PlacedEmitter* e = PlacedEmitter::create(2);
    e->fill(1, Color4F(1, 0.5f, 0.25f, 0.5f), 10);
    e->particle(0).rotation = 90;
    // Size 10 makes a quad from -5 to 5. A 90 degree rotation turns it a quarter turn, so
    // bottom-left lands at (-5, 5) and top-right at (5, -5).
    e->update(0);
    const V3F_C4B_T2F_Quad& q = e->getQuads()[0];
    EXPECT_NEAR(q.bottomLeft.position.x, -5, 1e-4);
    EXPECT_NEAR(q.bottomLeft.position.y, 5, 1e-4);
    EXPECT_NEAR(q.topRight.position.x, 5, 1e-4);
    EXPECT_NEAR(q.topRight.position.y, -5, 1e-4);
    EXPECT_EQ(q.bottomLeft.position.z, 0);

    struct Case {
        bool opacityModifies;
        Color4B expected;
    };
    // (1, 0.5, 0.25, 0.5) becomes the bytes 255, 127, 63, 127 by truncating value × 255. With
    // opacity modifying RGB, each colour channel is first multiplied by alpha, giving 127, 63, 31,
    // with alpha still 127.
    for (const Case& c : {Case{false, Color4B(255, 127, 63, 127)}, Case{true, Color4B(127, 63, 31, 127)}}) {
        e->setOpacityModifyRGB(c.opacityModifies);
        e->particle(0).rotation = 0;
        e->update(0);
        const V3F_C4B_T2F_Quad& quad = e->getQuads()[0];
        for (const V3F_C4B_T2F* v : {&quad.topLeft, &quad.bottomLeft, &quad.topRight, &quad.bottomRight}) {
            EXPECT_EQ(v->color.r, c.expected.r);
            EXPECT_EQ(v->color.g, c.expected.g);
            EXPECT_EQ(v->color.b, c.expected.b);
            EXPECT_EQ(v->color.a, c.expected.a);
        }
        EXPECT_EQ(quad.bottomLeft.position, Vec3(-5, -5, 0));
        EXPECT_EQ(quad.topLeft.position, Vec3(-5, 5, 0));
    }
}

TEST_F(ParticleQuadTest, IndicesRestartEveryBlockSoNoneWraps) {
    // Slot s uses vertices 4s, 4s+1, 4s+2, 4s+3, 4s+2, 4s+1. Slot total-1 is the second slot of
    // the second block, so it matches slot 1 only if the numbering restarts at each block.
    const int total = ParticleSystemQuad::QUADS_PER_COMMAND + 2;
    ParticleSystemQuad* e = ParticleSystemQuad::createWithTotalParticles(total);
    ASSERT_NE(e, nullptr);
    const GLushort* idx = e->getIndices();
    const GLushort slot1[] = {4, 5, 6, 7, 6, 5};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(idx[6 + k], slot1[k]);
        EXPECT_EQ(idx[6 * (total - 1) + k], slot1[k]) << "the second block starts again at vertex 0";
    }
    // Slot total-3 is the last slot of the first block. Its third index, 4s+2, equals 65534, which
    // fixes QUADS_PER_COMMAND at 16384, so that block's highest vertex is 65535, the largest
    // GLushort.
    EXPECT_EQ(idx[6 * (total - 3) + 2], 65534);
}

TEST_F(ParticleQuadTest, TextureCoordinatesFromARect) {
    Texture2D* texture = whiteTexture(16);
    ParticleSystemQuad* e = ParticleSystemQuad::createWithTotalParticles(3);
    // At content scale 2, the rect (1, 2, 3, 4) in points covers pixels x 2–8 and y 4–12 of the
    // 16-pixel texture. That gives u from 2/16 to 8/16 and v from 4/16 to 12/16. Slot 2 is checked
    // to show the coordinates reached more than the first slot.
    director->setContentScaleFactor(2);
    e->setTextureWithRect(texture, Rect(1, 2, 3, 4));
    const V3F_C4B_T2F_Quad& q = e->getQuads()[2];
    EXPECT_FLOAT_EQ(q.topLeft.texCoord.u, 2.0f / 16);
    EXPECT_FLOAT_EQ(q.topLeft.texCoord.v, 4.0f / 16);
    EXPECT_FLOAT_EQ(q.topRight.texCoord.u, 8.0f / 16);
    EXPECT_FLOAT_EQ(q.bottomLeft.texCoord.v, 12.0f / 16);
    EXPECT_FLOAT_EQ(q.bottomRight.texCoord.u, 8.0f / 16);

    // A frame of the texture already set changes nothing; another texture
    // is used whole.
    SpriteFrame* same = SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2));
    e->setDisplayFrame(same);
    EXPECT_FLOAT_EQ(e->getQuads()[2].topLeft.texCoord.u, 2.0f / 16);
    director->setContentScaleFactor(1);
    Texture2D* other = whiteTexture(4);
    // At scale 1, the other 4-pixel texture is used whole, so the right and bottom coordinates are
    // 1.
    e->setDisplayFrame(SpriteFrame::createWithTexture(other, Rect(0, 0, 1, 1)));
    EXPECT_EQ(e->getTexture(), other);
    EXPECT_FLOAT_EQ(e->getQuads()[0].topRight.texCoord.u, 1.0f);
    EXPECT_FLOAT_EQ(e->getQuads()[0].bottomRight.texCoord.v, 1.0f);
}

TEST_F(ParticleQuadTest, ChangingTheTotal) {
    PlacedEmitter* e = PlacedEmitter::create(10);
    e->setTexture(whiteTexture());
    e->fill(5, Color4F::WHITE, 4);
    e->setLife(2);
    const V3F_C4B_T2F_Quad* quads = e->getQuads();

    e->setTotalParticles(6);  // below the allocation: same arrays, reset
    EXPECT_EQ(e->getQuads(), quads);
    EXPECT_EQ(e->getAllocatedParticles(), 10);
    // The rate follows the new total over the 2 s life: 6 / 2 = 3.
    EXPECT_FLOAT_EQ(e->getEmissionRate(), 3);
    e->setEmissionRate(0);
    // The reset dropped the five particles, so an update at rate 0 finds none.
    e->update(0);
    EXPECT_EQ(e->getParticleCount(), 0u);

    e->setTotalParticles(40);  // grown: every array, indices and coordinates
    EXPECT_EQ(e->getAllocatedParticles(), 40);
    EXPECT_EQ(e->getTotalParticles(), 40);
    // The fourth index of slot 39 is 4 × 39 + 3, which shows the indices were rebuilt for the new
    // slots.
    EXPECT_EQ(e->getIndices()[39 * 6 + 3], 39 * 4 + 3);
    EXPECT_FLOAT_EQ(e->getQuads()[39].topRight.texCoord.u, 1.0f);
    e->fill(40, Color4F::WHITE, 4);
    EXPECT_EQ(e->getParticleCount(), 40u);

    test::LogCapture log;
    // A negative total and one above MAX_TOTAL_PARTICLES are both refused with a log line, leaving
    // the total at 40.
    e->setTotalParticles(-3);
    e->setTotalParticles(ParticleSystem::MAX_TOTAL_PARTICLES + 1);
    EXPECT_EQ(e->getTotalParticles(), 40);
    EXPECT_TRUE(log.contains("particles is outside"));
}

TEST_F(ParticleQuadTest, DescriptionAndOwnBuffers) {
    ParticleSystemQuad* e = ParticleSystemQuad::create();
    ASSERT_NE(e, nullptr);
    e->setTag(7);
    // The default create gives 150 particles.
    EXPECT_EQ(e->getDescription(), "<ParticleSystemQuad | Tag = 7, Total Particles = 150>");
    EXPECT_NE(e->getVertexBuffer(), 0u);
    EXPECT_NE(e->getIndexBuffer(), 0u);
    // A vertex-array object exists exactly when the platform reports support for them.
    EXPECT_EQ(e->getVAO() != 0, glext::supportsVAO());
}

// Drawing, on the path with vertex-array objects and on the plain one.
class ParticleDrawTest : public ::testing::TestWithParam<bool> {
protected:
    struct PathChoice {
        // Sets the forced plain path on construction and clears it on destruction. As the first
        // member, path is built before sceneEnv and destroyed after it, so the whole test runs on
        // the chosen path.
        explicit PathChoice(bool plain) { glext::setForcePlainPath(plain); }
        ~PathChoice() { glext::setForcePlainPath(false); }
    };

    void SetUp() override {
        test::writePng(folder.file("white.png"), 8, 8, [](int, int) { return Color4B(255, 255, 255, 255); });
        white = director->getTextureCache()->addImage(folder.file("white.png"));
        scene = Scene::create();
        director->runWithScene(scene);
    }

    PathChoice path{GetParam()};
    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
    Texture2D* white = nullptr;
    Scene* scene = nullptr;
};

TEST_P(ParticleDrawTest, SelfRenderingEmitterDrawsItsQuads) {
    // Forcing the plain path makes vertex-array objects report as unsupported, so the parameter
    // picks the drawing path.
    EXPECT_EQ(glext::supportsVAO(), !GetParam());
    const int total = ParticleSystemQuad::QUADS_PER_COMMAND + 1;
    PlacedEmitter* e = PlacedEmitter::create(total);
    e->setTexture(white);
    e->setPosition(100, 100);
    scene->addChild(e);
    sceneEnv.env().step();
    EXPECT_EQ(e->getQueuedCommandCount(), 0) << "no living particles, no command";

    e->fill(total, Color4F(1, 0, 0, 1), 20);
    // The last particle is the only one in the second command.
    e->particle(total - 1).pos = Vec2(200, 100);
    e->particle(total - 1).color = Color4F(0, 0, 1, 1);
    sceneEnv.env().step();
    // QUADS_PER_COMMAND + 1 living particles need two commands, and the second holds only the last
    // quad.
    EXPECT_EQ(e->getQueuedCommandCount(), 2);
    EXPECT_TRUE(test::pixelIs(100, 100, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(test::pixelIs(300, 200, Color4B(0, 0, 255, 255)));
    // A point 25 pixels above the centre lies outside the 20-pixel quads, so it matches the
    // background sampled far away.
    EXPECT_TRUE(test::pixelNear(test::readPixel(100, 125), test::readPixel(900, 600)));
}

TEST_P(ParticleDrawTest, BatchNodeDrawsItsEmittersInOneCommand) {
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white);
    ASSERT_NE(batch, nullptr);
    scene->addChild(batch);
    const Color4F colours[] = {Color4F(0, 1, 0, 1), Color4F(1, 1, 0, 1)};
    for (int i = 0; i < 2; ++i) {
        PlacedEmitter* e = PlacedEmitter::create(3);
        e->setTexture(white);
        e->setPosition(100 + 200 * i, 300);
        batch->addChild(e);
        e->fill(3, colours[i], 16);
    }
    sceneEnv.env().step();  // the scene starts; its emitters update from the next frame
    sceneEnv.env().step();
    // Both emitters draw from the batch's one atlas, each at its own position. The point midway
    // between them matches the background.
    EXPECT_TRUE(test::pixelIs(100, 300, Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(test::pixelIs(300, 300, Color4B(255, 255, 0, 255)));
    EXPECT_TRUE(test::pixelNear(test::readPixel(200, 300), test::readPixel(900, 600)));
}

// A draw handler earlier in the frame grows the emitter: its queued quad
// command still draws the particles it was queued with, not the quads the
// growth let go (which the allocator hands out again at once).
TEST_P(ParticleDrawTest, AnEmitterGrownByAnEarlierDrawHandlerDrawsWhatItWasQueuedWith) {
    auto* handlerNode = test::DrawHandlerNode::create();
    scene->addChild(handlerNode, -1);
    const int total = 4;
    PlacedEmitter* e = PlacedEmitter::create(total);
    e->setTexture(white);
    e->setPosition(100, 100);
    scene->addChild(e, 1);
    sceneEnv.env().step();  // the scene starts; its emitter updates from the next frame
    e->fill(total, Color4F(1, 0, 0, 1), 20);
    sceneEnv.env().step();
    ASSERT_TRUE(test::pixelIs(100, 100, Color4B(255, 0, 0, 255)));

    std::unique_ptr<test::ReusedStorageProbe> probe;
    // The handler's node has z -1, so it runs before the emitter draws. It acts once, on the first
    // frame it runs while probe is unset.
    handlerNode->handler = [&] {
        if (probe) {
            return;
        }
        // Takes the quads that the emitter's first command was queued with, then grows the total
        // 64-fold.
        const V3F_C4B_T2F_Quad* queued = e->getQuadCommand(0)->getQuads();
        e->setTotalParticles(total * 64);
        // The probe watches the old storage, total + 1 quads long, using the opaque blue flood
        // given here. tookWatched reports whether that storage was handed out again.
        probe = std::make_unique<test::ReusedStorageProbe>(
            queued, sizeof(V3F_C4B_T2F_Quad) * (total + 1),
            test::ReusedStorageProbe::flood(Color4B(0, 0, 255, 255), Tex2F(0.5f, 0.5f)));
    };
    sceneEnv.env().step();
    ASSERT_TRUE(probe);
    EXPECT_FALSE(probe->tookWatched()) << "the quads of a queued command were freed before it was drawn";
    EXPECT_TRUE(test::pixelIs(100, 100, Color4B(255, 0, 0, 255))) << "the queued particles are not drawn";
    // A point far from the emitter stays within 2 of black, so no flooded quad reached the screen.
    EXPECT_TRUE(test::pixelNear(test::readPixel(700, 400), {0, 0, 0, 255}, 2)) << "freed quads drawn";
    probe.reset();
}

// Each test runs with false (vertex-array objects) and true (forced plain path), named to match.
INSTANTIATE_TEST_SUITE_P(Paths, ParticleDrawTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Plain" : "VertexArrayObjects";
                         });

}  // namespace
}  // namespace kiln
