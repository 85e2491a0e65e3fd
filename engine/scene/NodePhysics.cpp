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
    // Setting the body already held, nullptr included, does nothing.
    if (getPhysicsBody() == body) {
        return;
    }
    // A body comes from the physics area, whose hooks are then installed.
    ScenePhysicsHooks* hooks = ScenePhysicsHooks::get();
    if (!hooks) {
        return;
    }
    if (body) {
        // A body belongs to one node: its current holder first drops it through this same method
        // with nullptr.
        if (Node* previous = hooks->getNode(body)) {
            previous->setPhysicsBody(nullptr);
        }
        hooks->attachBody(body, this);
        setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    }
    // The old body leaves its world and is released; the new body, if any, joins the world the old
    // one left.
    if (PhysicsBody* old = getPhysicsBody()) {
        PhysicsWorld* world = hooks->detachBody(old);
        _extra->physicsBody = nullptr;
        hooks->releaseBody(old);
        if (world && body) {
            hooks->addBody(world, body);
        }
    }
    if (!body) {
        return;
    }
    Extra& more = extra();
    more.physicsBody = body;
    // The attach-time scale is the baseline that updatePhysicsBodyScale divides by, so the body
    // starts at scale 1 however the node is scaled.
    more.physicsScaleStartX = _scaleX;
    more.physicsScaleStartY = _scaleY;
    {
        Scene* scene = nearestPhysicsScene(this);
        if (scene) {
            hooks->addBody(scene->getPhysicsWorld(), body);
        }
        // These run even when no physics scene is found; with a null scene each pushes the node's
        // own values without any ancestor walk.
        updatePhysicsBodyScale(scene);
        updatePhysicsBodyPosition(scene);
        updatePhysicsBodyRotation(scene);
    }
}

bool Node::physicsFollowsPosition() const {
    // The body is not pushed to while the hooks report its position resetting; a bodyless node
    // follows whenever a physics scene exists, so the recursion still reaches bodies on its
    // descendants.
    return getPhysicsBody() ? !ScenePhysicsHooks::get()->isPositionResetting(getPhysicsBody())
                        : Scene::g_physicsSceneCount > 0;
}

bool Node::physicsFollowsRotation() const {
    return getPhysicsBody() ? !ScenePhysicsHooks::get()->isRotationResetting(getPhysicsBody())
                        : Scene::g_physicsSceneCount > 0;
}

void Node::updatePhysicsBodyPosition(Scene* scene) {
    if (getPhysicsBody()) {
        ScenePhysicsHooks* hooks = ScenePhysicsHooks::get();
        // Below a non-scene parent the position is taken to world space and then into the scene's
        // space; directly under the scene, or with no physics scene, the local position is used.
        if (inPhysicsScene(scene) && _parent && _parent != scene) {
            hooks->setPosition(getPhysicsBody(), scene->convertToNodeSpace(_parent->convertToWorldSpace(getPosition())));
        } else {
            hooks->setPosition(getPhysicsBody(), getPosition());
        }
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyRotation(Scene* scene) {
    if (getPhysicsBody()) {
        float rotation = getRotation();
        if (inPhysicsScene(scene)) {
            // Sums ancestor rotations up to but not including the scene: a body at 15 under a
            // parent at 30 gets 45.
            for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->getParent()) {
                rotation += ancestor->getRotation();
            }
        }
        ScenePhysicsHooks::get()->setRotation(getPhysicsBody(), rotation);
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyRotation(scene);
        // A child's scene-space position depends on this node's rotation, so positions are
        // refreshed along with rotations.
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyScale(Scene* scene) {
    if (getPhysicsBody()) {
        // Ratio to the attach-time scale, times each ancestor's scale short of the scene: attached
        // at 2, now 4, under a parent at 0.5 gives 4 / 2 * 0.5 = 1.
        float scaleX = _scaleX / _extra->physicsScaleStartX;
        float scaleY = _scaleY / _extra->physicsScaleStartY;
        if (inPhysicsScene(scene)) {
            for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->getParent()) {
                scaleX *= ancestor->getScaleX();
                scaleY *= ancestor->getScaleY();
            }
        }
        ScenePhysicsHooks::get()->setScale(getPhysicsBody(), scaleX, scaleY);
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyScale(scene);
    }
}

void Node::removeFromPhysicsWorld() {
    if (getPhysicsBody()) {
        ScenePhysicsHooks::get()->removeFromWorld(getPhysicsBody());
    }
    for (Node* child : _children) {
        child->removeFromPhysicsWorld();
    }
}

} // namespace kiln
