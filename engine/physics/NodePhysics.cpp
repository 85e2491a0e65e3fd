// The scene graph's physics hooks: a node's body follows the node, and a
// physics scene takes the bodies of the nodes added beneath it. They live
// with the physics area so that the scene graph needs no physics headers.
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace kiln {

namespace {

// Starts at the parent, so the node itself is never chosen; returns null for a null node or when
// no ancestor Scene has a physics world.
Scene* nearestPhysicsScene(Node* node) {
    for (Node* ancestor = node ? node->getParent() : nullptr; ancestor; ancestor = ancestor->getParent()) {
        auto* scene = dynamic_cast<Scene*>(ancestor);
        if (scene && scene->getPhysicsWorld()) {
            return scene;
        }
    }
    return nullptr;
}

bool inPhysicsScene(const Scene* scene) { return scene && scene->getPhysicsWorld(); }

} // namespace

void Node::setPhysicsBody(PhysicsBody* body) {
    if (_physicsBody == body) {
        return;
    }
    if (body) {
        // A body serves one node: taking it from another node first clears that node's body, which
        // releases its hold.
        if (Node* previous = body->getNode()) {
            previous->setPhysicsBody(nullptr);
        }
        body->setNode(this);
        body->retain();
        setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    }
    // The replaced body leaves its world; a new body joins that same world, so swapping bodies
    // keeps the node simulated.
    if (PhysicsBody* old = _physicsBody) {
        PhysicsWorld* world = old->getWorld();
        old->removeFromWorld();
        old->setNode(nullptr);
        _physicsBody = nullptr;
        old->release();
        if (world && body) {
            world->addBody(body);
        }
    }
    _physicsBody = body;
    // Body scale is measured from here: a node at scale 2 now gives body scale 1, and later at
    // scale 4 gives 2.
    _physicsScaleStartX = _scaleX;
    _physicsScaleStartY = _scaleY;
    if (body) {
        Scene* scene = nearestPhysicsScene(this);
        if (scene) {
            scene->getPhysicsWorld()->addBody(body);
        }
        updatePhysicsBodyScale(scene);
        updatePhysicsBodyPosition(scene);
        updatePhysicsBodyRotation(scene);
    }
}

bool Node::physicsFollowsPosition() const {
    // False only while the body's own update is moving the node; with no body, true whenever any
    // physics scene exists.
    return _physicsBody ? !_physicsBody->isPositionResetting() : Scene::g_physicsSceneCount > 0;
}

bool Node::physicsFollowsRotation() const {
    return _physicsBody ? !_physicsBody->isRotationResetting() : Scene::g_physicsSceneCount > 0;
}

void Node::updatePhysicsBodyPosition(Scene* scene) {
    if (_physicsBody) {
        // Bodies live in scene space: the position goes from parent space to world space and then
        // into the scene's; direct children of the scene pass it unchanged.
        if (inPhysicsScene(scene) && _parent && _parent != scene) {
            _physicsBody->setPosition(scene->convertToNodeSpace(_parent->convertToWorldSpace(getPosition())));
        } else {
            _physicsBody->setPosition(getPosition());
        }
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyRotation(Scene* scene) {
    if (_physicsBody) {
        float rotation = getRotation();
        if (inPhysicsScene(scene)) {
            for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->getParent()) {
                rotation += ancestor->getRotation();
            }
        }
        _physicsBody->setRotation(rotation);
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyRotation(scene);
        // A child's scene-space position depends on this node's rotation, so children refresh
        // position as well.
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyScale(Scene* scene) {
    if (_physicsBody) {
        // Example: start scale 2, node scale 4 and one parent at 0.5 below the scene give the body
        // scale 1.
        float scaleX = _scaleX / _physicsScaleStartX;
        float scaleY = _scaleY / _physicsScaleStartY;
        if (inPhysicsScene(scene)) {
            for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->getParent()) {
                scaleX *= ancestor->getScaleX();
                scaleY *= ancestor->getScaleY();
            }
        }
        _physicsBody->setScale(scaleX, scaleY);
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyScale(scene);
    }
}

void Node::removeFromPhysicsWorld() {
    if (_physicsBody) {
        _physicsBody->removeFromWorld();
    }
    for (Node* child : _children) {
        child->removeFromPhysicsWorld();
    }
}

} // namespace kiln
