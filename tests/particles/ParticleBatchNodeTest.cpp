/*
 * Checks how a batch node packs quad emitters into one shared texture atlas. Each child owns a
 * contiguous run of quads that starts at its atlas index. Runs follow the children's z order, and
 * reordering or removing a child moves the quad contents and renumbers the later runs. The fixture
 * makes a 4x4 white texture and a batch of capacity 10. The emitter helper adds each emitter with
 * its total as its tag. The tests also check that batched particles write only inside their run,
 * that refused calls leave the atlas unchanged, and that emitters whose batch dies draw themselves
 * again.
 */
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "particles/ParticleBatchNode.h"
#include "particles/ParticleSystemQuad.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

class ParticleBatchNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writePng(folder.file("white.png"), 4, 4, [](int, int) { return Color4B(255, 255, 255, 255); });
        texture = director->getTextureCache()->addImage(folder.file("white.png"));
        ASSERT_NE(texture, nullptr);
        batch = ParticleBatchNode::createWithTexture(texture, 10);
        ASSERT_NE(batch, nullptr);
    }

    // Adds an emitter whose tag and run length both equal total. SetUp gives the batch a capacity
    // of only 10, so the 180-quad checks below can only pass if adding an emitter grows the atlas.
    ParticleSystemQuad* emitter(int total, int z) {
        ParticleSystemQuad* e = ParticleSystemQuad::createWithTotalParticles(total);
        e->setTexture(texture);
        batch->addChild(e, z, total);
        return e;
    }

    // Reports children in the batch's sorted order. Every test emitter has a distinct total, so
    // the totals identify the emitters.
    std::vector<int> childTotals() const {
        std::vector<int> totals;
        for (Node* child : batch->getChildren()) {
            totals.push_back(static_cast<ParticleSystem*>(child)->getTotalParticles());
        }
        return totals;
    }

    std::vector<int> atlasIndices() const {
        std::vector<int> indices;
        for (Node* child : batch->getChildren()) {
            indices.push_back(static_cast<ParticleSystem*>(child)->getAtlasIndex());
        }
        return indices;
    }

    // Stamps every atlas quad of the emitter's range with its total in z.
    void stamp(ParticleSystem* e) {
        // The topLeft z value serves as a marker that later checks read back after a reorder or
        // removal. This shows that quad contents moved with their emitter, not just the index.
        V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
        for (int i = 0; i < e->getTotalParticles(); ++i) {
            quads[e->getAtlasIndex() + i].topLeft.position.z = static_cast<float>(e->getTotalParticles());
        }
    }

    float stampAt(int quad) const { return batch->getTextureAtlas()->getQuads()[quad].topLeft.position.z; }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
    Texture2D* texture = nullptr;
    ParticleBatchNode* batch = nullptr;
};

TEST_F(ParticleBatchNodeTest, AtlasRangesFollowAddReorderAndRemove) {
    // With z values 0, 0 and -1, the sorted order is c, a, b. The runs then start at 0, at 30
    // (after c's 30 quads) and at 130 (30 + 100), for 180 quads in all.
    ParticleSystemQuad* a = emitter(100, 0);
    ParticleSystemQuad* b = emitter(50, 0);
    ParticleSystemQuad* c = emitter(30, -1);
    EXPECT_EQ(childTotals(), (std::vector<int>{30, 100, 50}));
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 30, 130}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 180);
    EXPECT_EQ(a->getBatchNode(), batch);
    EXPECT_EQ(a->getQuads(), nullptr) << "a batched emitter keeps no quads of its own";

    for (ParticleSystem* e : {static_cast<ParticleSystem*>(a), static_cast<ParticleSystem*>(b),
                              static_cast<ParticleSystem*>(c)}) {
        stamp(e);
    }
    // Moving c to z 1 puts it last: a keeps 0, b starts at 100 and c at 150. The stamps then show
    // which emitter's quads each range now holds.
    batch->reorderChild(c, 1);
    EXPECT_EQ(childTotals(), (std::vector<int>{100, 50, 30}));
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 100, 150}));
    EXPECT_EQ(c->getLocalZOrder(), 1);
    EXPECT_EQ(stampAt(0), 100);
    EXPECT_EQ(stampAt(99), 100);
    EXPECT_EQ(stampAt(100), 50);
    EXPECT_EQ(stampAt(149), 50);
    EXPECT_EQ(stampAt(150), 30);
    EXPECT_EQ(stampAt(179), 30);

    // b is retained so it outlives removal with cleanup, which lets its self-rendering state be
    // checked. It is released at the end.
    b->retain();
    batch->removeChild(b, true);
    EXPECT_EQ(childTotals(), (std::vector<int>{100, 30}));
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 100}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 130);
    // Before removal the layout was a 0–99, b 100–149, c 150–179. Afterwards c occupies 100–129,
    // and quads 130–179, past the new end, are expected to be zero.
    EXPECT_EQ(stampAt(100), 30) << "the later range moved down";
    for (int i = 130; i < 180; ++i) {
        ASSERT_EQ(stampAt(i), 0) << "freed quads are zeroed: " << i;
    }
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(b->getTexture(), texture);
    EXPECT_NE(b->getQuads(), nullptr) << "self-rendering again";
    EXPECT_NE(b->getVertexBuffer(), 0u);
    b->release();

    // Clearing all children empties the atlas and detaches the emitters from the batch.
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(a->getBatchNode(), nullptr);
}

TEST_F(ParticleBatchNodeTest, BatchedParticlesWriteOnlyTheirRange) {
    // second gets z 1, so its run is quads 4 to 7, after first's 0 to 3.
    ParticleSystemQuad* first = emitter(4, 0);
    ParticleSystemQuad* second = emitter(4, 1);
    second->setPosition(50, 60);
    second->setLife(0.5f);
    second->setStartSize(2);
    second->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    second->setEmissionRate(100);
    second->setDuration(ParticleSystem::DURATION_INFINITY);
    // At 100 per second, 0.05 s would emit 5 particles, but the total caps the count at 4. With
    // start size 2 and position (50, 60), each quad's bottom-left corner is (49, 59).
    second->update(0.05f);
    ASSERT_EQ(second->getParticleCount(), 4u);
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quads[i].bottomLeft.position.x, 0) << "the first emitter's range is untouched";
        EXPECT_NEAR(quads[4 + i].bottomLeft.position.x, 49, 1e-4) << "drawn in the batch's space";
        EXPECT_NEAR(quads[4 + i].bottomLeft.position.y, 59, 1e-4);
    }
    // A zero rate plus a 1 s step past the 0.5 s life kills all four particles. Their quads are
    // expected to collapse to zero rather than keep their last place.
    second->setEmissionRate(0);
    second->update(1.0f);  // all die: their quads collapse
    EXPECT_EQ(second->getParticleCount(), 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quads[4 + i].topRight.position.x, 0);
    }
    EXPECT_EQ(first->getParticleCount(), 0u);
}

TEST_F(ParticleBatchNodeTest, RefusalsNeverWritePastTheAtlas) {
    test::LogCapture log;
    Node* plain = Node::create();
    // A plain node is refused with a log line and stays without a parent.
    batch->addChild(plain, 0, 1);
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_TRUE(log.contains("only quad particle systems"));

    ParticleSystemQuad* parented = ParticleSystemQuad::createWithTotalParticles(2);
    Node* holder = Node::create();
    holder->addChild(parented);
    // An emitter that already has a parent is refused as well and keeps that parent.
    batch->addChild(parented, 0, 2);
    EXPECT_EQ(parented->getParent(), holder);

    ParticleSystemQuad* e = emitter(3, 0);
    // Each of these calls passes an out-of-range or null argument. Afterwards the atlas must still
    // hold only e's 3 quads.
    batch->disableParticle(-1);
    batch->disableParticle(static_cast<int>(batch->getTextureAtlas()->getCapacity()));
    batch->insertChild(e, 999);
    batch->insertChild(nullptr, 0);
    batch->removeChildAtIndex(5, true);
    EXPECT_TRUE(log.contains("no child at index 5"));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3);

    // A batched emitter keeps its total; an atlas index set from outside
    // never makes it write past the atlas.
    e->setTotalParticles(500);
    EXPECT_EQ(e->getTotalParticles(), 3);
    EXPECT_TRUE(log.contains("keeps its total"));
    // At 100 per second, 0.1 s would emit 10 particles, yet the count is expected to stay at 3
    // while the atlas index points far past the atlas.
    e->setAtlasIndex(1000000);
    e->setLife(5);
    e->setEmissionRate(100);
    e->setDuration(-1);
    e->update(0.1f);
    EXPECT_EQ(e->getParticleCount(), 3u);

    // An emitter given a batch by hand (as a script can) stays inside it too.
    ParticleSystemQuad* stray = ParticleSystemQuad::createWithTotalParticles(50);
    // stray is not a child, so the batch holds no run for its 50 particles. Its batch is unset
    // again before the test ends.
    stray->setBatchNode(batch);
    stray->setLife(5);
    stray->setEmissionRate(1000);
    stray->setDuration(-1);
    stray->update(0.1f);
    stray->setBatchNode(nullptr);
}

TEST_F(ParticleBatchNodeTest, EmittersOutlivingTheBatchRenderThemselves) {
    // The retain and release leave the batch with only its autorelease reference. Clearing the
    // pool therefore destroys it, while e, retained here, survives.
    batch->retain();
    ParticleSystemQuad* e = emitter(5, 0);
    e->retain();
    batch->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(e->getBatchNode(), nullptr);
    EXPECT_NE(e->getQuads(), nullptr);
    e->setLife(1);
    e->setEmissionRate(10);
    e->setDuration(-1);
    // At 10 per second, 0.5 s emits 5 particles, which fill all 5 slots of e's own quads.
    e->update(0.5f);
    EXPECT_EQ(e->getParticleCount(), 5u);
    e->release();

    // An emitter given a batch by hand, never its child, is let go too.
    ParticleBatchNode* other = ParticleBatchNode::createWithTexture(texture, 10);
    ParticleSystemQuad* stray = ParticleSystemQuad::createWithTotalParticles(3);
    stray->retain();
    // stray refers to the batch without being its child. The pool clear below destroys other,
    // while stray, being retained, lives on.
    stray->setBatchNode(other);
    EXPECT_EQ(stray->getBatchNode(), other);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the batch dies
    EXPECT_EQ(stray->getBatchNode(), nullptr);
    stray->setLife(1);
    stray->setEmissionRate(10);
    stray->setDuration(-1);
    stray->update(1.5f);  // emits and lets particles die: nothing reaches the dead atlas
    stray->release();
}

TEST_F(ParticleBatchNodeTest, CreationAndTexture) {
    // A batch created from a file name without a capacity gets 500.
    EXPECT_EQ(ParticleBatchNode::create(folder.file("white.png"))->getTextureAtlas()->getCapacity(), 500);
    test::LogCapture log;
    // A missing file, a negative capacity and a null texture each give null.
    EXPECT_EQ(ParticleBatchNode::create(folder.file("missing.png")), nullptr);
    EXPECT_EQ(ParticleBatchNode::createWithTexture(texture, -1), nullptr);
    EXPECT_EQ(ParticleBatchNode::createWithTexture(nullptr), nullptr);

    // The first child hands the batch its blend function.
    ParticleSystemQuad* e = ParticleSystemQuad::createWithTotalParticles(1);
    e->setBlendAdditive(true);
    batch->addChild(e, 0, 0);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ADDITIVE);

    // Builds a 2x2 image from 16 raw bytes, four per pixel. After setTexture with it, the batch is
    // expected to use non-premultiplied alpha blending.
    Image* image = new Image();
    std::vector<unsigned char> pixels(16, 255);
    image->initWithRawData(pixels.data(), 16, 2, 2, 8, false);
    Texture2D* straight = director->getTextureCache()->addImage(image, "straight");
    image->release();
    ParticleBatchNode* other = ParticleBatchNode::createWithTexture(texture);
    other->setTexture(straight);
    EXPECT_EQ(other->getTexture(), straight);
    EXPECT_EQ(other->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

}  // namespace
}  // namespace kiln
