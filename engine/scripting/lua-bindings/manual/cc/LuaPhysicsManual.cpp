// The hand-written side of the physics script interface: the records the
// generated physics module reads and pushes, the handles of worlds, joints
// and solve views (cut when their object goes), the contact listeners' script
// handlers, the world's scene, queries and constants, and PHYSICS_INFINITY.
#include <algorithm>
#include <vector>

#include "core/ScriptCallScope.h"
#include "physics/EventListenerPhysicsContact.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsObjectWatch.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/cc/LuaPhysicsConversions.h"
#include "scripting/lua-bindings/manual/cc/LuaPhysicsManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace kiln::bind {

bool arg(lua_State* L, int index, PhysicsMaterial* out) { return luaval_to_physics_material(L, index, out); }

void push(lua_State* L, const PhysicsMaterial& material) { physics_material_to_luaval(L, material); }

void push(lua_State* L, const PhysicsContactData* data) { physics_contactdata_to_luaval(L, data); }

} // namespace kiln::bind

namespace {

using kiln::EventListenerPhysicsContact;
using kiln::PhysicsContact;
using kiln::PhysicsWorld;
using kiln::ScriptHandlerMgr;
using kiln::Vec2;
using kiln::bind::BindError;
using kiln::bind::kCountInstance;
using Kind = ScriptHandlerMgr::HandlerType;

constexpr const char* kWorld = "cc.PhysicsWorld";
constexpr const char* kJoint = "cc.PhysicsJoint";
constexpr const char* kPreSolve = "cc.PhysicsContactPreSolve";
constexpr const char* kPostSolve = "cc.PhysicsContactPostSolve";

// --- handles of worlds and joints ---------------------------------------------------

// The Lua states whose scripts may hold world and joint handles. Left to the
// end of the process: worlds may go while the program's statics are torn down.
std::vector<lua_State*>& watchedStates() {
    static auto* states = new std::vector<lua_State*>();
    return *states;
}

// A world or joint is gone: every handle to it is cut, so that a script
// call through one raises instead of reaching freed memory.
void cutHandles(void* object) {
    for (lua_State* L : watchedStates()) {
        kiln::bind::forgetPlainObject(L, object, kJoint);
        kiln::bind::forgetPlainObject(L, object, kWorld);
    }
}

constexpr const char* kWatchKey = "kiln.physics.watched";

// The collector of the state's watch token: the state is closing.
int stateClosing(lua_State* L) {
    auto* state = static_cast<lua_State**>(lua_touserdata(L, 1));
    if (state) {
        auto& states = watchedStates();
        states.erase(std::remove(states.begin(), states.end(), *state), states.end());
    }
    return 0;
}

// Watches a state until it closes (a token in its registry tells when).
void watchState(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kWatchKey);
    const bool watched = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (watched) {
        return;
    }
    auto* token = static_cast<lua_State**>(lua_newuserdata(L, sizeof(lua_State*)));
    *token = L;
    lua_newtable(L);
    lua_pushcfunction(L, stateClosing);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kWatchKey);
    watchedStates().push_back(L);
    kiln::setPhysicsObjectGoneListener(&cutHandles);
}

// --- calling script functions from the engine --------------------------------------

// A script function called by handler id with arguments that pushArgs
// pushes; `answer` is true when it returned true or a non-zero number.
struct ScriptCall {
    int handler;
    int argc;
    void (*pushArgs)(lua_State* L, const void* args);
    const void* args;
    bool answer;
};

// Runs a ScriptCall inside lua_cpcall: the pushes, the call and reading its
// answer cannot raise past the engine's C++ frames. An error of the function
// itself goes to the script's traceback handler and answers false.
int runScriptCall(lua_State* L) {
    auto* call = static_cast<ScriptCall*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, "__G__TRACKBACK__");
    int traceback = 0;
    if (lua_isfunction(L, -1)) {
        traceback = 1;
    } else {
        lua_pop(L, 1);
    }
    toluafix_get_function_by_refid(L, call->handler);
    if (!lua_isfunction(L, -1)) {
        return 0;
    }
    call->pushArgs(L, call->args);
    if (kiln::bind::protectedCall(L, call->argc, 1, traceback) == 0) {
        const int type = lua_type(L, -1);
        call->answer = type == LUA_TBOOLEAN ? lua_toboolean(L, -1) != 0
                                            : type == LUA_TNUMBER && lua_tonumber(L, -1) != 0;
    }
    return 0;
}

template <class Args>
bool callScript(lua_State* L, int handler, int argc, const Args& args) {
    ScriptCall call{handler, argc, [](lua_State* s, const void* a) { (*static_cast<const Args*>(a))(s); }, &args,
                    false};
    const int top = lua_gettop(L);
    kiln::ScriptCallScope scope;
    kiln::bind::protectedCCall(L, runScriptCall, &call);
    lua_settop(L, top);
    return call.answer;
}

// --- contact handlers ------------------------------------------------------------------

void pushWorld(lua_State* L, PhysicsWorld* world) { kiln::bind::pushObject<PhysicsWorld>(L, kWorld, world); }

// Calls the listener's function of `kind` with the contact and, for the solve
// kinds, the solve view, which is a handle only for the length of the call.
// No function (it was never a function) leaves the contact's answer true.
bool contactHandler(EventListenerPhysicsContact* listener, Kind kind, PhysicsContact& contact, void* solve,
                    const char* solveType) {
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(listener, kind);
    if (!handler) {
        return true;
    }
    lua_State* L = kiln::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    const bool answer = callScript(L, handler, solve ? 2 : 1, [&](lua_State* s) {
        kiln::bind::pushObject<PhysicsContact>(s, "cc.PhysicsContact", &contact);
        if (solve) {
            tolua_pushusertype(s, solve, solveType);
        }
    });
    if (solve) {
        kiln::bind::forgetPlainObject(L, solve, solveType);
    }
    return answer;
}

void bindContactCallback(EventListenerPhysicsContact* l, Kind kind) {
    switch (kind) {
    case Kind::PHYSICS_CONTACT_BEGIN:
        l->onContactBegin = [l](PhysicsContact& contact) {
            return contactHandler(l, Kind::PHYSICS_CONTACT_BEGIN, contact, nullptr, nullptr);
        };
        break;
    case Kind::PHYSICS_CONTACT_PRE_SOLVE:
        l->onContactPreSolve = [l](PhysicsContact& contact, kiln::PhysicsContactPreSolve& solve) {
            return contactHandler(l, Kind::PHYSICS_CONTACT_PRE_SOLVE, contact, &solve, kPreSolve);
        };
        break;
    case Kind::PHYSICS_CONTACT_POST_SOLVE:
        l->onContactPostSolve = [l](PhysicsContact& contact, const kiln::PhysicsContactPostSolve& solve) {
            contactHandler(l, Kind::PHYSICS_CONTACT_POST_SOLVE, contact,
                           const_cast<kiln::PhysicsContactPostSolve*>(&solve), kPostSolve);
        };
        break;
    default:
        l->onContactSeparate = [l](PhysicsContact& contact) {
            contactHandler(l, Kind::PHYSICS_CONTACT_SEPARATE, contact, nullptr, nullptr);
        };
        break;
    }
}

int listenerRegisterScriptHandler(lua_State* L) {
    return kiln::bind::withSelf<EventListenerPhysicsContact>(
        L, "cc.EventListenerPhysicsContact", "lua_kiln_physics_EventListenerPhysicsContact_registerScriptHandler",
        [&](EventListenerPhysicsContact* listener, int argc, BindError& err) {
            if (argc != 2) {
                return err.count("'registerScriptHandler'", argc, 2, kiln::bind::kCountManual);
            }
            // The kind is checked before the function is referenced: another
            // kind leaves no handler id behind.
            const int kind = kiln::luaconv::clampToInt32(tolua_tonumber(L, 3, 0));
            if (kind < static_cast<int>(Kind::PHYSICS_CONTACT_BEGIN) ||
                kind > static_cast<int>(Kind::PHYSICS_CONTACT_SEPARATE)) {
                return 0;
            }
            const int handler = toluafix_ref_function(L, 2, 0);
            ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, static_cast<Kind>(kind));
            bindContactCallback(listener, static_cast<Kind>(kind));
            return 0;
        });
}

// --- the world ---------------------------------------------------------------------------

int worldGetScene(lua_State* L) {
    return kiln::bind::withSelf<PhysicsWorld>(
        L, kWorld, "lua_kiln_physics_PhysicsWorld_getScene", [&](PhysicsWorld* world, int argc, BindError& err) {
            if (argc != 0) {
                return err.count("getScene", argc, 0, kCountInstance);
            }
            kiln::Scene* scene = &world->getScene();
            toluafix_pushusertype_ccobject(L, static_cast<int>(scene->_ID), &scene->_luaID, scene,
                                           kiln::getLuaTypeName(scene, "cc.Scene"));
            return 1;
        });
}

// The function at position 2 under a handler id for the length of a query.
struct QueryFunction {
    lua_State* L;
    int handler;
    explicit QueryFunction(lua_State* state) : L(state), handler(toluafix_ref_function(state, 2, 0)) {}
    ~QueryFunction() {
        if (handler) {
            toluafix_remove_function_by_refid(L, handler);
        }
    }
    QueryFunction(const QueryFunction&) = delete;
    QueryFunction& operator=(const QueryFunction&) = delete;
};

bool readVec2(lua_State* L, BindError& err, int index, Vec2* out) {
    return kiln::bind::argGuarded(L, err, index, [out](lua_State* s, int at) { return luaval_to_vec2(s, at, out); });
}

int worldRayCast(lua_State* L) {
    return kiln::bind::withSelf<PhysicsWorld>(
        L, kWorld, "lua_kiln_physics_PhysicsWorld_rayCast", [&](PhysicsWorld* world, int argc, BindError& err) {
            if (argc != 3) {
                return err.count("rayCast", argc, 3, kCountInstance);
            }
            QueryFunction function(L);
            Vec2 start;
            Vec2 end;
            bool ok = readVec2(L, err, 3, &start);
            ok = err.kind != BindError::Rethrow && readVec2(L, err, 4, &end) && ok;
            if (err.kind == BindError::Rethrow) {
                return -1;
            }
            if (!ok) {
                return 0;
            }
            world->rayCast(
                [&](PhysicsWorld& w, const kiln::PhysicsRayCastInfo& info, void*) {
                    return callScript(L, function.handler, 2, [&](lua_State* s) {
                        pushWorld(s, &w);
                        physics_raycastinfo_to_luaval(s, info);
                    });
                },
                start, end, nullptr);
            return 0;
        });
}

// queryRect and queryPoint: the world and each shape found.
template <class Area, class Read, class Query>
int shapeQuery(lua_State* L, const char* name, const char* function, Read read, Query query) {
    return kiln::bind::withSelf<PhysicsWorld>(L, kWorld, function, [&](PhysicsWorld* world, int argc, BindError& err) {
        if (argc != 2) {
            return err.count(name, argc, 2, kCountInstance);
        }
        QueryFunction script(L);
        Area area{};
        const bool ok = kiln::bind::argGuarded(L, err, 3, [&](lua_State* s, int at) { return read(s, at, &area); });
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        if (!ok) {
            return 0;
        }
        query(*world,
              [&](PhysicsWorld& w, kiln::PhysicsShape& shape, void*) {
                  return callScript(L, script.handler, 2, [&](lua_State* s) {
                      pushWorld(s, &w);
                      toluafix_pushusertype_ccobject(s, static_cast<int>(shape._ID), &shape._luaID, &shape,
                                                     kiln::getLuaTypeName(&shape, "cc.PhysicsShape"));
                  });
              },
              area);
        return 0;
    });
}

int worldQueryRect(lua_State* L) {
    return shapeQuery<kiln::Rect>(
        L, "queryRect", "lua_kiln_physics_PhysicsWorld_queryRect",
        [](lua_State* s, int at, kiln::Rect* out) { return luaval_to_rect(s, at, out); },
        [](PhysicsWorld& world, const kiln::PhysicsQueryRectCallbackFunc& f, const kiln::Rect& rect) {
            world.queryRect(f, rect, nullptr);
        });
}

int worldQueryPoint(lua_State* L) {
    return shapeQuery<Vec2>(
        L, "queryPoint", "lua_kiln_physics_PhysicsWorld_queryPoint",
        [](lua_State* s, int at, Vec2* out) { return luaval_to_vec2(s, at, out); },
        [](PhysicsWorld& world, const kiln::PhysicsQueryPointCallbackFunc& f, const Vec2& point) {
            world.queryPoint(f, point, nullptr);
        });
}

const luaL_Reg kWorldAdditions[] = {
    {"getScene", worldGetScene},
    {"rayCast", worldRayCast},
    {"queryRect", worldQueryRect},
    {"queryPoint", worldQueryPoint},
    {nullptr, nullptr},
};

const luaL_Reg kListenerAdditions[] = {
    {"registerScriptHandler", listenerRegisterScriptHandler},
    {nullptr, nullptr},
};

void setDebugDrawConstants(lua_State* L) {
    if (!kiln::bind::pushClassTable(L, kWorld)) {
        return;
    }
    const struct {
        const char* name;
        int value;
    } constants[] = {
        {"DEBUGDRAW_NONE", PhysicsWorld::DEBUGDRAW_NONE},
        {"DEBUGDRAW_SHAPE", PhysicsWorld::DEBUGDRAW_SHAPE},
        {"DEBUGDRAW_JOINT", PhysicsWorld::DEBUGDRAW_JOINT},
        {"DEBUGDRAW_CONTACT", PhysicsWorld::DEBUGDRAW_CONTACT},
        {"DEBUGDRAW_ALL", PhysicsWorld::DEBUGDRAW_ALL},
    };
    for (const auto& c : constants) {
        lua_pushstring(L, c.name);
        lua_pushnumber(L, c.value);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

} // namespace

int register_all_kiln_physics_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    watchState(L);
    kiln::manual::registerPhysicsPointAdditions(L);
    kiln::bind::addFunctions(L, kWorld, kWorldAdditions);
    kiln::bind::addFunctions(L, "cc.EventListenerPhysicsContact", kListenerAdditions);
    setDebugDrawConstants(L);
    // Into the table on top of the stack: the globals while the state starts.
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "PHYSICS_INFINITY");
        lua_pushnumber(L, kiln::PHYSICS_INFINITY);
        lua_rawset(L, -3);
    }
    return 0;
}
