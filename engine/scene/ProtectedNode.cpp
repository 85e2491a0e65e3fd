#include "scene/ProtectedNode.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "scene/NodeParts.h"
#include "scene/Scene.h"
#include "scene/ScenePhysicsHooks.h"

namespace kiln {

ProtectedNode::ProtectedNode() = default;

ProtectedNode::~ProtectedNode() {
    // Like the ordinary children: they may outlive this node.
    for (Node* child : _protectedChildren) {
        child->setParent(nullptr);
    }
    _protectedChildren.clear();
}

ProtectedNode* ProtectedNode::create() {
    return createAutoreleased(new (std::nothrow) ProtectedNode(),
                              [](ProtectedNode* node) { return node->init(); });
}

// ---------------------------------------------------------------------------
// The protected list

void ProtectedNode::addProtectedChild(Node* child) {
    if (!child) {
        log("ProtectedNode::addProtectedChild: the child is null");
        return;
    }
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (!child) {
        log("ProtectedNode::addProtectedChild: the child is null");
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!canLinkBelow(child, "ProtectedNode::addProtectedChild")) {
        return;
    }

    if (_protectedChildren.empty()) {
        _protectedChildren.reserve(4);
    }
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // The nearest scene with a physics world takes the child's bodies.
    for (Node* node = this; node; node = node->getParent()) {
        Scene* scene = dynamic_cast<Scene*>(node);
        if (scene && scene->getPhysicsWorld()) {
            scene->addChildToPhysicsWorld(child);
            break;
        }
    }

    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }

    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::detachProtectedChild(Node* child, bool cleanup) {
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // The child's own body leaves its world.
    if (PhysicsBody* body = child->getPhysicsBody()) {
        ScenePhysicsHooks::get()->removeFromWorld(body);
    }
    if (cleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty() || !child) {
        return;
    }
    ssize_t index = _protectedChildren.getIndex(child);
    if (index < 0) {
        return;
    }
    // Held until erased: the exit callbacks may drop other references.
    child->retain();
    detachProtectedChild(child, cleanup);
    _protectedChildren.eraseObject(child);
    child->release();
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    // A copy keeps every child alive and the walk safe while they exit.
    Vector<Node*> children(_protectedChildren);
    for (Node* child : children) {
        detachProtectedChild(child, cleanup);
    }
    _protectedChildren.clear();
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child) {
        return;
    }
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() { nodeparts::sort(_protectedChildren, _reorderProtectedChildDirty); }

// ---------------------------------------------------------------------------
// Visiting

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Here the camera mask hides the whole subtree, not only this node's drawing.
    if (!_visible || !isVisitableByVisitingCamera()) {
        return;
    }
    sortAllChildren();
    sortAllProtectedChildren();
    nodeparts::visit(this, _children, _protectedChildren, renderer, parentTransform, parentFlags, true);
}

// ---------------------------------------------------------------------------
// Life cycle: the node first, then its protected parts.

void ProtectedNode::onEnter() {
    if (_scriptType == kScriptTypeJavascript && hasScriptEngine() &&
        ScriptEngineManager::sendNodeEventToJSExtended(this, kNodeOnEnter)) {
        return;
    }
    Node::onEnter();
    nodeparts::forEach(_protectedChildren, &Node::onEnter);
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    nodeparts::forEach(_protectedChildren, &Node::onEnterTransitionDidFinish);
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    nodeparts::forEach(_protectedChildren, &Node::onExitTransitionDidStart);
}

void ProtectedNode::onExit() {
    Node::onExit();
    nodeparts::forEach(_protectedChildren, &Node::onExit);
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    nodeparts::forEach(_protectedChildren, &Node::cleanup);
}

// ---------------------------------------------------------------------------
// Colour and opacity: the parts always follow, cascading or not.

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    nodeparts::updateDisplayedOpacity(_protectedChildren, _displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    nodeparts::updateDisplayedColor(_protectedChildren, _displayedColor);
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    nodeparts::updateDisplayedOpacity(_protectedChildren, 255);
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    nodeparts::updateDisplayedColor(_protectedChildren, Color3B::WHITE);
}

} // namespace kiln
