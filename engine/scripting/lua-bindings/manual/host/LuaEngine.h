/*
 * Declares the Lua script engine and the plain records that event sources hand to handleEvent as
 * its untyped data. Each record groups the raw pointers and values for one kind of handler, and
 * nothing in a record frees what it points to, so those objects must outlive the call that reads
 * them. The constructor is private, so outside code reaches the engine only through the static
 * accessors. The engine works on the Lua state through a single LuaStack pointer. parseConfig,
 * sendEvent and handleEvent each have a private counterpart ending in Here.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ScriptEngineManager.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace kiln {

// Only pointers to these types appear in this header, so declarations without definitions suffice.
class Node;
class Layer;
class MenuItem;
class CallFunc;
class Touch;
class Event;
class EventCustom;
class LegacySet;
class LegacyNotificationCenter;
struct Acceleration;

// Value records of handler-registry events (handleEvent), by handler kind.
struct TableViewPayload {
    void* value;  // the cell (23..26) or the address of a long cell index (27, 28)
};
struct AssetsManagerPayload {
    int value;  // percent (31) or error code (33)
};
struct ArmatureMovementDetails {
    Ref* armature;
    int movementType;
    std::string movementID;
};
struct ArmatureFrameDetails {
    Ref* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};
struct ArmatureEventPayload {
    int eventType;  // 0 movement, 1 frame, 2 asynchronous load
    void* details;  // ArmatureMovementDetails*, ArmatureFrameDetails* or float* percent
};
struct AccelerationPayload {
    Acceleration* acc;
    Event* event;
};
struct KeyboardPayload {
    int keyCode;
    Event* event;
};
struct TouchPayload {
    Touch* touch;
    Event* event;
};
// Holds its own vector of Touch pointers; copying the record copies the pointers, not the touches.
struct TouchesPayload {
    std::vector<Touch*> touches;
    Event* event;
};
struct MousePayload {
    Event* event;
};

// The script engine of the program: finds the script function for an event,
// pushes the event's values and calls it through the Lua stack.
class LuaEngine : public ScriptEngineProtocol {
public:
    static LuaEngine* getInstance();
    // The engine when one exists; never creates one (for teardown paths).
    static LuaEngine* peekInstance() { return _defaultEngine; }
    // Another name for getInstance; both reach the same engine.
    static LuaEngine* defaultEngine() { return getInstance(); }
    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack; }
    // Returns the same pointer as getLuaStack, which is null until something assigns _stack.
    LuaStack* getStack() const { return _stack; }

    int getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref* object) override;
    void objectDying(Ref* object) override;
    void plainObjectDying(const void* object) override;
    void endScripts() override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int sendEvent(ScriptEvent* evt) override;
    bool handleAssert(const char* msg) override;
    bool parseConfig(ConfigType type, const std::string& str) override;

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);
    virtual int reload(const char* moduleFileName);
    // These inline defaults, here and for the menu, call-func, layer and accelerometer variants,
    // do nothing and report 0; only an override gives them an effect.
    virtual int executeNodeEvent(Node*, int) { return 0; }
    virtual int executeMenuItemEvent(MenuItem*) { return 0; }
    virtual int executeNotificationEvent(LegacyNotificationCenter* center, const char* name);
    virtual int executeCallFuncActionEvent(CallFunc*, Ref* = nullptr) { return 0; }
    virtual int executeSchedule(int handler, float dt, Node* node = nullptr);
    virtual int executeLayerTouchesEvent(Layer*, int, LegacySet*) { return 0; }
    virtual int executeLayerTouchEvent(Layer*, int, Touch*) { return 0; }
    virtual int executeLayerKeypadEvent(Layer*, int) { return 0; }
    virtual int executeAccelerometerEvent(Layer*, Acceleration*) { return 0; }
    virtual int executeEvent(int handler, const char* eventName, Ref* eventSource = nullptr,
                             const char* eventSourceClassName = nullptr);
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
    // Beyond the two-argument form, takes a result count and a callback that is given the
    // lua_State and an int.
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                            const std::function<void(lua_State*, int)>& func);

private:
    // Being private, this constructor blocks outside construction, so instances come only through
    // the static accessors; setup that can fail is kept in init, which reports the outcome as a
    // bool.
    LuaEngine() = default;
    bool init();

    // The work of the calls of the same names, inside their entry.
    bool parseConfigHere(ConfigType type, const std::string& str);
    int sendEventHere(ScriptEvent* evt);
    int handleEventHere(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventHere(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                        const std::function<void(lua_State*, int)>& func);

    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncActionEvent(void* data);
    int handleScheduler(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleCommonEvent(void* data);
    int handleControlEvent(void* data);

    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventAcc(void* data);
    int handleEventCustom(void* data);
    int handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data);

    // The one stack both getters return; it stays null until it is set.
    LuaStack* _stack = nullptr;
    // Shared by every accessor; peekInstance reads it directly, so it may be null.
    static LuaEngine* _defaultEngine;
};

} // namespace kiln
