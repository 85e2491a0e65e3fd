/*
 * Routes engine events and script calls into the Lua state held by one LuaStack. sendEvent and
 * handleEvent each run their dispatch as a single entry into the state (LuaStack::enter). Each
 * per-event handler checks its payload, finds the Lua function the target object registered with
 * ScriptHandlerMgr, pushes the arguments and calls it, leaving the stack cleaned. Most object
 * events go through deliverObjectEvent, which drops the event silently when the payload, object,
 * value or handler is missing. The engine is a lazily made singleton whose init links a purge hook
 * into the director once per process; its destructor, endScripts and the dying hooks fix the order
 * in which the state closes and retained objects are dropped.
 */
#include "scripting/lua-bindings/manual/host/LuaEngine.h"

#include <algorithm>
#include <new>

extern "C" {
#include <lua.h>
}

#include "core/Event.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/LegacyNotificationCenter.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/cc/LuaNodeManager.h"
#include "scripting/lua-bindings/manual/host/LuaScriptOwnership.h"
#include "scripting/lua-bindings/manual/host/LuaScriptReferences.h"

namespace kiln {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Returns 0 when the object registered no handler of this type; every caller reads 0 as no handler
// and calls nothing.
int handlerOf(void* object, HandlerType type) {
    return ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
}

// Maps the touch action code to the phase name scripts receive, e.g. 2 becomes "ended"; any other
// code yields null, and both touch handlers then drop the event before pushing anything.
const char* touchPhaseName(int phase) {
    switch (phase) {
    case 0: return "began";
    case 1: return "moved";
    case 2: return "ended";
    case 3: return "cancelled";
    default: return nullptr;
    }
}

// The touch's view location, converted by the director into GL coordinates; this is the space in
// which the layer touch handlers pass x and y.
Vec2 touchPointInGL(Touch* touch) {
    return Director::getInstance()->convertToGL(touch->getLocationInView());
}

// Passes on the result of a call already made on `stack`, after emptying the stack it left.
template <typename Result>
Result cleanedAfter(LuaStack* stack, Result result) {
    // Because `result` is an argument, the stack call has already run before clean():
    // cleanedAfter(s, s->executeString(c)) runs the string, empties the stack, then returns the
    // string's result.
    stack->clean();
    return result;
}

// Calls `handler` with the `args` values already pushed; the stack is left clean either way.
int callAndClean(LuaStack* stack, int handler, int args) {
    return cleanedAfter(stack, stack->executeFunctionByHandler(handler, args));
}

// The shape most object events share: a payload naming a live object (and a value, unless
// `needValue` is false), the handler that object registered for `type`, the arguments `push`
// leaves on the stack, then the call. `push` returns how many it pushed, or -1 to drop the event
// (it must push nothing then).
template <typename Push>
int deliverObjectEvent(LuaStack* stack, void* data, HandlerType type, bool needValue, Push push) {
    // Every event routed here is read as ObjectScriptData. The value is checked before the handler
    // lookup, so a payload without one costs no lookup when `needValue` is true.
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || (needValue && !basic->value)) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    // A push may reject the payload after inspecting it (e.g. a node action outside 0..4) by
    // returning -1. It must then have pushed nothing, since no clean follows on that path.
    int args = push(*basic);
    if (args < 0) {
        return 0;
    }
    return callAndClean(stack, handler, args);
}

// The director's purge, once its scenes are gone: what scripts retained and
// never released goes with them (the scripts end with the program), before
// the caches and the view it may use. Linked once: later hooks may chain to
// it, and without a script engine the table it empties is empty.
void (*s_previousPurgeDirector)(Director*) = nullptr;
// Guards against a second link. If linkScriptPurge ran again after a later engine was made, the
// saved previous hook would be releaseScriptRetainsWithDirector itself, and the purge would call
// itself forever.
bool s_purgeLinked = false;

// Drops the script retains first, then runs whatever hook was installed before, so earlier purge
// hooks still run after the retained objects are gone.
void releaseScriptRetainsWithDirector(Director* director) {
    bind::dropAllScriptRetains();
    if (s_previousPurgeDirector) {
        s_previousPurgeDirector(director);
    }
}

void linkScriptPurge() {
    if (s_purgeLinked) {
        return;
    }
    s_purgeLinked = true;
    // The hook already in place is saved and chained from ours rather than replaced outright.
    s_previousPurgeDirector = Director::hooks().purgeDirector;
    Director::hooks().purgeDirector = &releaseScriptRetainsWithDirector;
}

} // namespace

// The singleton getInstance hands out; it is set back to null only when that same engine is
// destroyed.
LuaEngine* LuaEngine::_defaultEngine = nullptr;

// Made lazily with nothrow new. If allocation fails, null is returned and the next call tries
// again.
LuaEngine* LuaEngine::getInstance() {
    if (!_defaultEngine) {
        _defaultEngine = new (std::nothrow) LuaEngine();
        if (_defaultEngine) {
            _defaultEngine->init();
        }
    }
    return _defaultEngine;
}

// The purge hook is linked before the stack is made. The engine keeps its own reference to the
// stack, released in the destructor; the result is false only when no stack could be made.
bool LuaEngine::init() {
    linkScriptPurge();
    _stack = LuaStack::create();
    if (_stack) {
        _stack->retain();
    }
    return _stack != nullptr;
}

LuaEngine::~LuaEngine() {
    // The state closes first (when endScripts has not closed it): its
    // finalizers find what the scripts retained as it was during the run.
    if (_stack) {
        _stack->close();
    }
    // What the scripts retained and never released ends with them. The end
    // of the run closes the state before the director's purge, which did
    // this when the state outlived it. Their destructors drop handlers that
    // went with the state: the closed stack, kept until they are gone,
    // answers those calls with nothing.
    bind::dropAllScriptRetains();
    // Script references are forgotten after the retains are dropped. The stack is then released
    // and its pointer nulled, so the later removeScriptHandler guard sees no stack.
    bind::forgetAllScriptReferences();
    KILN_SAFE_RELEASE_NULL(_stack);
    // Only clears the singleton when this engine is that singleton, so destroying another engine
    // leaves getInstance's answer alone.
    if (_defaultEngine == this) {
        _defaultEngine = nullptr;
    }
}

// Full cleanup when a scripted object goes away, in this order: its touch-node entry, its script
// references, its handle in the state (when a stack exists), and every handler it registered.
void LuaEngine::removeScriptObjectByObject(Ref* object) {
    // Touch event nodes do not retain their nodes: drop a dying node's entry.
    LuaNodeManager::objectDestroyed(object);
    bind::forgetScriptReferences(object);
    if (_stack) {
        _stack->removeScriptObjectByObject(object);
    }
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::objectDying(Ref* object) {
    // Handles go dead now; handlers and the rest go with the object (~Ref).
    if (_stack) {
        _stack->removeScriptObjectByObject(object);
    }
}

void LuaEngine::endScripts() {
    // Closed here rather than with the stack, which the autorelease pool may
    // still hold.
    if (_stack) {
        _stack->close();
    }
}

// Reaches the state only while the stack exists and still reports a state pointer; otherwise the
// call does nothing.
void LuaEngine::plainObjectDying(const void* object) {
    if (_stack && _stack->getLuaState()) {
        bind::plainObjectGone(_stack->getLuaState(), object);
    }
}

void LuaEngine::removeScriptHandler(int handler) {
    // A handler dropped once the state is closed went with it.
    if (_stack) {
        _stack->removeScriptHandler(handler);
    }
}

// These wrappers run one stack call, empty the stack, and return the call's result unchanged.
int LuaEngine::reallocateScriptHandler(int handler) {
    return cleanedAfter(_stack, _stack->reallocateScriptHandler(handler));
}

int LuaEngine::executeString(const char* codes) {
    return cleanedAfter(_stack, _stack->executeString(codes));
}

int LuaEngine::executeScriptFile(const char* filename) {
    return cleanedAfter(_stack, _stack->executeScriptFile(filename));
}

int LuaEngine::executeGlobalFunction(const char* functionName) {
    return cleanedAfter(_stack, _stack->executeGlobalFunction(functionName));
}

bool LuaEngine::handleAssert(const char* msg) {
    return cleanedAfter(_stack, _stack->handleAssert(msg));
}

// Runs inside one entry into the state. The bool travels through enter as 1 or 0 and is read back
// as nonzero.
bool LuaEngine::parseConfig(ConfigType type, const std::string& str) {
    return _stack->enter([&] { return parseConfigHere(type, str) ? 1 : 0; }) != 0;
}

bool LuaEngine::parseConfigHere(ConfigType type, const std::string& str) {
    lua_State* L = _stack->getLuaState();
    // Scripts opt in by defining the global __onParseConfig. Without a function there, the lookup
    // is popped and the answer is false.
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    _stack->pushInt(static_cast<int>(type));
    _stack->pushString(str.c_str());
    // The function is called as (type as an int, text), and a zero result from executeFunction
    // becomes false.
    return _stack->executeFunction(2) != 0;
}

void LuaEngine::addSearchPath(const char* path) { _stack->addSearchPath(path); }
void LuaEngine::addLuaLoader(lua_CFunction func) { _stack->addLuaLoader(func); }
int LuaEngine::reload(const char* moduleFileName) { return _stack->reload(moduleFileName); }

// The observer is looked up by name, with null read as the empty string. Without a handler,
// nothing enters the state.
int LuaEngine::executeNotificationEvent(LegacyNotificationCenter* center, const char* name) {
    int handler = center->getObserverHandlerByName(name ? name : "");
    if (!handler) {
        return 0;
    }
    // Two cleans happen here: callAndClean cleans right after the call, and the outer cleanedAfter
    // cleans again after enter returns.
    return cleanedAfter(_stack, _stack->enter([&] {
        _stack->pushString(name);
        return callAndClean(_stack, handler, 1);
    }));
}

// The node argument is ignored, and a zero handler returns before entering the state; the script
// receives dt alone.
int LuaEngine::executeSchedule(int handler, float dt, Node*) {
    if (!handler) {
        return 0;
    }
    return cleanedAfter(_stack, _stack->enter([&] {
        _stack->pushFloat(dt);
        return callAndClean(_stack, handler, 1);
    }));
}

int LuaEngine::executeEvent(int handler, const char* eventName, Ref* eventSource,
                            const char* eventSourceClassName) {
    return cleanedAfter(_stack, _stack->enter([&] {
        _stack->pushString(eventName);
        // The source is pushed under its given class name or as "cc.Ref", and the argument count
        // follows: 1 without a source, 2 with one.
        if (eventSource) {
            _stack->pushObject(eventSource, eventSourceClassName ? eventSourceClassName : "cc.Ref");
        }
        return callAndClean(_stack, handler, eventSource ? 2 : 1);
    }));
}

// Every event runs as one entry into the script state: the pushes of its
// values included (see LuaStack::enter).
int LuaEngine::sendEvent(ScriptEvent* evt) {
    // A null event returns 0 without entering the state.
    if (!evt) {
        return 0;
    }
    return _stack->enter([&] { return sendEventHere(evt); });
}

int LuaEngine::sendEventHere(ScriptEvent* evt) {
    // Event types not listed here return 0 with nothing pushed.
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

int LuaEngine::handleNodeEvent(void* data) {
    // The node action code indexes this array: 0 gives "enter" and 4 gives "cleanup", and any
    // other code drops the event.
    static const char* const kActions[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                           "cleanup"};
    return deliverObjectEvent(_stack, data, HandlerType::NODE_EVENT, true, [this](ObjectScriptData& basic) {
        int action = *static_cast<int*>(basic.value);
        if (action < 0 || action > 4) {
            return -1;
        }
        _stack->pushString(kActions[action]);
        return 1;
    });
}

int LuaEngine::handleMenuClickedEvent(void* data) {
    return deliverObjectEvent(_stack, data, HandlerType::MENU_ITEM_TAP, false,
                              [this](ObjectScriptData& basic) {
        // The handler receives (tag, item); for example, an item tagged 3 calls handler(3, item).
        auto* item = static_cast<Node*>(basic.nativeObject);
        _stack->pushInt(item->getTag());
        _stack->pushObject(item, "cc.MenuItem");
        return 2;
    });
}

int LuaEngine::handleCallFuncActionEvent(void* data) {
    return deliverObjectEvent(_stack, data, HandlerType::CALL_FUNC_ACTION, false,
                              [this](ObjectScriptData& basic) {
        // A call-func event without a target node still calls the handler, with no arguments.
        if (!basic.value) {
            return 0;
        }
        _stack->pushObject(static_cast<Node*>(basic.value), "cc.Node");
        return 1;
    });
}

// The handler comes straight from the payload rather than from ScriptHandlerMgr, and it is called
// with the elapsed time alone.
int LuaEngine::handleScheduler(void* data) {
    auto* schedule = static_cast<ScheduleScriptData*>(data);
    if (!schedule) {
        return 0;
    }
    _stack->pushFloat(schedule->elapse);
    return callAndClean(_stack, schedule->handler, 1);
}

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
    // The handler receives (phase, x, y), with x and y in GL coordinates.
    Vec2 pt = touchPointInGL(static_cast<Touch*>(touchData->touch));
    _stack->pushString(phase);
    _stack->pushFloat(pt.x);
    _stack->pushFloat(pt.y);
    return callAndClean(_stack, handler, 3);
}

int LuaEngine::handleTouchesEvent(void* data) {
    auto* touchesData = static_cast<TouchesScriptData*>(data);
    if (!touchesData || !touchesData->nativeObject || !touchesData->touches) {
        return 0;
    }
    // `touches` is an opaque pointer to a vector of Touch*; an empty vector drops the event before
    // any lookup.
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
    // The points go into one flat array, three entries per touch. Two touches give {x1, y1, id1,
    // x2, y2, id2} at indices 1 to 6, passed after the phase.
    int i = 1;
    for (Touch* touch : touches) {
        Vec2 pt = touchPointInGL(touch);
        lua_pushnumber(L, pt.x);
        lua_rawseti(L, -2, i++);
        lua_pushnumber(L, pt.y);
        lua_rawseti(L, -2, i++);
        lua_pushinteger(L, touch->getID());
        lua_rawseti(L, -2, i++);
    }
    return callAndClean(_stack, handler, 2);
}

int LuaEngine::handleKeypadEvent(void* data) {
    auto* keypad = static_cast<KeypadScriptData*>(data);
    if (!keypad || !keypad->nativeObject) {
        return 0;
    }
    int handler = handlerOf(keypad->nativeObject, HandlerType::LAYER_KEYPAD);
    if (!handler) {
        return 0;
    }
    // Only action types 7 and 18 push a name. Any other type still calls the handler, with no
    // arguments.
    int args = 0;
    if (keypad->actionType == 7) {
        _stack->pushString("backClicked");
        args = 1;
    } else if (keypad->actionType == 18) {
        _stack->pushString("menuClicked");
        args = 1;
    }
    return callAndClean(_stack, handler, args);
}

int LuaEngine::handleAccelerometerEvent(void* data) {
    return deliverObjectEvent(_stack, data, HandlerType::LAYER_ACCELEROMETER, true,
                              [this](ObjectScriptData& basic) {
        // Each component is narrowed to float before it is pushed; handleEventAcc pushes the same
        // fields as full Lua numbers.
        auto* acc = static_cast<Acceleration*>(basic.value);
        _stack->pushFloat(static_cast<float>(acc->x));
        _stack->pushFloat(static_cast<float>(acc->y));
        _stack->pushFloat(static_cast<float>(acc->z));
        _stack->pushFloat(static_cast<float>(acc->timestamp));
        return 4;
    });
}

int LuaEngine::handleCommonEvent(void* data) {
    auto* common = static_cast<CommonScriptData*>(data);
    if (!common || !common->handler) {
        return 0;
    }
    _stack->pushString(common->eventName);
    int args = 1;
    if (common->eventSource) {
        // An empty class name (first character zero) falls back to "cc.Ref".
        const char* className = common->eventSourceClassName[0] ? common->eventSourceClassName : "cc.Ref";
        _stack->pushObject(static_cast<Ref*>(common->eventSource), className);
        args = 2;
    }
    return callAndClean(_stack, common->handler, args);
}

int LuaEngine::handleControlEvent(void* data) {
    auto* basic = static_cast<ObjectScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) {
        return 0;
    }
    // `value` points at the control-event mask. Each of bits 0 to 8 has its own handler type,
    // CONTROL_EVENT_BIT0 plus the bit number.
    int mask = *static_cast<int*>(basic->value);
    int ret = 0;
    // A function registered for several bits of the mask is called once.
    int called[9] = {};
    int calls = 0;
    // Example: with mask 5 and the same function registered on bits 0 and 2, the function is
    // called once, as (object, 5). Each call receives the whole mask, not its own bit.
    for (int i = 0; i <= 8; ++i) {
        if (!(mask & (1 << i))) {
            continue;
        }
        auto type = static_cast<HandlerType>(static_cast<int>(HandlerType::CONTROL_EVENT_BIT0) + i);
        int handler = handlerOf(basic->nativeObject, type);
        if (!handler || std::find(called, called + calls, handler) != called + calls) {
            continue;
        }
        called[calls++] = handler;
        _stack->pushObject(static_cast<Ref*>(basic->nativeObject), "cc.Ref");
        _stack->pushInt(mask);
        // Only the last call's result is kept; the result is 0 when no set bit had a handler.
        ret = callAndClean(_stack, handler, 2);
    }
    return ret;
}

// Like sendEvent, the whole dispatch runs as one entry into the state.
int LuaEngine::handleEvent(HandlerType type, void* data) {
    return _stack->enter([&] { return handleEventHere(type, data); });
}

int LuaEngine::handleEventHere(HandlerType type, void* data) {
    int kind = static_cast<int>(type);
    // The handler type's numeric value picks the family first: 21 to 26 go to the table view
    // handler and 31 to 33 to the assets manager handler, before the named cases below.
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

int LuaEngine::handleEvent(HandlerType type, void* data, int numResults,
                           const std::function<void(lua_State*, int)>& func) {
    return _stack->enter([&] { return handleEventHere(type, data, numResults, func); });
}

int LuaEngine::handleEventHere(HandlerType type, void* data, int numResults,
                               const std::function<void(lua_State*, int)>& func) {
    int kind = static_cast<int>(type);
    // Only handler types 27 to 29 use this form, which asks for results and hands them to `func`;
    // any other type returns 0.
    if (kind < 27 || kind > 29) {
        return 0;
    }
    auto* basic = static_cast<ObjectScriptData*>(data);
    // A numResults below 1 drops the call, since these handlers are called for their answers.
    if (!basic || numResults < 1 || !basic->nativeObject || !basic->value) {
        return 0;
    }
    int handler = handlerOf(basic->nativeObject, type);
    if (!handler) {
        return 0;
    }
    _stack->pushObject(static_cast<Ref*>(basic->nativeObject), "cc.TableView");
    // The cell-count query gets the table view alone and asks for one result. The others also get
    // the payload's index as a long, with one result for TABLE_CELL_AT_INDEX and two otherwise.
    if (type == HandlerType::TABLE_NUMBER_OF_CELLS) {
        return _stack->executeFunction(handler, 1, 1, func);
    }
    auto* payload = static_cast<TableViewPayload*>(basic->value);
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
    // Scroll and zoom pass the table view alone. The other kinds also pass the cell taken from the
    // payload.
    if (type == HandlerType::SCROLL_VIEW_SCROLL || type == HandlerType::SCROLL_VIEW_ZOOM) {
        return _stack->executeFunctionByHandler(handler, 1);
    }
    auto* cell = static_cast<Ref*>(static_cast<TableViewPayload*>(basic->value)->value);
    if (!cell) {
        // The view has already been pushed, so the stack is cleaned before returning without a
        // call.
        _stack->clean();
        return 0;
    }
    _stack->pushObject(cell, "cc.TableViewCell");
    return _stack->executeFunctionByHandler(handler, 2);
}

int LuaEngine::handleAssetsManagerEvent(HandlerType type, void* data) {
    return deliverObjectEvent(_stack, data, type, true, [this, type](ObjectScriptData& basic) {
        // A success event calls the handler with no arguments; the other kinds pass the payload's
        // integer value.
        if (type == HandlerType::ASSETS_MANAGER_SUCCESS) {
            return 0;
        }
        _stack->pushInt(static_cast<AssetsManagerPayload*>(basic.value)->value);
        return 1;
    });
}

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
    // The payload's eventType picks the argument shape. Type 0 passes (armature, movementType,
    // movementID), 1 passes (bone, frame event name, origin frame, current frame), and 2 passes
    // one float; any other type calls nothing.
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
    // The stack is cleaned whatever the type, and the handler's result is dropped, so this returns
    // 0 every time.
    _stack->clean();
    return 0;
}

int LuaEngine::handleEventAcc(void* data) {
    return deliverObjectEvent(_stack, data, HandlerType::LISTENER_ACCELERATION, true,
                              [this](ObjectScriptData& basic) {
        // Five arguments: the event object, then x, y, z and timestamp, pushed as Lua numbers
        // without narrowing to float.
        auto* payload = static_cast<AccelerationPayload*>(basic.value);
        lua_State* L = _stack->getLuaState();
        _stack->pushObject(payload->event, "cc.Event");
        lua_pushnumber(L, payload->acc->x);
        lua_pushnumber(L, payload->acc->y);
        lua_pushnumber(L, payload->acc->z);
        lua_pushnumber(L, payload->acc->timestamp);
        return 5;
    });
}

int LuaEngine::handleEventCustom(void* data) {
    return deliverObjectEvent(_stack, data, HandlerType::LISTENER_CUSTOM, true,
                              [this](ObjectScriptData& basic) {
        _stack->pushObject(static_cast<EventCustom*>(basic.value), "cc.EventCustom");
        return 1;
    });
}

int LuaEngine::handleEventKeyboard(HandlerType type, void* data) {
    return deliverObjectEvent(_stack, data, type, true, [this](ObjectScriptData& basic) {
        auto* payload = static_cast<KeyboardPayload*>(basic.value);
        // The order is (keyCode, event).
        _stack->pushInt(payload->keyCode);
        _stack->pushObject(payload->event, "cc.Event");
        return 2;
    });
}

int LuaEngine::handleEventTouch(HandlerType type, void* data) {
    return deliverObjectEvent(_stack, data, type, true, [this](ObjectScriptData& basic) {
        auto* payload = static_cast<TouchPayload*>(basic.value);
        // A missing touch or event drops the event with nothing pushed.
        if (!payload->touch || !payload->event) {
            return -1;
        }
        _stack->pushObject(payload->touch, "cc.Touch");
        _stack->pushObject(payload->event, "cc.Event");
        return 2;
    });
}

int LuaEngine::handleEventTouches(HandlerType type, void* data) {
    return deliverObjectEvent(_stack, data, type, true, [this](ObjectScriptData& basic) {
        auto* payload = static_cast<TouchesPayload*>(basic.value);
        // No event or an empty touch list drops the event. Otherwise the handler gets an array of
        // cc.Touch objects at 1 to n, then the event.
        if (!payload->event || payload->touches.empty()) {
            return -1;
        }
        lua_State* L = _stack->getLuaState();
        lua_newtable(L);
        int i = 1;
        for (Touch* touch : payload->touches) {
            // The rawseti at -2 relies on pushObject leaving exactly one value above the table.
            _stack->pushObject(touch, "cc.Touch");
            lua_rawseti(L, -2, i++);
        }
        _stack->pushObject(payload->event, "cc.Event");
        return 2;
    });
}

// All four mouse handler types receive the event alone, and a payload without an event is dropped.
int LuaEngine::handleEventMouse(HandlerType type, void* data) {
    return deliverObjectEvent(_stack, data, type, true, [this](ObjectScriptData& basic) {
        auto* payload = static_cast<MousePayload*>(basic.value);
        if (!payload->event) {
            return -1;
        }
        _stack->pushObject(payload->event, "cc.Event");
        return 1;
    });
}

} // namespace kiln
