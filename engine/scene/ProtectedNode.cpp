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
    markDetaching(child, true);
    exitChild(child);
    // The child's own body leaves its world.
    if (PhysicsBody* body = child->getPhysicsBody()) {
        ScenePhysicsHooks::get()->removeFromWorld(body);
    }
    if (cleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    markDetaching(child, false);
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    // A child already on its way out (a handler of its exit or cleanup
    // removing it again) is left to the removal under way.
    if (_protectedChildren.empty() || !child || child->getParent() != this || isDetaching(child)) {
        return;
    }
    if (_protectedChildren.getIndex(child) < 0) {
        return;
    }
    // Held until the node has heard of it: the exit callbacks may drop other
    // references.
    child->retain();
    detachProtectedChild(child, cleanup);
    _protectedChildren.eraseObject(child);
    onProtectedChildRemoved(child);
    child->release();
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    // Each one as removeProtectedChild removes it. What the handlers or this
    // node add on the way (a widget puts a fresh part in place of its own)
    // stays.
    walkChildren(_protectedChildren, [this, cleanup](Node* child) { removeProtectedChild(child, cleanup); });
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
    Node* const parent = _parent;
    Node::onEnter();
    // Not when a handler of this node's own enter took it out again.
    if (_running && _parent == parent) {
        stepChildren(_protectedChildren, LifeStep::Enter, parent);
    }
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    stepChildren(_protectedChildren, LifeStep::EnterTransitionDidFinish);
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    stepChildren(_protectedChildren, LifeStep::ExitTransitionDidStart);
}

void ProtectedNode::onExit() {
    Node::onExit();
    stepChildren(_protectedChildren, LifeStep::Exit);
}

void ProtectedNode::cleanup() {
    if (_cleaningUp) {
        return;
    }
    Node::cleanup();
    // The parts under the same guard: a handler that removes this node
    // meanwhile cleans nothing twice.
    _cleaningUp = true;
    stepChildren(_protectedChildren, LifeStep::Cleanup);
    _cleaningUp = false;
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
