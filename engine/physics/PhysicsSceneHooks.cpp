// The physics area's side of ScenePhysicsHooks: scenes make, step and destroy
// their worlds, and nodes move their bodies, through these. They are
// installed when this file is linked in; the area's CMakeLists makes every
// program that links the area pull this file in.
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#include "scene/ScenePhysicsHooks.h"

namespace kiln {

class PhysicsSceneHooks final : public ScenePhysicsHooks {
public:
    // Trivially destroyed: scenes that outlive the program's static objects
    // still reach their worlds.
    PhysicsSceneHooks() { ScenePhysicsHooks::install(this); }

    PhysicsWorld* createWorld(Scene& scene) override { return PhysicsWorld::construct(scene); }
    void destroyWorld(PhysicsWorld* world) override { delete world; }
    void addBody(PhysicsWorld* world, PhysicsBody* body) override { world->addBody(body); }
    void updateWorld(PhysicsWorld* world, float delta) override {
        if (world->isAutoStep()) {
            world->update(delta, false);
        }
    }

    Node* getNode(PhysicsBody* body) override { return body->getNode(); }
    void attachBody(PhysicsBody* body, Node* node) override {
        body->setNode(node);
        body->retain();
    }
    PhysicsWorld* detachBody(PhysicsBody* body) override {
        PhysicsWorld* world = body->getWorld();
        body->removeFromWorld();
        body->setNode(nullptr);
        return world;
    }
    void releaseBody(PhysicsBody* body) override { body->release(); }
    void removeFromWorld(PhysicsBody* body) override { body->removeFromWorld(); }
    bool isPositionResetting(PhysicsBody* body) override { return body->isPositionResetting(); }
    bool isRotationResetting(PhysicsBody* body) override { return body->isRotationResetting(); }
    void setPosition(PhysicsBody* body, const Vec2& position) override { body->setPosition(position); }
    void setRotation(PhysicsBody* body, float rotation) override { body->setRotation(rotation); }
    void setScale(PhysicsBody* body, float scaleX, float scaleY) override { body->setScale(scaleX, scaleY); }
};

namespace {
PhysicsSceneHooks g_physicsSceneHooks;
} // namespace

} // namespace kiln

// Named by the area's link options so that linking the area links this file.
extern "C" const int kiln_physics_scene_hooks = 1;
