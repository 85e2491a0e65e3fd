/*
 * Declares the reference-counted record that links one scene node to script touch handling. It
 * holds a pointer to the node, capture and swallow flags that both start on, a touch-enabled flag
 * that starts off, and a mode that starts at one-by-one. Two families of entry points sit side by
 * side: single-touch and multi-touch callbacks that take an engine Event, and capture variants
 * that take the target event node. The executeScriptTouchHandler overloads are the route into
 * script. Instances come only from create, since the constructor is private.
 */
#pragma once

#include <vector>

#include "core/Ref.h"

namespace kiln {

class Node;
class Touch;
class Event;

// The script-touch state of one node: whether it takes touches, in which
// mode, and whether it captures and swallows. Does not retain its node; the
// entry is dropped when the node dies (LuaNodeManager::objectDestroyed).
class LuaEventNode : public Ref {
public:
    static LuaEventNode* create(Node* node);
    ~LuaEventNode() override = default;

    // The nearest native ancestor of the node that has an event node.
    virtual LuaEventNode* getParent();
    virtual bool isVisible() const;
    virtual bool isRunning() const;

    virtual void registerWithTouchDispatcher();
    virtual void unregisterWithTouchDispatcher();

    virtual bool isTouchCaptureEnabled() const { return _touchCaptureEnabled; }
    virtual void setTouchCaptureEnabled(bool value) { _touchCaptureEnabled = value; }
    virtual bool isTouchSwallowEnabled() const { return _touchSwallowEnabled; }
    virtual void setTouchSwallowEnabled(bool value) { _touchSwallowEnabled = value; }

    virtual bool ccTouchCaptureBegan(Touch* touch, LuaEventNode* target);
    virtual bool ccTouchCaptureMoved(Touch* touch, LuaEventNode* target);
    virtual bool ccTouchCaptureEnded(Touch* touch, LuaEventNode* target);
    virtual bool ccTouchCaptureCancelled(Touch* touch, LuaEventNode* target);

    virtual void ccTouchesCaptureBegan(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void ccTouchesCaptureMoved(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void ccTouchesCaptureEnded(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void ccTouchesCaptureCancelled(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void ccTouchesCaptureAdded(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void ccTouchesCaptureRemoved(const std::vector<Touch*>& touches, LuaEventNode* target);

    virtual bool isTouchEnabled() const;
    virtual void setLuaTouchEnabled(bool enabled);
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }

    virtual bool ccTouchBegan(Touch* touch, Event* event);
    virtual void ccTouchMoved(Touch* touch, Event* event);
    virtual void ccTouchEnded(Touch* touch, Event* event);
    virtual void ccTouchCancelled(Touch* touch, Event* event);

    virtual void ccTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void ccTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void ccTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void ccTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void ccTouchesAdded(const std::vector<Touch*>& touches, Event* event);
    virtual void ccTouchesRemoved(const std::vector<Touch*>& touches, Event* event);

    // phase: 0 capture, 1 target. Calls "EventDispatcher" of the "cc.Node"
    // class table; answers whether the script answered 1.
    virtual bool executeScriptTouchHandler(int eventType, Touch* touch, int phase = 1);
    // Multi-touch form of the handler above; it takes the whole touch list and the same phase
    // values.
    virtual bool executeScriptTouchHandler(int eventType, const std::vector<Touch*>& touches, int phase = 1);

    Node* getActiveNode() const { return _node; }
    // Prefers the active node and falls back to the detached one only when the active pointer is
    // null, so it reads null only when both are unset.
    Node* getDetachedNode() const { return _node ? _node : _nodeDetached; }
    void detachNode();

    // setTouchMode takes these as a plain int and getTouchMode returns them the same way: 0 for
    // all-at-once, 1 for one-by-one.
    enum TouchMode { ALL_AT_ONCE = 0, ONE_BY_ONE = 1 };

private:
    explicit LuaEventNode(Node* node) : _node(node) {}

    Node* _node = nullptr;
    // Second slot, read only by getDetachedNode; getActiveNode ignores it.
    Node* _nodeDetached = nullptr;
    bool _touchCaptureEnabled = true;
    bool _touchSwallowEnabled = true;
    bool _touchEnabled = false;
    // Holds a TouchMode value; it is ONE_BY_ONE (1) unless setTouchMode changes it.
    int _touchMode = ONE_BY_ONE;
};

} // namespace kiln
