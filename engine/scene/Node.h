#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Scheduler.h"
#include "core/Types.h"
#include "core/Vector.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

namespace kiln {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class Renderer;
class Scene;
class Touch;

// Base class of every display object: an ordered list of children, a weak
// parent pointer, the geometric state that becomes matrices, the life cycle
// (enter, exit, transitions, cleanup), and forwarding to the action manager
// and the scheduler.
class Node : public Ref {
public:
    // Flag bits passed down the tree during a visit.
    enum {
        FLAGS_TRANSFORM_DIRTY = (1 << 0),
        FLAGS_CONTENT_SIZE_DIRTY = (1 << 1),
        FLAGS_DIRTY_MASK = (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY),
    };

    static const int INVALID_TAG = -1;

    static Node* create();

    // Nodes are made and freed by the thousand: their memory is recycled by
    // size (SmallBlockPool), whichever thread frees them.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, size_t size) noexcept;

    // The description of the node for debugging: "<Node | Tag = %d".
    virtual std::string getDescription() const;

    // --- order ---
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores without telling the parent or the event dispatcher.
    virtual void _setLocalZOrder(int z);
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // --- scale ---
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    // --- position ---
    virtual void setPosition(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _extra ? _extra->normalizedPosition : Vec2::ZERO; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _extra ? _extra->positionZ : 0.0f; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // --- skew ---
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _extra ? _extra->skewX : 0.0f; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _extra ? _extra->skewY : 0.0f; }

    // --- anchor and size ---
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // --- rotation (degrees) ---
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // --- children ---
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const;
    // Stores the parent pointer. addChild and removeChild call it; from
    // elsewhere it takes only null or a node that lists this one among its
    // children, so that no node points at a parent that does not hold it.
    virtual void setParent(Node* parent);

    // --- links below a node ---
    // Every link that puts a node below this one asks this first: a child, a
    // protected child, and the links a node walks itself (a clipping stencil,
    // a grid target, an armature's display). `node` may be neither null nor
    // this node or one of its ancestors, for every walk down the link would
    // come back here and never end; a link that makes it a child (`asChild`)
    // also wants it without a parent, since two holders would each exit and
    // release it. Logs why not, naming the link `who`. The ancestors are
    // reached through parents and holders alike (getHolders), so a loop
    // through a stencil or a grid target is refused whichever link closes it.
    bool canLinkBelow(const Node* node, const char* who, bool asChild = true) const;

    // The nodes that walk this one below themselves without being its parent
    // (a clipping node whose stencil it is, a grid whose target it is), one
    // entry for each such link. Kept by holdBelow; a holder is above this
    // node as a parent is.
    const std::vector<Node*>& getHolders() const { return _rarely ? _rarely->holders : noHolders(); }

    // A setter that keeps a node as one of its parts (an image, a title
    // label, a list item) adds it with `add` and keeps it only when this call
    // says true: the node could be linked below this node and `add` made it
    // a child of this node. Logs a refusal, naming the setter `who`.
    template <class Add>
    bool linkChild(Node* child, const char* who, Add&& add) {
        if (!canLinkBelow(child, who)) {
            return false;
        }
        add();
        return tookChild(child, who);
    }
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    // Child order: local Z, then order of arrival.
    static bool nodeComparisonLess(Node* n1, Node* n2);

    // --- identity ---
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _extra ? _extra->name : noName(); }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _extra ? _extra->userData : nullptr; }
    virtual const void* getUserData() const { return _extra ? _extra->userData : nullptr; }
    virtual void setUserData(void* userData);
    virtual Ref* getUserObject() { return _extra ? _extra->userObject : nullptr; }
    virtual const Ref* getUserObject() const { return _extra ? _extra->userObject : nullptr; }
    virtual void setUserObject(Ref* userObject);

    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }

    // --- shader program ---
    virtual void setGLProgramState(GLProgramState* glProgramState);
    virtual void setGLProgram(GLProgram* glprogram);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLProgram* getGLProgram() const;

    // --- life cycle ---
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    void setOnEnterCallback(const std::function<void()>& callback) { rarely().onEnter = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _rarely ? _rarely->onEnter : noCallback(); }
    void setOnExitCallback(const std::function<void()>& callback) { rarely().onExit = callback; }
    const std::function<void()>& getOnExitCallback() const { return _rarely ? _rarely->onExit : noCallback(); }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        rarely().onEnterTransitionDidFinish = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
        return _rarely ? _rarely->onEnterTransitionDidFinish : noCallback();
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
        rarely().onExitTransitionDidStart = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const {
        return _rarely ? _rarely->onExitTransitionDidStart : noCallback();
    }

    // --- drawing ---
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    virtual Scene* getScene() const;
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // --- services ---
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    virtual void resume();
    virtual void pause();
    virtual void update(float delta);
    virtual void updateTransform();

    // --- transforms ---
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // --- components ---
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();
    Component* getComponent(const std::string& name);

    // --- opacity and colour ---
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    virtual bool init();

    // --- cascading helpers ---
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    virtual void updateColor() {}

    // --- physics hooks (the body is reached through ScenePhysicsHooks) ---
    // Attaches a body (null detaches): it follows the node and moves it.
    virtual void setPhysicsBody(PhysicsBody* body);
    virtual void updatePhysicsBodyPosition(Scene* scene);
    virtual void updatePhysicsBodyRotation(Scene* scene);
    virtual void updatePhysicsBodyScale(Scene* scene);
    PhysicsBody* getPhysicsBody() const { return _extra ? _extra->physicsBody : nullptr; }
    void removeFromPhysicsWorld();

    // --- actions ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // --- scheduling ---
    bool isScheduled(SEL_SCHEDULE selector);
    bool isScheduled(const std::string& key);
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(SEL_SCHEDULE selector);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    void unscheduleAllSelectors() { unscheduleAllCallbacks(); }
    int getUpdateScriptHandler() const { return _extra ? _extra->updateScriptHandler : 0; }
    int getScriptType() const { return _scriptType; }

    // --- transforms and conversions ---
    virtual void setAdditionalTransform(Mat4* additionalTransform);
    virtual void setAdditionalTransform(const AffineTransform& additionalTransform);
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // The flags for the children of this visit; rebuilds the model-view matrix
    // when the node or an ancestor moved or resized.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // parentTransform x node-to-parent.
    Mat4 transform(const Mat4& parentTransform);
    bool isVisitableByVisitingCamera() const;
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }

    bool isTransitionFinished() const { return _isTransitionFinished; }
    // onExitTransitionDidStart came since the last onEnter or
    // onEnterTransitionDidFinish: the node began to leave and did not come back.
    bool isExitTransitionStarted() const { return _exitTransitionStarted; }
    bool isReorderChildDirty() const { return _reorderChildDirty; }

    // Starts at 1; every add and reorder hands out the current value.
    static int s_globalOrderOfArrival;

protected:
    Node();
    ~Node() override;

    void childrenAlloc() { _children.reserve(4); }
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t childIndex, bool doCleanup);
    // Marks `child` as on its way out of this node, or no longer: walks skip
    // it, and a removal of it that a handler starts meanwhile is left to the
    // one under way. For the lists of parts kept beside the children.
    static void markDetaching(Node* child, bool detaching) { child->_detaching = detaching; }
    static bool isDetaching(const Node* child) { return child->_detaching; }
    // Keeps `node` in `slot`, a link this node walks itself beside its
    // children (a stencil, a grid target, a sprite it draws): refuses (false,
    // logged as `who`) a node canLinkBelow refuses, else retains `node` and
    // records this node among its holders, and forgets and releases what
    // `slot` held. Null empties the slot; a holder's destructor calls dropHeld.
    template <class T>
    bool holdBelow(T*& slot, T* node, const char* who) {
        if (!replaceHeld(slot, node, who)) {
            return false;
        }
        slot = node;
        return true;
    }
    template <class T>
    void dropHeld(T*& slot) {
        replaceHeld(slot, nullptr, nullptr);
        slot = nullptr;
    }
    // The exit events of a child leaving a running tree (or one entering it,
    // which a handler took out again), each once.
    void exitChild(Node* child);
    // Calls `visit` for each node of `list` (the children, or the parts a node
    // keeps in a list of its own, which have it as parent too) as the walk
    // began, but not for one that left this node before its turn or is
    // leaving it (that removal does the rest). What `visit` runs, script
    // handlers among it, may remove or add nodes: the copy keeps the ones
    // walked alive.
    template <class Visit>
    void walkChildren(const Vector<Node*>& list, Visit visit) {
        if (list.empty()) {
            return;
        }
        const Vector<Node*> nodes(list);
        for (Node* child : nodes) {
            if (child->_parent == this && !child->_detaching) {
                visit(child);
            }
        }
    }
    template <class Visit>
    void walkChildren(Visit visit) { walkChildren(_children, visit); }
    // One life-cycle event on each node of `list`, walked as above, for those
    // that need it: enter one not running, exit one running. Entering stops
    // once a handler on the way has taken this node from `parent`, the parent
    // it is entering under; exiting, once one has brought it back.
    enum class LifeStep { Enter, EnterTransitionDidFinish, ExitTransitionDidStart, Exit, Cleanup };
    void stepChildren(const Vector<Node*>& list, LifeStep step, Node* parent = nullptr);
    bool doEnumerate(std::string name, std::function<bool(Node*)> callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& name,
                              std::function<bool(Node*)> callback) const;
    // Marks the cached node-to-parent matrix, its inverse and the visit flag.
    void markTransformDirty() {
        _transformDirty = _inverseDirty = _transformUpdated = true;
    }
    bool hasScriptEngine() const;
    // The physics refresh that follows a change of scale.
    void updatePhysicsAfterScale();
    // Whether a change of position or rotation goes on to the bodies: not
    // while the node's own body is the one moving it.
    bool physicsFollowsPosition() const;
    bool physicsFollowsRotation() const;
    void sendScriptNodeEvent(int action);

    // Ordered by size to leave no holes: a scene holds thousands of nodes.
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    Vec2 _position;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    int _localZOrder = 0;
    Mat4 _modelViewTransform;
    mutable Mat4 _transform;
    float _globalZOrder = 0.0f;
    int _tag = INVALID_TAG;
    Vector<Node*> _children;
    Node* _parent = nullptr;
    GLProgramState* _glProgramState = nullptr;
    int _orderOfArrival = 0;
    int _scriptType = 0;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B(255, 255, 255);
    Color3B _realColor = Color3B(255, 255, 255);
    unsigned short _cameraMask = 1;
    // One bit each; set in the constructor (bit-fields take no initialisers here).
    bool _usingNormalizedPosition : 1;
    bool _normalizedPositionDirty : 1;
    bool _contentSizeDirty : 1;
    mutable bool _transformDirty : 1;
    mutable bool _inverseDirty : 1;
    bool _useAdditionalTransform : 1;
    bool _transformUpdated : 1;
    bool _running : 1;
    bool _visible : 1;
    bool _ignoreAnchorPointForPosition : 1;
    bool _reorderChildDirty : 1;
    bool _isTransitionFinished : 1;
    bool _cascadeColorEnabled : 1;
    bool _cascadeOpacityEnabled : 1;
    // The empty name was given by setName (getChildByName("") finds the node)
    // rather than never set; only meaningful while there is no _extra.
    bool _emptyNameSet : 1;
    // Set while the node is taken from its parent: a handler's removal of it
    // meanwhile is that one's.
    bool _detaching : 1;
    // Set during cleanup: a handler that removes the node then cleans nothing twice.
    bool _cleaningUp : 1;
    // onExitTransitionDidStart came since the last onEnter or
    // onEnterTransitionDidFinish.
    bool _exitTransitionStarted : 1;
    // Set while onEnter walks the children: one added meanwhile enters at once.
    bool _enteringChildren : 1;
    // Some holder keeps this node (getHolders is not empty): the loop check
    // on every link reads this bit, not the list.
    bool _held : 1;

    // State few nodes use, made on first use: names and user data, the third
    // dimension and skew, normalized positions, physics, components.
    struct Extra {
        std::string name;
        size_t hashOfName = 0;
        void* userData = nullptr;
        Ref* userObject = nullptr;
        ComponentContainer* componentContainer = nullptr;
        PhysicsBody* physicsBody = nullptr;
        float physicsScaleStartX = 1.0f;
        float physicsScaleStartY = 1.0f;
        Vec2 normalizedPosition;
        float rotationX = 0.0f;
        float rotationY = 0.0f;
        float positionZ = 0.0f;
        float skewX = 0.0f;
        float skewY = 0.0f;
        int updateScriptHandler = 0;
    };
    std::unique_ptr<Extra> _extra;
    Extra& extra();
    ComponentContainer* components() const { return _extra ? _extra->componentContainer : nullptr; }
    static const std::string& noName();
    static const Extra& noExtra();
    // The larger rarities, apart from Extra so that a name or a tag-along
    // object does not cost their room: cached inverse, additional transform,
    // life-cycle callbacks.
    struct Rarely {
        Mat4 inverse;
        Mat4 additionalTransform;
        std::function<void()> onEnter;
        std::function<void()> onExit;
        std::function<void()> onEnterTransitionDidFinish;
        std::function<void()> onExitTransitionDidStart;
        // See getHolders.
        std::vector<Node*> holders;
    };
    mutable std::unique_ptr<Rarely> _rarely;
    Rarely& rarely() const;
    static const std::function<void()>& noCallback();
    static const std::vector<Node*>& noHolders();

private:
    bool tookChild(const Node* child, const char* who) const;
    // holdBelow's work, apart from storing into the slot.
    bool replaceHeld(Node* old, Node* node, const char* who);

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

}  // namespace kiln
