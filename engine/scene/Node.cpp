/*
 * Implements the node tree: linking and unlinking children, finding them by tag, name or name
 * pattern, sorting them by z order, keeping rarely used state in the lazily made Extra and Rarely
 * blocks, and passing life-cycle events down the tree. An add runs canLinkBelow, appends the child
 * to _children, sets its parent (setParent refuses a parent that does not list the node), stamps
 * an order of arrival and, if this node is running or entering, enters the child. A removal goes
 * through detachChild: mark _detaching, exit, leave the physics world, clean up, clear the parent,
 * then erase from the list. Life-cycle walks go through stepChildren over a copy of the list, so
 * script handlers may add or remove nodes along the way. The shared state is
 * s_globalOrderOfArrival, plus the _detaching, _enteringChildren and _held bits and the holders
 * lists that those checks read.
 */
#include "scene/Node.h"

#include <algorithm>
#include <new>
#include <regex>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "core/SmallBlockPool.h"
#include "core/StringUtils.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "scene/Action.h"
#include "scene/ActionManager.h"
#include "scene/ComponentContainer.h"
#include "scene/EventDispatcher.h"
#include "scene/NodeUtils.h"
#include "scene/ProtectedNode.h"
#include "scene/Scene.h"
#include "scene/SceneServices.h"

namespace kiln {

// Each add and reorder takes the current value and then increments it, so ties in local Z are
// settled by when a child was added or reordered. Example: children added at Z 0 receive 5 and 6;
// reordering the first gives it 7, and it then sorts after the second.
int Node::s_globalOrderOfArrival = 1;

// Because _rarely is mutable, this builds the block on first use even from const methods. Getters
// that must not allocate test _rarely themselves and fall back to the shared empty values.
Node::Rarely& Node::rarely() const {
    if (!_rarely) {
        _rarely = std::make_unique<Rarely>();
    }
    return *_rarely;
}

// Follows the contract of plain new and throws when the pool gives back null. The nothrow form
// below hands that null to the caller instead, which is the form create uses.
void* Node::operator new(size_t size) {
    if (void* block = SmallBlockPool::allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* Node::operator new(size_t size, const std::nothrow_t&) noexcept {
    return SmallBlockPool::allocate(size);
}

// Sized delete, so the pool receives back the same size the block was allocated with.
void Node::operator delete(void* block, size_t size) noexcept { SmallBlockPool::deallocate(block, size); }

Node::Extra& Node::extra() {
    if (!_extra) {
        _extra = std::make_unique<Extra>();
        // setName("") records an empty name only in _emptyNameSet, without allocating. When Extra
        // is made later, the empty string's hash is stored so that getChildByName("") keeps
        // matching this node through the hash comparison.
        if (_emptyNameSet) {
            _extra->hashOfName = std::hash<std::string>()(std::string());
        }
    }
    return *_extra;
}

// Shared static empty values let the const getters return references without building an Extra, a
// Rarely or a std::function.
const Node::Extra& Node::noExtra() {
    static const Extra none;
    return none;
}

const std::string& Node::noName() {
    static const std::string none;
    return none;
}

const std::function<void()>& Node::noCallback() {
    static const std::function<void()> none;
    return none;
}

const std::vector<Node*>& Node::noHolders() {
    static const std::vector<Node*> none;
    return none;
}

Node::Node()
    : _usingNormalizedPosition(false),
      _normalizedPositionDirty(false),
      _contentSizeDirty(true),
      _transformDirty(true),
      _inverseDirty(true),
      _useAdditionalTransform(false),
      _transformUpdated(true),
      _running(false),
      _visible(true),
      _ignoreAnchorPointForPosition(false),
      _reorderChildDirty(false),
      _isTransitionFinished(false),
      _cascadeColorEnabled(false),
      _cascadeOpacityEnabled(false),
      _emptyNameSet(false),
      _detaching(false),
      _cleaningUp(false),
      _exitTransitionStarted(false),
      _enteringChildren(false),
      _held(false) {
    // With no SceneServices, all three services stay null. The code that uses them tests for null
    // first, and each one retained here is released in the destructor.
    SceneServices* director = SceneServices::get();
    if (director) {
        _scheduler = director->getScheduler();
        _actionManager = director->getActionManager();
        _eventDispatcher = director->getEventDispatcher();
    }
    KILN_SAFE_RETAIN(_scheduler);
    KILN_SAFE_RETAIN(_actionManager);
    KILN_SAFE_RETAIN(_eventDispatcher);

    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // The script type is fixed at construction. Whether the engine still exists is checked again
    // at each event through hasScriptEngine.
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node() {
    // Detaches the physics body before any other state is torn down.
    setPhysicsBody(nullptr);
    if (_extra && _extra->updateScriptHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptHandler(_extra->updateScriptHandler);
        }
        _extra->updateScriptHandler = 0;
    }

    if (_extra) {
        KILN_SAFE_RELEASE_NULL(_extra->userObject);
    }
    KILN_SAFE_RELEASE_NULL(_glProgramState);

    // Children may outlive this node, so their parent pointers are cleared to keep them from
    // pointing at freed memory.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }

    // This node owns the component container: it is emptied, then deleted.
    if (_extra && _extra->componentContainer) {
        _extra->componentContainer->removeAll();
        delete _extra->componentContainer;
        _extra->componentContainer = nullptr;
    }

    // A node released without cleanup would leave the scheduler calling into
    // freed memory; its timers and per-frame entry go with it.
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    }
    KILN_SAFE_RELEASE_NULL(_actionManager);
    KILN_SAFE_RELEASE_NULL(_scheduler);

    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
    }
    KILN_SAFE_RELEASE_NULL(_eventDispatcher);
    // The children are released last, with the list itself.
}

Node* Node::create() {
    // Allocation uses the nothrow operator new above, and init runs inside createAutoreleased.
    return createAutoreleased(new (std::nothrow) Node(), [](Node* node) { return node->init(); });
}

bool Node::init() { return true; }

std::string Node::getDescription() const { return StringUtils::format("<Node | Tag = %d", _tag); }

bool Node::hasScriptEngine() const {
    return ScriptEngineManager::getInstance()->getScriptEngine() != nullptr;
}

void Node::sendScriptNodeEvent(int action) {
    // The engine may have been removed since this node was made.
    if (_scriptType == kScriptTypeLua && hasScriptEngine()) {
        ScriptEngineManager::sendNodeEventToLua(this, action);
    }
}

// ---------------------------------------------------------------------------
// Order

void Node::setLocalZOrder(int z) {
    // Setting the same Z returns early, so the node keeps its order of arrival and does not move
    // behind siblings with the same Z.
    if (_localZOrder == z) {
        return;
    }
    _localZOrder = z;
    if (_parent) {
        // reorderChild only stores the value and marks the parent dirty; the actual sort waits for
        // sortAllChildren.
        _parent->reorderChild(this, z);
    }
    if (_eventDispatcher) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// The parent is not told, so _reorderChildDirty stays unset and the sibling order does not change
// until something else marks it dirty.
void Node::_setLocalZOrder(int z) { _localZOrder = z; }

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) {
        return;
    }
    _globalZOrder = globalZOrder;
    // Global Z does not affect the parent's child order; only the event dispatcher's ordering is
    // marked dirty.
    if (_eventDispatcher) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// ---------------------------------------------------------------------------
// Children

void Node::addChild(Node* child) {
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    // This passes a reference to the child's own name. addChildHelper copies it before calling
    // setName.
    addChild(child, child->_localZOrder, child->getName());
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    addChild(child, localZOrder, child->getName());
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // The tag overload never calls setName. A child added this way without a name is therefore not
    // found by getChildByName("").
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                          bool setTag) {
    // Refuses a null child, a child that already has a parent, and any link that would put this
    // node or one of its ancestors below itself.
    if (!canLinkBelow(child, "Node::addChild")) {
        return;
    }
    if (_children.empty()) {
        childrenAlloc();
    }

    // Setting _reorderChildDirty makes the next sortAllChildren place the child by its Z and
    // arrival.
    _transformUpdated = true;
    _reorderChildDirty = true;
    // The child is appended before setParent, because setParent accepts only a parent that already
    // lists the node.
    _children.pushBack(child);
    child->_localZOrder = localZOrder;

    if (setTag) {
        child->setTag(tag);
    } else {
        // Copied first: `name` may be the child's own name.
        std::string newName = name;
        child->setName(newName);
    }
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    Scene* scene = getScene();
    // The body is synced to the node's scale, position and rotation before it joins the world.
    if (scene && scene->getPhysicsWorld()) {
        child->updatePhysicsBodyScale(scene);
        child->updatePhysicsBodyPosition(scene);
        child->updatePhysicsBodyRotation(scene);
        scene->addChildToPhysicsWorld(child);
    }

    // _running is set only after onEnter has walked the children. _enteringChildren is what lets a
    // child added during that walk enter right away.
    if (_running || _enteringChildren) {
        child->onEnter();
        // A handler of the enter may have taken the child out again.
        if (_isTransitionFinished && child->_parent == this && child->_running) {
            child->onEnterTransitionDidFinish();
        }
    }

    // Recomputing the cascade gives the new child the displayed colour and opacity of this node.
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

Node* Node::getChildByTag(int tag) const {
    // Linear scan that returns the first match in the current list order.
    for (Node* child : _children) {
        if (child && child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (_children.empty()) {
        return nullptr;
    }
    // The hash acts as a cheap filter; the string comparison then rules out hash collisions.
    size_t hash = std::hash<std::string>()(name);
    // A child without extras has the empty name, hashed only once set.
    const bool wantsEmpty = name.empty();
    for (Node* child : _children) {
        // A child without Extra matches only "" and only if setName("") was called on it. Example:
        // a child added through the name overload matches "", but one added only with a tag does
        // not.
        if (child->_extra ? child->_extra->hashOfName == hash && child->_extra->name == name
                          : wantsEmpty && child->_emptyNameSet) {
            return child;
        }
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    size_t length = name.length();
    size_t start = 0;
    size_t count = length;

    bool recursive = false;
    // A leading "//" makes the search recursive, which needs at least three characters. A trailing
    // "/.." (at least four) puts one alphanumeric level in front of the pattern. Example:
    // "//foo/.." has length 8, so start is 2 and count is 8-2-3=3, giving "foo" and then the
    // pattern "[[:alnum:]]+/foo".
    if (length >= 3 && name[0] == '/' && name[1] == '/') {
        recursive = true;
        start = 2;
        count -= 2;
    }
    bool fromParent = false;
    if (length >= 4 && name.compare(length - 3, 3, "/..") == 0) {
        fromParent = true;
        count -= 3;
    }

    std::string pattern = name.substr(start, count);
    if (fromParent) {
        pattern.insert(0, "[[:alnum:]]+/");
    }

    if (recursive) {
        doEnumerateRecursive(this, pattern, callback);
    } else {
        doEnumerate(pattern, callback);
    }
}

// Depth-first and preorder: this node's children are matched before their subtrees, and the first
// callback that returns true ends the whole search.
bool Node::doEnumerateRecursive(const Node* node, const std::string& name,
                                std::function<bool(Node*)> callback) const {
    if (node->doEnumerate(name, callback)) {
        return true;
    }
    for (Node* child : node->_children) {
        if (doEnumerateRecursive(child, name, callback)) {
            return true;
        }
    }
    return false;
}

bool Node::doEnumerate(std::string name, std::function<bool(Node*)> callback) const {
    std::string pattern = name;
    std::string rest;
    bool hasRest = false;
    // Only the first segment is compiled. Children that match it receive the rest of the path, one
    // level further down.
    size_t slash = name.find('/');
    if (slash != std::string::npos) {
        pattern = name.substr(0, slash);
        rest = name.substr(slash + 1);
        hasRest = true;
    }

    std::regex expression;
    try {
        expression = std::regex(pattern);
    } catch (const std::regex_error&) {
        // Scripts pass these names: a bad pattern matches nothing instead of throwing.
        log("Node::enumerateChildren: invalid name pattern \"%s\"", pattern.c_str());
        return false;
    }

    for (Node* child : _children) {
        // regex_match must match the whole name, not part of it. Unnamed children have the empty
        // name, so only patterns that accept "" match them.
        if (!std::regex_match(child->getName(), expression)) {
            continue;
        }
        if (!hasRest) {
            if (callback(child)) {
                return true;
            }
        } else if (child->doEnumerate(rest, callback)) {
            return true;
        }
    }
    return false;
}

ssize_t Node::getChildrenCount() const { return _children.size(); }

namespace {

// Whether `parent` lists `node` among its children or protected children. A
// child is listed before addChild sets its parent, at the end of the list:
// the search starts there.
bool listsAsChild(const Node* parent, const Node* node) {
    const auto& children = parent->getChildren();
    if (std::find(children.rbegin(), children.rend(), node) != children.rend()) {
        return true;
    }
    // The parts of a ProtectedNode count as children, so they can also set this node as their
    // parent.
    const auto* holder = dynamic_cast<const ProtectedNode*>(parent);
    if (!holder) {
        return false;
    }
    const auto& parts = holder->getProtectedChildren();
    return std::find(parts.rbegin(), parts.rend(), node) != parts.rend();
}

} // namespace

void Node::setParent(Node* parent) {
    // Scripts call this directly too, not only addChild: a parent that does
    // not hold the node could be freed under it.
    if (parent) {
        // asChild is false because addChildHelper has already checked the parentless rule before
        // appending. The loop check still runs for direct script calls.
        if (!parent->canLinkBelow(this, "Node::setParent", false)) {
            return;
        }
        if (!listsAsChild(parent, this)) {
            log("Node::setParent: the parent does not list the node as a child; refused");
            return;
        }
    }
    // Null is always accepted. Changing the parent marks the cached matrices and the visit flag
    // dirty.
    _parent = parent;
    markTransformDirty();
}

bool Node::canLinkBelow(const Node* node, const char* who, bool asChild) const {
    if (!node) {
        log("%s: the node is null", who);
        return false;
    }
    if (asChild && node->_parent) {
        log("%s: the node already has a parent; refused", who);
        return false;
    }
    // The plain parent chain, inline: on every addChild nothing above is
    // held, and it alone answers; a held node on it sends the check up
    // through the holders too.
    bool loop = false;
    bool held = false;
    // Walks up the parent chain from this node; reaching `node` means the link would close a loop.
    // Example: A is B's parent, and B->addChild(A) finds A on the walk and is refused. The slower
    // utils::wouldCloseLoop runs only when some node on the chain is held.
    for (const Node* at = this; at && !loop; at = at->_parent) {
        loop = at == node;
        held = held || at->_held;
    }
    if (loop || (held && utils::wouldCloseLoop(this, node))) {
        log("%s: a node cannot be linked below itself or one of its descendants; refused", who);
        return false;
    }
    return true;
}

bool Node::replaceHeld(Node* old, Node* node, const char* who) {
    // Storing the same node again changes nothing: no retain, no release, and no new holder entry.
    if (node == old) {
        return true;
    }
    // asChild is false because a held node may also have an ordinary parent.
    if (node && !canLinkBelow(node, who, false)) {
        return false;
    }
    if (node) {
        node->retain();
        node->rarely().holders.push_back(this);
        // Each link adds one entry to the holders list. _held mirrors whether that list is empty,
        // so the loop check only has to read one bit.
        node->_held = true;
    }
    if (old) {
        // One entry for this link: the node may be held twice by this node
        // or by others.
        std::vector<Node*>& holders = old->rarely().holders;
        auto entry = std::find(holders.begin(), holders.end(), this);
        if (entry != holders.end()) {
            holders.erase(entry);
        }
        // _held is recomputed from what remains, so a node that is still held by another link
        // stays marked as held.
        old->_held = !holders.empty();
        old->release();
    }
    return true;
}

bool Node::tookChild(const Node* child, const char* who) const {
    // True only when the add really made this node the parent. After a refused add, linkChild's
    // caller does not keep the node.
    if (child->_parent == this) {
        return true;
    }
    log("%s: the node was not taken as a child; nothing kept", who);
    return false;
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    // A node without a parent is left unchanged.
    if (_parent) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    // A child already on its way out (a handler of its exit or cleanup
    // removing it again) is left to the removal under way.
    if (_children.empty() || !child || child->_parent != this || child->_detaching) {
        return;
    }
    // getIndex returns -1 for a child whose parent is this node but which is not in _children, for
    // example a protected part; such a child is not detached here.
    ssize_t index = _children.getIndex(child);
    if (index != -1) {
        detachChild(child, index, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::stepChildren(const Vector<Node*>& list, LifeStep step, Node* parent) {
    walkChildren(list, [this, step, parent](Node* child) {
        switch (step) {
        case LifeStep::Enter:
            // Not once a handler on the way has taken this node out: its
            // removal has exited the nodes that entered.
            if (_parent == parent && !child->_running) {
                child->onEnter();
            }
            break;
        case LifeStep::EnterTransitionDidFinish:
            if (child->_running) {
                child->onEnterTransitionDidFinish();
            }
            break;
        case LifeStep::ExitTransitionDidStart:
            if (child->_running && !child->_exitTransitionStarted) {
                child->onExitTransitionDidStart();
            }
            break;
        case LifeStep::Exit:
            // Once a handler has brought this node back to running, the children that remain are
            // not exited.
            if (!_running && child->_running) {
                child->onExit();
            }
            break;
        case LifeStep::Cleanup:
            child->cleanup();
            break;
        }
    });
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // A child's exit may change the list: the walk takes the children as they
    // stand, and one a handler removed on the way has had its removal.
    walkChildren([this, cleanup](Node* child) {
        // These are the steps of detachChild, without the erase. The whole list is cleared once at
        // the end.
        child->_detaching = true;
        exitChild(child);
        child->removeFromPhysicsWorld();
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
        child->_detaching = false;
    });
    // Those a handler added meanwhile go the same way.
    if (!_children.empty() && _children.back()->_parent == this) {
        removeAllChildrenWithCleanup(cleanup);
        return;
    }
    _children.clear();
}

void Node::exitChild(Node* child) {
    // Also a running child of a node that is not: one taken out by a handler
    // while this node's own enter or exit walks the children.
    if (_running || child->_running) {
        // The exit-start event is sent only if it has not come yet, so each event reaches the
        // child once.
        if (!child->_exitTransitionStarted) {
            child->onExitTransitionDidStart();
        }
        child->onExit();
    }
}

void Node::detachChild(Node* child, ssize_t childIndex, bool doCleanup) {
    // The child stays in the list until the end, while its exit and cleanup handlers run.
    child->_detaching = true;
    exitChild(child);
    child->removeFromPhysicsWorld();
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    child->_detaching = false;
    // The exit callbacks may have moved the child in the list.
    if (childIndex >= _children.size() || _children.at(childIndex) != child) {
        childIndex = _children.getIndex(child);
    }
    if (childIndex != -1) {
        _children.erase(childIndex);
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    // The child is not checked for being one of this node's children. Only its Z, its arrival and
    // the dirty flag change.
    if (!child) {
        return;
    }
    _reorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_localZOrder = localZOrder;
}

bool Node::nodeComparisonLess(Node* n1, Node* n2) {
    // Ties in Z fall back to order of arrival. Arrival values do not repeat, since each one is
    // handed out once, so the unstable std::sort still gives one fixed order.
    return n1->getLocalZOrder() < n2->getLocalZOrder() ||
           (n1->getLocalZOrder() == n2->getLocalZOrder() &&
            n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

void Node::sortAllChildren() {
    // Sorting happens only after an add or a reorder has marked the list dirty.
    if (_reorderChildDirty) {
        std::sort(_children.begin(), _children.end(), nodeComparisonLess);
        _reorderChildDirty = false;
    }
}

// ---------------------------------------------------------------------------
// Identity

void Node::setName(const std::string& name) {
    // Every addChild names the child, mostly with the empty name: no extras for that.
    if (name.empty() && !_extra) {
        _emptyNameSet = true;
        return;
    }
    // A name that is not empty, or any name once Extra exists, stores both the string and its hash
    // for getChildByName.
    Extra& more = extra();
    more.name = name;
    more.hashOfName = std::hash<std::string>()(name);
}

void Node::setUserData(void* userData) {
    // Null user data on a node without Extra allocates nothing.
    if (userData || _extra) {
        extra().userData = userData;
    }
}

void Node::setUserObject(Ref* userObject) {
    if (!userObject && !_extra) {
        return;
    }
    Extra& more = extra();
    // The new object is retained before the old one is released, so setting the same object again
    // never frees it.
    KILN_SAFE_RETAIN(userObject);
    KILN_SAFE_RELEASE(more.userObject);
    more.userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) {
        return;
    }
    // A command queued this frame may still apply the old state.
    Renderer::releaseAfterCurrentDraw(_glProgramState);
    _glProgramState = glProgramState;
    KILN_SAFE_RETAIN(_glProgramState);
}

void Node::setGLProgram(GLProgram* glProgram) {
    if (_glProgramState && _glProgramState->getGLProgram() == glProgram) {
        return;
    }
    Renderer::releaseAfterCurrentDraw(_glProgramState);
    // The state returned by getOrCreateWithGLProgram is retained here, and that reference is
    // released when the state is replaced.
    _glProgramState = GLProgramState::getOrCreateWithGLProgram(glProgram);
    KILN_SAFE_RETAIN(_glProgramState);
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

Scene* Node::getScene() const {
    // A node without a parent returns null, even when the node is itself a Scene. Otherwise the
    // root is returned only if it is a Scene.
    if (!_parent) {
        return nullptr;
    }
    const Node* top = _parent;
    while (top->_parent) {
        top = top->_parent;
    }
    return dynamic_cast<Scene*>(const_cast<Node*>(top));
}

// ---------------------------------------------------------------------------
// Life cycle

void Node::onEnter() {
    if (_rarely && _rarely->onEnter) {
        _rarely->onEnter();
    }
    // When the script engine handles the event, the method returns before walking the children and
    // before setting _running.
    if (_scriptType == kScriptTypeJavascript && hasScriptEngine() &&
        ScriptEngineManager::sendNodeEventToJS(this, kNodeOnEnter)) {
        return;
    }

    _isTransitionFinished = false;
    _exitTransitionStarted = false;
    // The parent and the previous _enteringChildren are saved so nested entries restore them. If a
    // handler moved this node, it ends without resuming or running.
    Node* const parent = _parent;
    const bool entering = _enteringChildren;
    _enteringChildren = true;
    stepChildren(_children, LifeStep::Enter, parent);
    _enteringChildren = entering;
    if (_parent != parent) {
        return;
    }
    // resume runs before _running is set to true.
    resume();
    _running = true;

    sendScriptNodeEvent(kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (_rarely && _rarely->onEnterTransitionDidFinish) {
        _rarely->onEnterTransitionDidFinish();
    }
    if (_scriptType == kScriptTypeJavascript && hasScriptEngine() &&
        ScriptEngineManager::sendNodeEventToJS(this, kNodeOnEnterTransitionDidFinish)) {
        return;
    }

    _isTransitionFinished = true;
    // A node that began to leave and came back hears the next exit start again.
    _exitTransitionStarted = false;
    stepChildren(_children, LifeStep::EnterTransitionDidFinish);

    sendScriptNodeEvent(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    if (_rarely && _rarely->onExitTransitionDidStart) {
        _rarely->onExitTransitionDidStart();
    }
    if (_scriptType == kScriptTypeJavascript && hasScriptEngine() &&
        ScriptEngineManager::sendNodeEventToJS(this, kNodeOnExitTransitionDidStart)) {
        return;
    }

    _exitTransitionStarted = true;
    stepChildren(_children, LifeStep::ExitTransitionDidStart);

    sendScriptNodeEvent(kNodeOnExitTransitionDidStart);
}

void Node::onExit() {
    if (_rarely && _rarely->onExit) {
        _rarely->onExit();
    }
    if (_scriptType == kScriptTypeJavascript && hasScriptEngine() &&
        ScriptEngineManager::sendNodeEventToJS(this, kNodeOnExit)) {
        return;
    }

    // _running is cleared before the walk so that the Exit step in stepChildren exits the
    // children.
    pause();
    _running = false;
    stepChildren(_children, LifeStep::Exit);

    sendScriptNodeEvent(kNodeOnExit);
}

void Node::cleanup() {
    // The guard stops re-entry when a handler removes this node with cleanup while it is already
    // cleaning up.
    if (_cleaningUp) {
        return;
    }
    _cleaningUp = true;
    if (_actionManager) {
        // Actions and schedules are removed before the script event, and before the children are
        // cleaned.
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    }

    if (_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            int action = kNodeOnCleanup;
            ObjectScriptData data(this, &action);
            ScriptEvent event(kNodeEvent, &data);
            engine->sendEvent(&event);
        }
    }

    stepChildren(_children, LifeStep::Cleanup);
    _cleaningUp = false;
}

}  // namespace kiln
