#include <gtest/gtest.h>

#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/BatchNode.h"
#include "renderer/Renderer.h"
#include "scene/Sprite.h"
#include "editor-support/studio/support/ArmatureScene.h"

namespace kiln {
namespace {

using namespace kilnstudio;

class BatchNodeTest : public test::ArmatureSceneTest {};

TEST_F(BatchNodeTest, EveryRunOfArmaturesDrawsInAGroupOfItsOwn) {
    loadSheet("rig", test::rigFrames());
    load(test::rigArmature());
    BatchNode* batch = BatchNode::create();
    ASSERT_NE(batch, nullptr);
    scene->addChild(batch);

    // One quad alone first, to know what a quad counts.
    Sprite* sprite = Sprite::createWithSpriteFrameName("blade.png");
    sprite->setPosition(308, 108);
    batch->addChild(sprite, 0, 3);
    step();
    const ssize_t quadVertices = director->getRenderer()->getDrawnVertices();
    ASSERT_GT(quadVertices, 0);

    // armature, armature, sprite, armature: two groups in one frame.
    Armature* first = Armature::create("rig");
    Armature* second = Armature::create("rig");
    Armature* third = Armature::create("rig");
    first->setPosition(100, 100);
    second->setPosition(200, 100);
    third->setPosition(400, 100);
    sprite->retain();
    batch->removeChild(sprite, false);
    batch->addChild(first, 0, 1);
    batch->addChild(second, 0, 2);
    batch->addChild(sprite, 0, 3);
    sprite->release();
    batch->addChild(third, 0, "third");
    EXPECT_EQ(first->getBatchNode(), batch);
    EXPECT_EQ(third->getBatchNode(), batch);

    step();
    for (int left : {100, 200, 400}) {
        EXPECT_TRUE(test::pixelIs(left + 8, 108, Color4B(255, 0, 0, 255))) << left;
        EXPECT_TRUE(test::pixelIs(left + 38, 108, Color4B(0, 255, 0, 255))) << left;
    }
    EXPECT_TRUE(test::pixelIs(308, 108, Color4B(0, 0, 255, 255)));
    // Each quad is drawn once: a group command reused within the frame
    // would have its queue drawn twice.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 7 * quadVertices);
    // A second frame reuses the same group commands.
    step();
    EXPECT_TRUE(test::pixelIs(108, 108, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(test::pixelIs(408, 108, Color4B(255, 0, 0, 255)));

    second->retain();
    batch->removeChild(second, true);
    EXPECT_EQ(second->getBatchNode(), nullptr);
    second->release();
    step();
    EXPECT_TRUE(isBackground(208, 108));
    EXPECT_TRUE(test::pixelIs(108, 108, Color4B(255, 0, 0, 255)));
}

} // namespace
} // namespace kiln
