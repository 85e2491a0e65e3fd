// The scene graph's physics hooks: a node's body follows the node, and a
// physics scene takes the bodies of the nodes added beneath it. The bodies
// themselves belong to the physics area, reached through ScenePhysicsHooks.
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/ScenePhysicsHooks.h"

namespace kiln {

namespace {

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
    // A body comes from the physics area, whose hooks are then installed.
    ScenePhysicsHooks* hooks = ScenePhysicsHooks::get();
    if (!hooks) {
        return;
    }
    if (body) {
        if (Node* previous = hooks->getNode(body)) {
            previous->setPhysicsBody(nullptr);
        }
        hooks->attachBody(body, this);
        setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    }
    if (PhysicsBody* old = _physicsBody) {
        PhysicsWorld* world = hooks->detachBody(old);
        _physicsBody = nullptr;
        hooks->releaseBody(old);
        if (world && body) {
            hooks->addBody(world, body);
        }
    }
    _physicsBody = body;
    _physicsScaleStartX = _scaleX;
    _physicsScaleStartY = _scaleY;
    if (body) {
        Scene* scene = nearestPhysicsScene(this);
        if (scene) {
            hooks->addBody(scene->getPhysicsWorld(), body);
        }
        updatePhysicsBodyScale(scene);
        updatePhysicsBodyPosition(scene);
        updatePhysicsBodyRotation(scene);
    }
}

bool Node::physicsFollowsPosition() const {
    return _physicsBody ? !ScenePhysicsHooks::get()->isPositionResetting(_physicsBody)
                        : Scene::g_physicsSceneCount > 0;
}

bool Node::physicsFollowsRotation() const {
    return _physicsBody ? !ScenePhysicsHooks::get()->isRotationResetting(_physicsBody)
                        : Scene::g_physicsSceneCount > 0;
}

void Node::updatePhysicsBodyPosition(Scene* scene) {
    if (_physicsBody) {
        ScenePhysicsHooks* hooks = ScenePhysicsHooks::get();
        if (inPhysicsScene(scene) && _parent && _parent != scene) {
            hooks->setPosition(_physicsBody, scene->convertToNodeSpace(_parent->convertToWorldSpace(getPosition())));
        } else {
            hooks->setPosition(_physicsBody, getPosition());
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
        ScenePhysicsHooks::get()->setRotation(_physicsBody, rotation);
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyRotation(scene);
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyScale(Scene* scene) {
    if (_physicsBody) {
        float scaleX = _scaleX / _physicsScaleStartX;
        float scaleY = _scaleY / _physicsScaleStartY;
        if (inPhysicsScene(scene)) {
            for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->getParent()) {
                scaleX *= ancestor->getScaleX();
                scaleY *= ancestor->getScaleY();
            }
        }
        ScenePhysicsHooks::get()->setScale(_physicsBody, scaleX, scaleY);
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyScale(scene);
    }
}

void Node::removeFromPhysicsWorld() {
    if (_physicsBody) {
        ScenePhysicsHooks::get()->removeFromWorld(_physicsBody);
    }
    for (Node* child : _children) {
        child->removeFromPhysicsWorld();
    }
}

} // namespace kiln
