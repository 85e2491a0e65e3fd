// Event listeners whose callbacks are Lua functions. Each function becomes a
// handler id stored under the listener and a handler kind; the listener's
// engine callback is a forwarder that hands the event to the script engine,
// which finds the id and calls the function.
#include <new>
#include <string>
#include <vector>

#include "core/Acceleration.h"
#include "core/Event.h"
#include "core/EventCustom.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Touch.h"
#include "scripting/lua-bindings/manual/cc/LuaCoreManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace {

using kiln::Event;
using kiln::LuaEngine;
using kiln::ScriptHandlerMgr;
using kiln::bind::BindError;
using kiln::bind::kCountManual;
using Kind = ScriptHandlerMgr::HandlerType;

// Wraps the listener and the event's payload and hands them to the Lua engine under the handler
// kind. The engine's result is returned, and only the touch-began binding uses it. The payload
// lives on the caller's stack only for the duration of the call.
int forward(kiln::EventListener* listener, Kind kind, void* payload) {
    kiln::ObjectScriptData data(listener, payload);
    return LuaEngine::getInstance()->handleEvent(kind, &data);
}

// Points the listener's engine callback of `kind` at the forwarder.
void bindCallback(kiln::EventListenerKeyboard* l, Kind kind) {
    // KEY_PRESSED sets onKeyPressed, and every other kind sets onKeyReleased.
    auto cb = [l, kind](kiln::EventKeyboard::KeyCode code, Event* event) {
        kiln::KeyboardPayload payload{static_cast<int>(code), event};
        forward(l, kind, &payload);
    };
    (kind == Kind::LISTENER_KEY_PRESSED ? l->onKeyPressed : l->onKeyReleased) = cb;
}

void bindCallback(kiln::EventListenerTouchOneByOne* l, Kind kind) {
    // Began is bound separately because its callback must return whether the script took the
    // touch; a nonzero result means yes.
    if (kind == Kind::LISTENER_TOUCH_BEGAN) {
        l->onTouchBegan = [l, kind](kiln::Touch* touch, Event* event) {
            kiln::TouchPayload payload{touch, event};
            return forward(l, kind, &payload) != 0;
        };
        return;
    }
    auto cb = [l, kind](kiln::Touch* touch, Event* event) {
        kiln::TouchPayload payload{touch, event};
        forward(l, kind, &payload);
    };
    // Moved and ended are matched exactly; any other kind falls through to cancelled.
    if (kind == Kind::LISTENER_TOUCH_MOVED) {
        l->onTouchMoved = cb;
    } else if (kind == Kind::LISTENER_TOUCH_ENDED) {
        l->onTouchEnded = cb;
    } else {
        l->onTouchCancelled = cb;
    }
}

void bindCallback(kiln::EventListenerTouchAllAtOnce* l, Kind kind) {
    auto cb = [l, kind](const std::vector<kiln::Touch*>& touches, Event* event) {
        kiln::TouchesPayload payload{touches, event};
        forward(l, kind, &payload);
    };
    // Any kind not matched, not only TOUCHES_CANCELLED, binds onTouchesCancelled.
    switch (kind) {
    case Kind::LISTENER_TOUCHES_BEGAN: l->onTouchesBegan = cb; break;
    case Kind::LISTENER_TOUCHES_MOVED: l->onTouchesMoved = cb; break;
    case Kind::LISTENER_TOUCHES_ENDED: l->onTouchesEnded = cb; break;
    default: l->onTouchesCancelled = cb; break;
    }
}

void bindCallback(kiln::EventListenerMouse* l, Kind kind) {
    auto cb = [l, kind](Event* event) {
        kiln::MousePayload payload{event};
        forward(l, kind, &payload);
    };
    // TYPE1 binds down, TYPE2 up, TYPE3 move, and any other kind binds scroll.
    switch (kind) {
    case Kind::LISTENER_MOUSE_TYPE1: l->onMouseDown = cb; break;
    case Kind::LISTENER_MOUSE_TYPE2: l->onMouseUp = cb; break;
    case Kind::LISTENER_MOUSE_TYPE3: l->onMouseMove = cb; break;
    default: l->onMouseScroll = cb; break;
    }
}

// The handler kinds each listener class takes, in the order clone copies them.
template <class T>
struct Kinds;
// Each specialisation pairs the accepted kinds with the Lua class name used to check self and to
// push new objects.
template <>
struct Kinds<kiln::EventListenerKeyboard> {
    static constexpr Kind list[] = {Kind::LISTENER_KEY_PRESSED, Kind::LISTENER_KEY_RELEASED};
    static constexpr const char* type = "cc.EventListenerKeyboard";
};
template <>
struct Kinds<kiln::EventListenerTouchOneByOne> {
    static constexpr Kind list[] = {Kind::LISTENER_TOUCH_BEGAN, Kind::LISTENER_TOUCH_MOVED,
                                    Kind::LISTENER_TOUCH_ENDED, Kind::LISTENER_TOUCH_CANCELLED};
    static constexpr const char* type = "cc.EventListenerTouchOneByOne";
};
template <>
struct Kinds<kiln::EventListenerTouchAllAtOnce> {
    static constexpr Kind list[] = {Kind::LISTENER_TOUCHES_BEGAN, Kind::LISTENER_TOUCHES_MOVED,
                                    Kind::LISTENER_TOUCHES_ENDED, Kind::LISTENER_TOUCHES_CANCELLED};
    static constexpr const char* type = "cc.EventListenerTouchAllAtOnce";
};
template <>
struct Kinds<kiln::EventListenerMouse> {
    // Not in numeric order: clone copies down, move, scroll, then up.
    static constexpr Kind list[] = {Kind::LISTENER_MOUSE_TYPE1, Kind::LISTENER_MOUSE_TYPE3,
                                    Kind::LISTENER_MOUSE_TYPE4, Kind::LISTENER_MOUSE_TYPE2};
    static constexpr const char* type = "cc.EventListenerMouse";
};

// Each bindCallback sends unmatched kinds to a default slot, so this check is what stops, for
// example, a touch kind from being bound onto a keyboard listener's release callback.
template <class T>
bool acceptsKind(int kind) {
    for (Kind k : Kinds<T>::list) {
        if (static_cast<int>(k) == kind) {
            return true;
        }
    }
    return false;
}

// Copies one script handler onto a new listener: a second id for the same Lua
// function, so that each listener releases its own.
template <class T>
void cloneHandler(T* source, T* target, Kind kind) {
    // A null source or target copies nothing.
    if (!source || !target) {
        return;
    }
    // A kind with no stored handler reads as 0 and is skipped, so the copy gets callbacks only for
    // kinds the source has.
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(source, kind);
    if (!handler) {
        return;
    }
    int copy = LuaEngine::getInstance()->reallocateScriptHandler(handler);
    ScriptHandlerMgr::getInstance()->addObjectHandler(target, copy, kind);
    // The callback is bound only after the new id is stored, in the same order
    // registerScriptHandler uses.
    bindCallback(target, kind);
}

// Takes no arguments after the class table.
template <class T>
int create(lua_State* L, const char* label) {
    return kiln::bind::framed(L, [&](BindError& err) -> int {
        int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count(label, argc, 0, kCountManual);
        }
        // A null from create ends the call with no value pushed.
        T* listener = T::create();
        if (!listener) {
            return 0;
        }
        kiln::bind::pushObject<T>(L, Kinds<T>::type, listener);
        return 1;
    });
}

template <class T>
int registerScriptHandler(lua_State* L, const char* function, const char* label) {
    return kiln::bind::withSelf<T>(L, Kinds<T>::type, function, [&](T* listener, int argc, BindError& err) {
        // Stack slot 2 holds the function and slot 3 the numeric kind.
        if (argc != 2) {
            return err.count(label, argc, 2, kCountManual);
        }
        // The kind is checked before the function is referenced: a refused
        // kind leaves no handler id behind.
        int kind = kiln::luaconv::clampToInt32(tolua_tonumber(L, 3, 0));
        // A refused kind returns without error and without pushing anything.
        if (!acceptsKind<T>(kind)) {
            return 0;
        }
        int handler = toluafix_ref_function(L, 2, 0);
        // The id is stored under the listener and kind before the callback is bound, so the
        // forwarder's event can be matched to it from the first call.
        ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, static_cast<Kind>(kind));
        bindCallback(listener, static_cast<Kind>(kind));
        return 0;
    });
}

template <class T>
int clone(lua_State* L, const char* function, const char* label) {
    return kiln::bind::withSelf<T>(L, Kinds<T>::type, function, [&](T* listener, int argc, BindError& err) {
        if (argc != 0) {
            return err.count(label, argc, 0, kCountManual);
        }
        T* copy = T::create();
        if (!copy) {
            return 0;
        }
        // Only script handlers are carried to the copy, plus the swallow flag for one-by-one touch
        // listeners; nothing else of the source is copied here.
        for (Kind kind : Kinds<T>::list) {
            cloneHandler(listener, copy, kind);
        }
        if constexpr (std::is_same_v<T, kiln::EventListenerTouchOneByOne>) {
            copy->setSwallowTouches(listener->isSwallowTouches());
        }
        kiln::bind::pushObject<T>(L, Kinds<T>::type, copy);
        return 1;
    });
}

// Generates, for one listener class, its create, registerScriptHandler and clone entry points and
// the k<Class>Additions table that registerListenerAdditions installs.
#define KILN_LISTENER_FUNCTIONS(Class)                                                                    \
    int Class##_create(lua_State* L) { return create<kiln::Class>(L, "cc." #Class ":create"); }          \
    int Class##_registerScriptHandler(lua_State* L) {                                                   \
        return registerScriptHandler<kiln::Class>(L, "tolua_kiln_" #Class "_registerScriptHandler",       \
                                                  "cc." #Class ":registerScriptHandler");               \
    }                                                                                                   \
    int Class##_clone(lua_State* L) {                                                                   \
        return clone<kiln::Class>(L, "tolua_kiln_" #Class "_clone", "cc." #Class ":clone");              \
    }                                                                                                   \
    const luaL_Reg k##Class##Additions[] = {{"create", Class##_create},                                \
                                            {"registerScriptHandler", Class##_registerScriptHandler},   \
                                            {"clone", Class##_clone},                                   \
                                            {nullptr, nullptr}};

// Expanded once per listener class that takes kind-based script handlers; the custom and
// acceleration listeners are bound by hand below.
KILN_LISTENER_FUNCTIONS(EventListenerKeyboard)
KILN_LISTENER_FUNCTIONS(EventListenerTouchOneByOne)
KILN_LISTENER_FUNCTIONS(EventListenerTouchAllAtOnce)
KILN_LISTENER_FUNCTIONS(EventListenerMouse)
#undef KILN_LISTENER_FUNCTIONS

// A custom listener whose callback forwards to the handler of kind 37.
kiln::EventListenerCustom* createLuaCustomListener(const std::string& eventName) {
    // The nothrow new is followed by init so that the callback can capture the listener's own
    // pointer; a failed allocation returns null.
    auto* listener = new (std::nothrow) kiln::EventListenerCustom();
    if (!listener) {
        return nullptr;
    }
    if (!listener->init(eventName, [listener](kiln::EventCustom* event) {
            // The custom event itself is the payload, not a wrapper struct as the other listener
            // kinds use.
            forward(listener, Kind::LISTENER_CUSTOM, event);
        })) {
        // On a failed init the listener is deleted directly, since it has not yet been
        // autoreleased.
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

// An acceleration listener whose callback forwards to the handler of kind 36.
kiln::EventListenerAcceleration* createLuaAccelerationListener() {
    // Same construction as the custom listener: nothrow new, an init whose callback captures the
    // listener, and a direct delete on failure.
    auto* listener = new (std::nothrow) kiln::EventListenerAcceleration();
    if (!listener) {
        return nullptr;
    }
    if (!listener->init([listener](kiln::Acceleration* acc, Event* event) {
            kiln::AccelerationPayload payload{acc, event};
            forward(listener, Kind::LISTENER_ACCELERATION, &payload);
        })) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

int customCreate(lua_State* L) {
    return kiln::bind::framed(L, [&](BindError& err) -> int {
        int argc = lua_gettop(L) - 1;
        if (argc != 2) {
            return err.count("cc.EventListenerCustom:create", argc, 2, kCountManual);
        }
        // Slot 2 gives the event name and slot 3 the function.
        auto* listener = createLuaCustomListener(kiln::bind::textOrEmpty(L, 2));
        if (listener) {
            // The function is referenced only when a listener was made, so a failed build leaves
            // no handler id.
            ScriptHandlerMgr::getInstance()->addObjectHandler(listener, toluafix_ref_function(L, 3, 0),
                                                              Kind::LISTENER_CUSTOM);
        }
        kiln::bind::pushObject<kiln::EventListenerCustom>(L, "cc.EventListenerCustom", listener);
        return 1;
    });
}

int accelerationCreate(lua_State* L) {
    return kiln::bind::framed(L, [&](BindError& err) -> int {
        int argc = lua_gettop(L) - 1;
        if (argc != 1) {
            return err.count("cc.EventListenerAcceleration:create", argc, 1, kCountManual);
        }
        auto* listener = createLuaAccelerationListener();
        // Slot 2 holds the function; as with the custom listener, it is referenced only when
        // creation succeeded.
        if (listener) {
            ScriptHandlerMgr::getInstance()->addObjectHandler(listener, toluafix_ref_function(L, 2, 0),
                                                              Kind::LISTENER_ACCELERATION);
        }
        kiln::bind::pushObject<kiln::EventListenerAcceleration>(L, "cc.EventListenerAcceleration", listener);
        return 1;
    });
}

const luaL_Reg kCustomAdditions[] = {{"create", customCreate}, {nullptr, nullptr}};
const luaL_Reg kAccelerationAdditions[] = {{"create", accelerationCreate}, {nullptr, nullptr}};

} // namespace

namespace kiln::manual {

// Installs the generated tables for the four listener classes and the create functions of the
// custom and acceleration listeners.
void registerListenerAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.EventListenerKeyboard", kEventListenerKeyboardAdditions);
    bind::addFunctions(L, "cc.EventListenerTouchOneByOne", kEventListenerTouchOneByOneAdditions);
    bind::addFunctions(L, "cc.EventListenerTouchAllAtOnce", kEventListenerTouchAllAtOnceAdditions);
    bind::addFunctions(L, "cc.EventListenerMouse", kEventListenerMouseAdditions);
    bind::addFunctions(L, "cc.EventListenerCustom", kCustomAdditions);
    bind::addFunctions(L, "cc.EventListenerAcceleration", kAccelerationAdditions);
}

} // namespace kiln::manual
