/*
 * Runs the same pile of bodies twice from scratch and requires both runs to produce the same hash
 * of sampled positions and rotations. The run must also settle on the floor. `simulate` builds,
 * steps and tears down a whole physics scene, and `mix` folds each sampled float into the hash.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "PhysicsFixture.h"
#include "physics/PhysicsShape.h"

namespace kiln {
namespace {

class PhysicsDeterminismTest : public ::testing::Test {
public:
    test::DirectorTestEnv env{false};
};

// Folds in the float's bit pattern one byte at a time, low byte first: XOR, then multiply. Any bit
// difference between two runs changes the result, including 0 against -0.
uint64_t mix(uint64_t hash, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        hash ^= (bits >> (8 * i)) & 0xffu;
        hash *= 1099511628211ull;
    }
    return hash;
}

// A pile of boxes and balls on a floor, stepped 1,000 times at a fixed
// step; the hash covers every node's place and angle along the way.
uint64_t simulate(float* lowestY) {
    Scene* scene = Scene::createWithPhysics();
    scene->retain();
    PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(-400, 0), Vec2(400, 0));
    Node* floorNode = Node::create();
    floorNode->setPosition(480, 50);
    floorNode->setPhysicsBody(floor);
    scene->addChild(floorNode);
    std::vector<Node*> nodes;
    for (int i = 0; i < 60; ++i) {
        // Every third body is a radius-8 circle and the rest are 16x12 boxes.
        PhysicsBody* body = (i % 3 == 0) ? PhysicsBody::createCircle(8) : PhysicsBody::createBox(Size(16, 12));
        Node* node = Node::create();
        // Ten columns 17.5 apart from x = 400 and six rows 30 apart from y = 100. Tilts run 0..44
        // degrees; for example i = 7 gives 49 % 45 = 4.
        node->setPosition(400 + (i % 10) * 17.5f, 100 + (i / 10) * 30.0f);
        node->setRotation(static_cast<float>(i * 7 % 45));
        node->setPhysicsBody(body);
        scene->addChild(node);
        nodes.push_back(node);
    }
    uint64_t hash = 1469598103934665603ull;
    for (int step = 0; step < 1000; ++step) {
        scene->update(1.0f / 60);
        // Samples after steps 49, 99, … 999, which is 20 samples of 60 nodes.
        if (step % 50 == 49) {
            for (Node* node : nodes) {
                hash = mix(hash, node->getPositionX());
                hash = mix(hash, node->getPositionY());
                hash = mix(hash, node->getRotation());
            }
        }
    }
    *lowestY = 1e9f;
    for (Node* node : nodes) {
        *lowestY = std::min(*lowestY, node->getPositionY());
    }
    // Releasing and draining the pool leaves nothing behind for the second run.
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    return hash;
}

TEST_F(PhysicsDeterminismTest, TheSameSceneSteppedTheSameWayEndsTheSame) {
    float lowest1 = 0;
    float lowest2 = 0;
    const uint64_t first = simulate(&lowest1);
    const uint64_t second = simulate(&lowest2);
    EXPECT_EQ(first, second);
    // The pile came to rest on the floor rather than falling through it.
    EXPECT_GT(lowest1, 50);
    EXPECT_LT(lowest1, 70);
}

} // namespace
} // namespace kiln
