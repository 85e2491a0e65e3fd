#pragma once

#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"

namespace kiln::test {

// A physics scene over a director without drawing; the world is stepped by
// hand through the scene's update.
class PhysicsFixture : public ::testing::Test {
public:
    explicit PhysicsFixture(bool withGL = false) : env(withGL) {
        scene = Scene::createWithPhysics();
        scene->retain();
        world = scene->getPhysicsWorld();
    }
    ~PhysicsFixture() override {
        if (scene) {
            scene->release();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A node carrying `body` at `position`, added to `parent` (the scene by default).
    Node* addBodyNode(PhysicsBody* body, const Vec2& position, Node* parent = nullptr) {
        Node* node = Node::create();
        node->setPosition(position);
        node->setPhysicsBody(body);
        (parent ? parent : scene)->addChild(node);
        return node;
    }

    void updates(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) {
            scene->update(dt);
        }
    }

    DirectorTestEnv env;
    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
};

} // namespace kiln::test
