#pragma once

#include "core/math/Vec2.h"

namespace kiln {

class Node;
class PhysicsBody;
class PhysicsWorld;
class Scene;

// The scene graph's link to the physics area, which sits above it. Worlds and
// bodies are opaque here: what scenes and nodes ask of them goes through the
// hooks the physics area installs when it is linked in. Without hooks a scene
// makes no world (createWithPhysics answers null) and no node carries a body.
class ScenePhysicsHooks {
public:
    static ScenePhysicsHooks* get();
    // Replaces the installed hooks (null removes them); they are not owned.
    static void install(ScenePhysicsHooks* hooks);

    // --- a scene's world ---
    // A new world for `scene`, or null.
    virtual PhysicsWorld* createWorld(Scene& scene) = 0;
    virtual void destroyWorld(PhysicsWorld* world) = 0;
    virtual void addBody(PhysicsWorld* world, PhysicsBody* body) = 0;
    // The scene's update: steps the world when it steps itself.
    virtual void updateWorld(PhysicsWorld* world, float delta) = 0;

    // --- a node's body ---
    virtual Node* getNode(PhysicsBody* body) = 0;
    // The node takes the body (retained).
    virtual void attachBody(PhysicsBody* body, Node* node) = 0;
    // The body leaves its world and its node; answers the world it left.
    virtual PhysicsWorld* detachBody(PhysicsBody* body) = 0;
    // The node's reference, once it no longer holds the body.
    virtual void releaseBody(PhysicsBody* body) = 0;
    virtual void removeFromWorld(PhysicsBody* body) = 0;
    // Whether the body is moving its node now (its position or rotation).
    virtual bool isPositionResetting(PhysicsBody* body) = 0;
    virtual bool isRotationResetting(PhysicsBody* body) = 0;
    virtual void setPosition(PhysicsBody* body, const Vec2& position) = 0;
    virtual void setRotation(PhysicsBody* body, float rotation) = 0;
    virtual void setScale(PhysicsBody* body, float scaleX, float scaleY) = 0;

protected:
    ~ScenePhysicsHooks() = default;
};

} // namespace kiln
