/*
 * Keeps, for each native object pointer, a list of (kind, handler id) pairs and exposes it to Lua
 * as the class "ScriptHandlerMgr". Storing a handler under a kind first removes the one already
 * held there. A removal releases an id through the Lua engine only once no remaining pair of that
 * object names it. Custom kinds are handed out per object from CUSTOM_FIRST upward. The Lua
 * functions check their arguments with tolua++, turn the script's number into a kind, resolve the
 * Ref argument and then call the lazily built singleton registry.
 */
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/Log.h"
#include "core/Ref.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {

// The singleton: null until getInstance first runs, and null again after destroyInstance.
ScriptHandlerMgr* ScriptHandlerMgr::_scriptHandlerMgr = nullptr;

namespace {
// Objects can outlive the Lua engine at shutdown; their handlers died with its
// state, and asking for the engine here would build a new one.
void releaseHandler(int id) {
    if (LuaEngine* engine = LuaEngine::peekInstance()) {
        engine->removeScriptHandler(id);
    }
}

// A linear scan: true when any remaining pair still names the id, whatever its kind.
bool holdsHandler(const std::vector<std::pair<ScriptHandlerMgr::HandlerType, int>>& pairs, int id) {
    for (const auto& pair : pairs) {
        if (pair.second == id) {
            return true;
        }
    }
    return false;
}
} // namespace

// With nothrow new, a failed allocation leaves the pointer null, so callers may receive nullptr
// and the next call tries again.
ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (!_scriptHandlerMgr) {
        _scriptHandlerMgr = new (std::nothrow) ScriptHandlerMgr();
    }
    return _scriptHandlerMgr;
}

// Frees the map without releasing any handler id; a later getInstance builds an empty registry.
void ScriptHandlerMgr::destroyInstance() {
    delete _scriptHandlerMgr;
    _scriptHandlerMgr = nullptr;
}

// Answers the id of the first pair with this kind, or 0 for a null or unknown object or a missing
// kind.
int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) const {
    if (!object || _mapObjectHandlers.empty()) {
        return 0;
    }
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) {
        return 0;
    }
    for (const HandlerPair& pair : it->second) {
        if (pair.first == type) {
            return pair.second;
        }
    }
    return 0;
}

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type) {
    if (!object) {
        return;
    }
    // Removing first keeps at most one pair per kind, releasing the replaced id unless another
    // kind of the object still holds it.
    removeObjectHandler(object, type);
    // operator[] creates the object's entry on its first handler.
    _mapObjectHandlers[object].emplace_back(type, handler);
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type) {
    if (!object || _mapObjectHandlers.empty()) {
        return;
    }
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) {
        return;
    }
    VecHandlerPairs& pairs = it->second;
    // erase invalidates the iterator, so the loop returns right after it; only the first pair of
    // the kind goes.
    for (auto p = pairs.begin(); p != pairs.end(); ++p) {
        if (p->first == type) {
            int id = p->second;
            pairs.erase(p);
            // One function may serve several kinds (a control's event bits):
            // it goes only with the last kind that names it.
            if (!holdsHandler(pairs, id)) {
                releaseHandler(id);
            }
            return;
        }
    }
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    if (!object || _mapObjectHandlers.empty()) {
        return;
    }
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) {
        return;
    }
    // The pairs are moved out and the entry erased before any release runs.
    VecHandlerPairs pairs = std::move(it->second);
    _mapObjectHandlers.erase(it);
    for (size_t i = 0; i < pairs.size(); ++i) {
        int id = pairs[i].second;
        bool releasedBefore = false;
        // An id listed under several kinds is released only at its first position: pairs
        // {(7,5),(8,5),(16,9)} release 5 at i=0, skip it at i=1, and release 9 at i=2.
        for (size_t j = 0; j < i && !releasedBefore; ++j) {
            releasedBefore = pairs[j].second == id;
        }
        if (!releasedBefore) {
            releaseHandler(id);
        }
    }
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler) {
    // The next kind follows the highest custom kind the object holds, so a
    // custom kind never lands on a built-in one or on another handler.
    const int first = static_cast<int>(HandlerType::CUSTOM_FIRST);
    VecHandlerPairs& pairs = _mapObjectHandlers[object];
    // Starting one below CUSTOM_FIRST makes an object with only built-in kinds get CUSTOM_FIRST,
    // since every built-in kind is lower.
    int highest = first - 1;
    for (const HandlerPair& pair : pairs) {
        highest = std::max(highest, static_cast<int>(pair.first));
    }
    // Widened to 64 bits so a held INT_MAX cannot overflow the +1; kinds {0, 10000, 10003} give
    // 10004.
    int64_t kind = static_cast<int64_t>(highest) + 1;
    if (kind > INT_MAX) {
        // A script stored a handler under the last kind: take the lowest
        // custom kind the object leaves free.
        std::vector<int> taken;
        for (const HandlerPair& pair : pairs) {
            if (static_cast<int>(pair.first) >= first) {
                taken.push_back(static_cast<int>(pair.first));
            }
        }
        // Over the sorted kinds, each one not above the candidate moves the candidate past it, and
        // the first gap stops the walk: {10000, 10001, 10003, INT_MAX} gives 10002, and duplicates
        // leave the result unchanged.
        std::sort(taken.begin(), taken.end());
        kind = first;
        for (int used : taken) {
            if (used > kind) {
                break;
            }
            kind = static_cast<int64_t>(used) + 1;
        }
        // Only when every kind from CUSTOM_FIRST to INT_MAX is held: the id is released and
        // CUSTOM_FIRST is answered with nothing stored.
        if (kind > INT_MAX) {
            log("ScriptHandlerMgr::addCustomHandler: every custom kind of the object is taken; "
                "the handler is dropped");
            releaseHandler(handler);
            return HandlerType::CUSTOM_FIRST;
        }
    }
    auto type = static_cast<HandlerType>(static_cast<int>(kind));
    pairs.emplace_back(type, handler);
    return type;
}

bool ScriptHandlerMgr::anyKindFromScript(double number, HandlerType* out) {
    // trunc cuts toward zero as a cast does, so -3.7 becomes -3; the negated range test also
    // rejects NaN, since every comparison with NaN is false.
    const double kind = std::trunc(number);
    if (!(kind >= static_cast<double>(INT_MIN) && kind <= static_cast<double>(INT_MAX))) {
        return false;
    }
    *out = static_cast<HandlerType>(static_cast<int>(kind));
    return true;
}

bool ScriptHandlerMgr::kindFromScript(double number, int base, int limit, HandlerType* out) {
    // In doubles: the sum of any int base and a cut number is exact or far
    // out of range, never wrapped.
    const double kind = static_cast<double>(base) + std::trunc(number);
    // With base 7, number 2.9 gives 9.0, which is accepted when the limit is above 9; number -8
    // gives -1 and is rejected.
    if (!(kind >= 0 && kind < static_cast<double>(limit))) {
        return false;
    }
    *out = static_cast<HandlerType>(static_cast<int>(kind));
    return true;
}

} // namespace kiln

namespace {

using kiln::ScriptHandlerMgr;

// Every function raises its errors through the binding frame: tolua++'s
// argument errors and the invalid-object error keep their texts.
int getInstance(lua_State* L) {
    return kiln::bind::run(L, "getInstance", [&](kiln::bind::BindError& err) -> int {
        tolua_Error record;
        // Argument 1 must be the class table itself (a static call), and nothing may follow it.
        if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &record) || !tolua_isnoobj(L, 2, &record)) {
            return err.toluaError("#ferror in function 'getInstance'.", record);
        }
        tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
        return 1;
    });
}

int registerScriptHandler(lua_State* L) {
    return kiln::bind::run(L, "registerScriptHandler", [&](kiln::bind::BindError& err) -> int {
        tolua_Error record;
        // Expected stack: the registry userdata, a cc.Ref object, a Lua function, a number kind,
        // and nothing more.
        if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &record) ||
            !tolua_isusertype(L, 2, "cc.Ref", 0, &record) ||
            !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &record) || !tolua_isnumber(L, 4, 0, &record) ||
            !tolua_isnoobj(L, 5, &record)) {
            return err.toluaError("#ferror in function 'registerScriptHandler'.", record);
        }
        auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
        if (!self) {
            return err.message("invalid 'scriptHanlderMgr' in function "
                               "'tolua_Kiln_ScriptHandlerMgr_registerScriptHandler00'\n");
        }
        // Any kind an int holds, negative ones included: lookups only compare
        // kinds, and custom kinds are made from the custom range alone.
        ScriptHandlerMgr::HandlerType kind{};
        // The kind is checked before the object argument is resolved, so an out-of-range kind is
        // reported first.
        if (!ScriptHandlerMgr::anyKindFromScript(tolua_tonumber(L, 4, 0), &kind)) {
            return err.argument(4, "handler kind out of range");
        }
        void* object = kiln::bind::storedArgument(L, 2, "cc.Ref");
        if (kiln::bind::goneArgumentNotedHere(L)) {
            return 0;  // the frame raises it
        }
        // Stores the function in the function mapping table under a fresh id (ids start at 1 and
        // are never reused), which the registry then owns until it is released.
        int handler = toluafix_ref_function(L, 3, 0);
        self->addObjectHandler(object, handler, kind);
        return 0;
    });
}

int unregisterScriptHandler(lua_State* L) {
    return kiln::bind::run(L, "unregisterScriptHandler", [&](kiln::bind::BindError& err) -> int {
        tolua_Error record;
        if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &record) ||
            !tolua_isusertype(L, 2, "cc.Ref", 0, &record) || !tolua_isnumber(L, 3, 0, &record) ||
            !tolua_isnoobj(L, 4, &record)) {
            return err.toluaError("#ferror in function 'unregisterScriptHandler'.", record);
        }
        auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
        if (!self) {
            return err.message("invalid 'scriptHanlderMgr' in function "
                               "'tolua_Kiln_ScriptHandlerMgr_unregisterScriptHandler00'\n");
        }
        ScriptHandlerMgr::HandlerType kind{};
        if (!ScriptHandlerMgr::anyKindFromScript(tolua_tonumber(L, 3, 0), &kind)) {
            return err.argument(3, "handler kind out of range");
        }
        void* object = kiln::bind::storedArgument(L, 2, "cc.Ref");
        if (kiln::bind::goneArgumentNotedHere(L)) {
            return 0;
        }
        // An unknown object or kind does nothing; the id is released only when no other kind of
        // the object still names it.
        self->removeObjectHandler(object, kind);
        return 0;
    });
}

int removeObjectAllHandlers(lua_State* L) {
    return kiln::bind::run(L, "removeObjectAllHandlers", [&](kiln::bind::BindError& err) -> int {
        tolua_Error record;
        if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &record) ||
            !tolua_isusertype(L, 2, "cc.Ref", 0, &record) || !tolua_isnoobj(L, 3, &record)) {
            return err.toluaError("#ferror in function 'removeObjectAllHandlers'.", record);
        }
        auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
        if (!self) {
            return err.message("invalid 'scriptHanlderMgr' in function "
                               "'tolua_Kiln_ScriptHandlerMgr_removeObjectAllHandlers00'\n");
        }
        void* object = kiln::bind::storedArgument(L, 2, "cc.Ref");
        if (kiln::bind::goneArgumentNotedHere(L)) {
            return 0;
        }
        // Releases each distinct id of the object once and forgets the object.
        self->removeObjectAllHandlers(object);
        return 0;
    });
}

} // namespace

// Registers the usertypes, then the "ScriptHandlerMgr" class table in the global module with the
// four functions inside it. Each tolua_beginmodule is paired with a tolua_endmodule.
int tolua_script_handler_mgr_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "ScheduleHandlerDelegate");
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");
    kiln::bind::function(L, "getInstance", getInstance);
    kiln::bind::function(L, "registerScriptHandler", registerScriptHandler);
    kiln::bind::function(L, "unregisterScriptHandler", unregisterScriptHandler);
    kiln::bind::function(L, "removeObjectAllHandlers", removeObjectAllHandlers);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
