/*
 * Routes native engine callbacks into Lua. A lazily created singleton owns one retained LuaStack,
 * and every entry point goes through it. Each handler follows the same path: cast the untyped
 * event payload, look up the Lua handler registered for the native object and handler type in
 * ScriptHandlerMgr, push the arguments, run the handler, then clean the stack. sendEvent routes
 * the legacy ScriptEvent kinds, and the handleEvent overloads route listener, table-view,
 * assets-manager and armature callbacks by HandlerType. A handler id of 0 means nothing is
 * registered, and the event is dropped with a result of 0.
 */
#include "scripting/lua-bindings/manual/LuaEngine.h"

#include <new>

extern "C" {
#include <lua.h>
}

#include "core/Director.h"
#include "core/Event.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/Touch.h"
#include "core/__NotificationCenter.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/LuaNodeManager.h"

namespace kiln {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Looks up the Lua function id for this object and slot; every caller treats a result of 0 as "no
// handler registered" and returns 0 without touching the Lua stack.
int handlerOf(void* object, HandlerType type) {
    return ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
}

// Maps phase codes 0 to 3 to the strings passed to Lua layer-touch handlers. Any other code yields
// nullptr, which both touch handlers treat as a reason to skip the dispatch entirely.
const char* touchPhaseName(int phase) {
    switch (phase) {
    case 0: return "began";
    case 1: return "moved";
    case 2: return "ended";
    case 3: return "cancelled";
    default: return nullptr;
    }
}

// Converts the touch's view-space location into GL coordinates through the Director, so Lua
// receives points in the same space as node positions.
Vec2 touchPointInGL(Touch* touch) {
    return Director::getInstance()->convertToGL(touch->getLocationInView());
}

} // namespace

// The shared singleton: null until the first getInstance call, and reset to null by the
// destructor.
LuaEngine* LuaEngine::_defaultEngine = nullptr;

// Creates the engine on first use. With nothrow allocation a failed new leaves the pointer null,
// so the next call tries again. init's return value is not checked here.
LuaEngine* LuaEngine::getInstance() {
    if (!_defaultEngine) {
        _defaultEngine = new (std::nothrow) LuaEngine();
        if (_defaultEngine) {
            _defaultEngine->init();
        }
    }
    return _defaultEngine;
}

// Retains the created stack because the engine keeps it for its whole lifetime; the destructor
// releases it. Returns false when no stack could be created.
bool LuaEngine::init() {
    _stack = LuaStack::create();
    if (_stack) {
        _stack->retain();
    }
    return _stack != nullptr;
}

// Clears the singleton pointer only if this instance is the shared one, so a later getInstance
// builds a fresh engine instead of returning a dangling pointer.
LuaEngine::~LuaEngine() {
    KILN_SAFE_RELEASE(_stack);
    _stack = nullptr;
    if (_defaultEngine == this) {
        _defaultEngine = nullptr;
    }
}

// Called when a native object is being destroyed. Its entry is removed from the node manager, the
// Lua stack's object mapping and every registered handler slot, so no later event can reach it.
void LuaEngine::removeScriptObjectByObject(Ref* object) {
    // Touch event nodes do not retain their nodes: drop a dying node's entry.
    LuaNodeManager::objectDestroyed(object);
    _stack->removeScriptObjectByObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::removeScriptHandler(int handler) { _stack->removeScriptHandler(handler); }

// Like the execute wrappers below, this forwards to the stack and then calls clean before
// returning the stack's result.
int LuaEngine::reallocateScriptHandler(int handler) {
    int ret = _stack->reallocateScriptHandler(handler);
    _stack->clean();
    return ret;
}

int LuaEngine::executeString(const char* codes) {
    int ret = _stack->executeString(codes);
    _stack->clean();
    return ret;
}

int LuaEngine::executeScriptFile(const char* filename) {
    int ret = _stack->executeScriptFile(filename);
    _stack->clean();
    return ret;
}

int LuaEngine::executeGlobalFunction(const char* functionName) {
    int ret = _stack->executeGlobalFunction(functionName);
    _stack->clean();
    return ret;
}

bool LuaEngine::handleAssert(const char* msg) {
    bool ret = _stack->handleAssert(msg);
    _stack->clean();
    return ret;
}

// Lets scripts take part in config parsing through an optional global __onParseConfig(type, str).
// If the global is missing or not a function, it is popped to keep the stack balanced and false is
// returned. Otherwise the call's nonzero result becomes true.
bool LuaEngine::parseConfig(ConfigType type, const std::string& str) {
    lua_State* L = _stack->getLuaState();
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    _stack->pushInt(static_cast<int>(type));
    _stack->pushString(str.c_str());
    return _stack->executeFunction(2) != 0;
}

void LuaEngine::addSearchPath(const char* path) { _stack->addSearchPath(path); }
void LuaEngine::addLuaLoader(lua_CFunction func) { _stack->addLuaLoader(func); }
int LuaEngine::reload(const char* moduleFileName) { return _stack->reload(moduleFileName); }

// A null name is looked up as the empty string. A lookup result of 0 means no observer is
// registered, and the function returns 0 without running anything.
int LuaEngine::executeNotificationEvent(__NotificationCenter* center, const char* name) {
    int handler = center->getObserverHandlerByName(name ? name : "");
    if (!handler) {
        return 0;
    }
    _stack->pushString(name);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

// The Node argument is unused; the Lua callback receives only the elapsed time dt.
int LuaEngine::executeSchedule(int handler, float dt, Node*) {
    if (!handler) {
        return 0;
    }
    _stack->pushFloat(dt);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

// Passes (eventName) or (eventName, source), so the argument count follows whether a source was
// given. A source without a class name is pushed as "cc.Ref".
int LuaEngine::executeEvent(int handler, const char* eventName, Ref* eventSource,
                            const char* eventSourceClassName) {
    _stack->pushString(eventName);
    if (eventSource) {
        _stack->pushObject(eventSource, eventSourceClassName ? eventSourceClassName : "cc.Ref");
    }
    int ret = _stack->executeFunctionByHandler(handler, eventSource ? 2 : 1);
    _stack->clean();
    return ret;
}

// Dispatches a legacy ScriptEvent by its type to the matching handler. A null event or an unlisted
// type returns 0.
int LuaEngine::sendEvent(ScriptEvent* evt) {
    if (!evt) {
        return 0;
    }
    switch (evt->type) {
    case kNodeEvent: return handleNodeEvent(evt->data);
    case kMenuClickedEvent: return handleMenuClickedEvent(evt->data);
    case kCallFuncEvent: return handleCallFuncActionEvent(evt->data);
    case kScheduleEvent: return handleScheduler(evt->data);
    case kTouchEvent: return handleTouchEvent(evt->data);
    case kTouchesEvent: return handleTouchesEvent(evt->data);
    case kKeypadEvent: return handleKeypadEvent(evt->data);
    case kAccelerometerEvent: return handleAccelerometerEvent(evt->data);
    case kControlEvent: return handleControlEvent(evt->data);
    case kCommonEvent: return handleCommonEvent(evt->data);
    default: return 0;
    }
}

// The value points to an int action index. For example, 2 is sent as "enterTransitionFinish".
// Indices outside 0..4 are ignored, so kActions is never read out of range.
int LuaEngine::handleNodeEvent(void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, HandlerType::NODE_EVENT);
    if (!handler) {
        return 0;
    }
    static const char* const kActions[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                           "cleanup"};
    int action = *static_cast<int*>(basic->value);
    if (action < 0 || action > 4) {
        return 0;
    }
    _stack->pushString(kActions[action]);
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

// Lua receives (tag, item), and the item is bound as "cc.MenuItem".
int LuaEngine::handleMenuClickedEvent(void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, HandlerType::MENU_ITEM_TAP);
    if (!handler) {
        return 0;
    }
    auto* item = static_cast<Node*>(basic->nativeObject);
    _stack->pushInt(item->getTag());
    _stack->pushObject(item, "cc.MenuItem");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

// The optional value is the action's target node; when present it is passed as a single "cc.Node"
// argument, otherwise the handler gets no arguments.
int LuaEngine::handleCallFuncActionEvent(void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, HandlerType::CALL_FUNC_ACTION);
    if (!handler) {
        return 0;
    }
    int args = 0;
    if (basic->value) {
        _stack->pushObject(static_cast<Node*>(basic->value), "cc.Node");
        args = 1;
    }
    int ret = _stack->executeFunctionByHandler(handler, args);
    _stack->clean();
    return ret;
}

// The handler id comes directly from the payload rather than from ScriptHandlerMgr, and the
// elapsed time is its only argument.
int LuaEngine::handleScheduler(void* data) {
    auto* schedule = static_cast<ScheduleScriptData*>(data);
    if (!schedule) {
        return 0;
    }
    _stack->pushFloat(schedule->elapse);
    int ret = _stack->executeFunctionByHandler(schedule->handler, 1);
    _stack->clean();
    return ret;
}

// Single-touch layer callback: Lua receives (phase, x, y) with the point already converted to GL
// space.
int LuaEngine::handleTouchEvent(void* data) {
    auto* touchData = static_cast<TouchScriptData*>(data);
    if (!touchData || !touchData->nativeObject || !touchData->touch) {
        return 0;
    }
    int handler = handlerOf(touchData->nativeObject, HandlerType::LAYER_TOUCHES);
    const char* phase = touchPhaseName(touchData->actionType);
    if (!handler || !phase) {
        return 0;
    }
    Vec2 pt = touchPointInGL(static_cast<Touch*>(touchData->touch));
    _stack->pushString(phase);
    _stack->pushFloat(pt.x);
    _stack->pushFloat(pt.y);
    int ret = _stack->executeFunctionByHandler(handler, 3);
    _stack->clean();
    return ret;
}

// Lua receives (phase, flatTable), where the table holds three entries per touch: x, y and id. For
// example, two touches fill indices 1 to 6 as x1, y1, id1, x2, y2, id2. An empty touch list
// returns 0 before any handler lookup.
int LuaEngine::handleTouchesEvent(void* data) {
    auto* touchesData = static_cast<TouchesScriptData*>(data);
    if (!touchesData || !touchesData->nativeObject || !touchesData->touches) {
        return 0;
    }
    const auto& touches = *static_cast<const std::vector<Touch*>*>(touchesData->touches);
    if (touches.empty()) {
        return 0;
    }
    int handler = handlerOf(touchesData->nativeObject, HandlerType::LAYER_TOUCHES);
    const char* phase = touchPhaseName(touchesData->actionType);
    if (!handler || !phase) {
        return 0;
    }
    lua_State* L = _stack->getLuaState();
    _stack->pushString(phase);
    lua_newtable(L);
    int i = 1;
    for (Touch* touch : touches) {
        Vec2 pt = touchPointInGL(touch);
        lua_pushnumber(L, pt.x);
        // rawseti pops the value just pushed and stores it in the table at -2, so the table stays
        // on top of the phase string through the loop.
        lua_rawseti(L, -2, i++);
        lua_pushnumber(L, pt.y);
        lua_rawseti(L, -2, i++);
        lua_pushinteger(L, touch->getID());
        lua_rawseti(L, -2, i++);
    }
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

// Action type 7 passes "backClicked" and 18 passes "menuClicked". Any other action type still
// calls the handler, but with no arguments.
int LuaEngine::handleKeypadEvent(void* data) {
    auto* keypad = static_cast<KeypadScriptData*>(data);
    if (!keypad || !keypad->nativeObject) {
        return 0;
    }
    int handler = handlerOf(keypad->nativeObject, HandlerType::LAYER_KEYPAD);
    if (!handler) {
        return 0;
    }
    int args = 0;
    if (keypad->actionType == 7) {
        _stack->pushString("backClicked");
        args = 1;
    } else if (keypad->actionType == 18) {
        _stack->pushString("menuClicked");
        args = 1;
    }
    int ret = _stack->executeFunctionByHandler(handler, args);
    _stack->clean();
    return ret;
}

// Components are narrowed to float before pushing. handleEventAcc pushes the same fields as Lua
// numbers without this narrowing.
int LuaEngine::handleAccelerometerEvent(void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, HandlerType::LAYER_ACCELEROMETER);
    if (!handler) {
        return 0;
    }
    auto* acc = static_cast<Acceleration*>(basic->value);
    _stack->pushFloat(static_cast<float>(acc->x));
    _stack->pushFloat(static_cast<float>(acc->y));
    _stack->pushFloat(static_cast<float>(acc->z));
    _stack->pushFloat(static_cast<float>(acc->timestamp));
    int ret = _stack->executeFunctionByHandler(handler, 4);
    _stack->clean();
    return ret;
}

// eventSourceClassName is a character array, so an empty name is detected by its first character
// and replaced with "cc.Ref".
int LuaEngine::handleCommonEvent(void* data) {
    auto* common = static_cast<CommonScriptData*>(data);
    if (!common || !common->handler) {
        return 0;
    }
    _stack->pushString(common->eventName);
    int args = 1;
    if (common->eventSource) {
        const char* className = common->eventSourceClassName[0] ? common->eventSourceClassName : "cc.Ref";
        _stack->pushObject(static_cast<Ref*>(common->eventSource), className);
        args = 2;
    }
    int ret = _stack->executeFunctionByHandler(common->handler, args);
    _stack->clean();
    return ret;
}

// Calls one handler for each set bit among bits 0 to 8, in the slot CONTROL_EVENT_BIT0 + bit. For
// example, mask 5 (bits 0 and 2) runs the BIT0 and BIT0+2 handlers, if registered. Each call gets
// (control, fullMask), and only the last executed handler's result is returned.
int LuaEngine::handleControlEvent(void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int mask = *static_cast<int*>(basic->value);
    int ret = 0;
    for (int i = 0; i <= 8; ++i) {
        if (!(mask & (1 << i))) {
            continue;
        }
        auto type = static_cast<HandlerType>(static_cast<int>(HandlerType::CONTROL_EVENT_BIT0) + i);
        int handler = handlerOf(basic->nativeObject, type);
        if (!handler) {
            continue;
        }
        _stack->pushObject(static_cast<Ref*>(basic->nativeObject), "cc.Ref");
        _stack->pushInt(mask);
        ret = _stack->executeFunctionByHandler(handler, 2);
        _stack->clean();
    }
    return ret;
}

// Kinds 21 to 26 go to the table-view handler and 31 to 33 to the assets-manager handler before
// the switch. The remaining listener types are matched by name, and anything else returns 0.
int LuaEngine::handleEvent(HandlerType type, void* data) {
    int kind = static_cast<int>(type);
    if (kind == 21 || kind == 22 || (kind >= 23 && kind <= 26)) {
        return handleTableViewEvent(type, data);
    }
    if (kind >= 31 && kind <= 33) {
        return handleAssetsManagerEvent(type, data);
    }
    switch (type) {
    case HandlerType::ARMATURE_EVENT: return handleArmatureWrapper(type, data);
    case HandlerType::LISTENER_ACCELERATION: return handleEventAcc(data);
    case HandlerType::LISTENER_CUSTOM: return handleEventCustom(data);
    case HandlerType::LISTENER_KEY_PRESSED:
    case HandlerType::LISTENER_KEY_RELEASED: return handleEventKeyboard(type, data);
    case HandlerType::LISTENER_TOUCH_BEGAN:
    case HandlerType::LISTENER_TOUCH_MOVED:
    case HandlerType::LISTENER_TOUCH_ENDED:
    case HandlerType::LISTENER_TOUCH_CANCELLED: return handleEventTouch(type, data);
    case HandlerType::LISTENER_TOUCHES_BEGAN:
    case HandlerType::LISTENER_TOUCHES_MOVED:
    case HandlerType::LISTENER_TOUCHES_ENDED:
    case HandlerType::LISTENER_TOUCHES_CANCELLED: return handleEventTouches(type, data);
    case HandlerType::LISTENER_MOUSE_TYPE1:
    case HandlerType::LISTENER_MOUSE_TYPE2:
    case HandlerType::LISTENER_MOUSE_TYPE3:
    case HandlerType::LISTENER_MOUSE_TYPE4: return handleEventMouse(type, data);
    default: return 0;
    }
}

// Result-returning table-view queries, accepted only for kinds 27 to 29. Lua results are read
// through func rather than a cleaned stack. numResults must be at least 1, although the result
// counts actually passed to executeFunction are fixed per type below.
int LuaEngine::handleEvent(HandlerType type, void* data, int numResults,
                           const std::function<void(lua_State*, int)>& func) {
    int kind = static_cast<int>(type);
    if (kind < 27 || kind > 29) {
        return 0;
    }
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || numResults < 1 || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    _stack->pushObject(static_cast<Ref*>(basic->nativeObject), "cc.TableView");
    // The cell-count query needs only the table view and expects one result.
    if (type == HandlerType::TABLE_NUMBER_OF_CELLS) {
        return _stack->executeFunction(handler, 1, 1, func);
    }
    auto* payload = static_cast<TableViewPayload*>(basic->value);
    // Other queries also pass the index from the payload as a long. TABLE_CELL_AT_INDEX expects
    // one result and the remaining kind expects two.
    _stack->pushLong(*static_cast<long*>(payload->value));
    return _stack->executeFunction(handler, 2, type == HandlerType::TABLE_CELL_AT_INDEX ? 1 : 2, func);
}

int LuaEngine::handleTableViewEvent(HandlerType type, void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    _stack->pushObject(static_cast<Ref*>(basic->nativeObject), "cc.TableView");
    // Scroll and zoom callbacks receive only the table view. Every other type in this group also
    // needs the cell from the payload.
    if (type == HandlerType::SCROLL_VIEW_SCROLL || type == HandlerType::SCROLL_VIEW_ZOOM) {
        return _stack->executeFunctionByHandler(handler, 1);
    }
    auto* cell = static_cast<Ref*>(static_cast<TableViewPayload*>(basic->value)->value);
    // The table view was already pushed, so the stack is cleaned before bailing out on a missing
    // cell.
    if (!cell) {
        _stack->clean();
        return 0;
    }
    _stack->pushObject(cell, "cc.TableViewCell");
    return _stack->executeFunctionByHandler(handler, 2);
}

int LuaEngine::handleAssetsManagerEvent(HandlerType type, void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    int args = 0;
    // The success event carries no argument; the other assets-manager events pass the payload's
    // int value.
    if (type != HandlerType::ASSETS_MANAGER_SUCCESS) {
        _stack->pushInt(static_cast<AssetsManagerPayload*>(basic->value)->value);
        args = 1;
    }
    int ret = _stack->executeFunctionByHandler(handler, args);
    _stack->clean();
    return ret;
}

// The armature payload's eventType picks the argument list. Type 0 (movement) passes armature,
// movement type and id. Type 1 (frame) passes bone, frame name and the origin and current frame
// indices. Type 2 passes one float. Any other type runs nothing. The handler result is discarded
// and 0 is always returned.
int LuaEngine::handleArmatureWrapper(HandlerType, void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, HandlerType::ARMATURE_EVENT);
    if (!handler) {
        return 0;
    }
    auto* payload = static_cast<ArmatureEventPayload*>(basic->value);
    switch (payload->eventType) {
    case 0: {
        auto* d = static_cast<ArmatureMovementDetails*>(payload->details);
        _stack->pushObject(d->armature, "ccs.Armature");
        _stack->pushInt(d->movementType);
        _stack->pushString(d->movementID.c_str());
        _stack->executeFunctionByHandler(handler, 3);
        break;
    }
    case 1: {
        auto* d = static_cast<ArmatureFrameDetails*>(payload->details);
        _stack->pushObject(d->bone, "ccs.Bone");
        _stack->pushString(d->frameEventName.c_str());
        _stack->pushInt(d->originFrameIndex);
        _stack->pushInt(d->currentFrameIndex);
        _stack->executeFunctionByHandler(handler, 4);
        break;
    }
    case 2:
        _stack->pushFloat(*static_cast<float*>(payload->details));
        _stack->executeFunctionByHandler(handler, 1);
        break;
    default:
        break;
    }
    _stack->clean();
    return 0;
}

// Lua receives (event, x, y, z, timestamp), five arguments in all, with values pushed straight
// onto the raw Lua state.
int LuaEngine::handleEventAcc(void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, HandlerType::LISTENER_ACCELERATION);
    if (!handler) {
        return 0;
    }
    auto* payload = static_cast<AccelerationPayload*>(basic->value);
    lua_State* L = _stack->getLuaState();
    _stack->pushObject(payload->event, "cc.Event");
    lua_pushnumber(L, payload->acc->x);
    lua_pushnumber(L, payload->acc->y);
    lua_pushnumber(L, payload->acc->z);
    lua_pushnumber(L, payload->acc->timestamp);
    int ret = _stack->executeFunctionByHandler(handler, 5);
    _stack->clean();
    return ret;
}

int LuaEngine::handleEventCustom(void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, HandlerType::LISTENER_CUSTOM);
    if (!handler) {
        return 0;
    }
    _stack->pushObject(static_cast<EventCustom*>(basic->value), "cc.EventCustom");
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

// Argument order is (keyCode, event), for both the pressed and released slots.
int LuaEngine::handleEventKeyboard(HandlerType type, void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    auto* payload = static_cast<KeyboardPayload*>(basic->value);
    _stack->pushInt(payload->keyCode);
    _stack->pushObject(payload->event, "cc.Event");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

// The payload must carry both a touch and an event; otherwise no handler is looked up.
int LuaEngine::handleEventTouch(HandlerType type, void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    auto* payload = static_cast<TouchPayload*>(basic->value);
    if (!payload->touch || !payload->event) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    _stack->pushObject(payload->touch, "cc.Touch");
    _stack->pushObject(payload->event, "cc.Event");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

// Lua receives (touchesTable, event), where the table lists the Touch objects at indices 1 to n in
// payload order. An empty list is not dispatched.
int LuaEngine::handleEventTouches(HandlerType type, void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    auto* payload = static_cast<TouchesPayload*>(basic->value);
    if (!payload->event || payload->touches.empty()) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    lua_State* L = _stack->getLuaState();
    lua_newtable(L);
    int i = 1;
    for (Touch* touch : payload->touches) {
        // pushObject leaves the bound touch on top, so rawseti at -2 stores it into the table
        // created above.
        _stack->pushObject(touch, "cc.Touch");
        lua_rawseti(L, -2, i++);
    }
    _stack->pushObject(payload->event, "cc.Event");
    int ret = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return ret;
}

// All four mouse slots share this path, and only the event object is passed; Lua reads mouse
// details from it.
int LuaEngine::handleEventMouse(HandlerType type, void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    auto* payload = static_cast<MousePayload*>(basic->value);
    if (!payload->event) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    _stack->pushObject(payload->event, "cc.Event");
    int ret = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return ret;
}

} // namespace kiln
