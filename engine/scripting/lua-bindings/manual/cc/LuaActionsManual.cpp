// Actions from scripts: sequences and spawns from argument lists or tables,
// call-function actions that call Lua functions, splines and Bezier curves
// from tables of points, and the camera action extras.
#include "scripting/lua-bindings/manual/cc/LuaActionsManual.h"

#include <memory>
#include <new>

#include "actions/ActionCamera.h"
#include "actions/BezierBy.h"
#include "actions/BezierTo.h"
#include "actions/CardinalSplineBy.h"
#include "actions/CatmullRomBy.h"
#include "actions/CatmullRomTo.h"
#include "actions/GridAction.h"
#include "actions/OrbitCamera.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"
#include "core/PointArray.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/cc/LuaCallFunc.h"
#include "scripting/lua-bindings/manual/cc/LuaPointTables.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace {

using kiln::FiniteTimeAction;
using kiln::ScriptHandlerMgr;
using kiln::bind::BindError;
using kiln::bind::kCountInstance;
using kiln::bind::kCountManual;
using kiln::bind::staticCall;

// The action list of a sequence or spawn: one table of actions, or the
// arguments themselves. Values that are not finite-time actions are skipped.
// The table, or each argument, is read guarded (a value may run metamethods
// while the list holds the actions before it). False after a Lua error inside
// the read (recorded in err), and when an action is gone (the frame raises
// that): the composite is made only from a list read whole, so a failed call
// holds no live action.
bool actionList(lua_State* L, int argc, kiln::Vector<FiniteTimeAction*>* actions, BindError& err) {
    // With exactly one argument that is a table, the table is the list; with anything else, every
    // argument from stack index 2 to argc + 1 is one entry. So Sequence:create(a, b, c) has argc 3
    // and reads indices 2 to 4, while Sequence:create({a, b, c}) has argc 1 and reads the table.
    if (argc != 1 || !lua_istable(L, 2)) {
        return kiln::bind::objectArgumentsGuarded(L, 2, argc + 1, actions, err);
    }
    // Only the outcome recorded in err tells whether the guarded read met a Lua error. Rethrow
    // means that error must be raised again once this call returns, so the list is dropped unused.
    kiln::bind::argGuarded(L, err, 2, [&](lua_State* s, int at) { return luaval_to_ccvector(s, at, actions); });
    if (err.kind == BindError::Rethrow) {
        return false;
    }
    // A read without a Lua error can still have met an action that is already gone.
    // goneArgumentNotedHere reports that case, and no composite is built from the list.
    return !kiln::bind::goneArgumentNotedHere(L);
}

// Shared body of Sequence:create and Spawn:create. label names the call in count errors, function
// names the binding for staticCall, and type is the class name the result is pushed under.
template <class Composite>
int createComposite(lua_State* L, const char* function, const char* label, const char* type) {
    return staticCall(L, function, [&](int argc, BindError& err) {
        // A composite needs at least one entry, so zero arguments ends the call with the count
        // error before anything is read.
        if (argc < 1) {
            return err.count(label, argc, 1, kCountManual);
        }
        Composite* made = nullptr;
        {
            // The list is gone before the result is pushed.
            kiln::Vector<FiniteTimeAction*> actions;
            // A Rethrow failure makes the lambda return -1 so the pending Lua error can be raised
            // again; any other failure returns 0 results.
            if (!actionList(L, argc, &actions, err)) {
                return err.kind == BindError::Rethrow ? -1 : 0;
            }
            // The list may hold fewer entries than argc, because values that are not finite-time
            // actions were skipped while it was read.
            made = Composite::create(actions);
        }
        kiln::bind::pushObject<Composite>(L, type, made);
        return 1;
    });
}

int sequenceCreate(lua_State* L) {
    return createComposite<kiln::Sequence>(L, "lua_kiln_Sequence_create", "cc.Sequence:create", "cc.Sequence");
}

int spawnCreate(lua_State* L) {
    return createComposite<kiln::Spawn>(L, "lua_kiln_Spawn_create", "cc.Spawn:create", "cc.Spawn");
}

// The optional extra value of a call-function action, pinned in the registry
// and handed to the script on every run, by the action and by each of its
// clones. Released with the last copy, while its Lua state still lives.
struct CallFuncExtra {
    // The state records where ref was taken, so the reference is read and released only in that
    // same Lua state.
    lua_State* state = nullptr;
    int ref = LUA_NOREF;

    // The shared pointer is held only by the callbacks of the action and its clones, so this runs
    // when the last of them is destroyed. The slot is released only while an engine exists and its
    // current state is the one that pinned it; otherwise the slot is left untouched.
    ~CallFuncExtra() {
        kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
        kiln::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
        if (ref != LUA_NOREF && stack && stack->getLuaState() == state) {
            luaL_unref(state, LUA_REGISTRYINDEX, ref);
        }
    }
};

// The handler id is looked up from the action pointer on every run, so a clone calls through its
// own registration. An action with no registered handler does nothing when run.
void forwardCallFunc(const std::shared_ptr<CallFuncExtra>& extra, void* action, kiln::Node* target) {
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(action, ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION);
    if (!handler) {
        return;
    }
    // With no stack or no Lua state there is nothing to call into, and the run is skipped.
    kiln::LuaStack* stack = kiln::LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack ? stack->getLuaState() : nullptr;
    if (!L) {
        return;
    }
    stack->enter([&] {
        // The target is always the first argument, pushed as a cc.Node; args counts how many
        // values are on the stack for the call.
        object_to_luaval<kiln::Node>(L, "cc.Node", target);
        int args = 1;
        // A reference pinned in another (closed) state means nothing here.
        if (extra->ref != LUA_NOREF && extra->state == L) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, extra->ref);
            // Only a table extra is passed on. Any other pinned value is popped again, so
            // create(f, 5) runs f(target) alone.
            if (lua_istable(L, -1)) {
                args = 2;
            } else {
                lua_pop(L, 1);
            }
        }
        return stack->executeFunctionByHandler(handler, args);
    });
    // clean runs after enter returns, whatever the handler did.
    stack->clean();
}

// create(function [, extra]): a call-function action calling the Lua function
// with its target (and the extra table, on every run).
int callFuncCreate(lua_State* L) {
    return staticCall(L, [&](int argc, BindError& err) {
        // The first argument must be the function and the optional second is the extra value, so
        // any other count is rejected.
        if (argc != 1 && argc != 2) {
            return err.count("cc.CallFunc:create", argc, 1, kCountManual);
        }
        // A failed allocation returns nil to the script rather than raising an error.
        auto* action = new (std::nothrow) kiln::LuaCallFunc();
        if (!action) {
            lua_pushnil(L);
            return 1;
        }
        // The action never stores this id itself. It is recorded against the action in
        // ScriptHandlerMgr below, and both forwardCallFunc and LuaCallFunc::clone find it again
        // there.
        int handler = toluafix_ref_function(L, 2, 0);
        auto extra = std::make_shared<CallFuncExtra>();
        if (argc == 2) {
            // luaL_ref pops the copy pushed just before it, so the stack is left as it was, with
            // the original argument still at index 3.
            lua_pushvalue(L, 3);
            extra->ref = luaL_ref(L, LUA_REGISTRYINDEX);
            extra->state = L;
        }
        // The lambda holds the shared pointer by value. When clone copies _functionLua, the copy
        // therefore shares the same extra, and its registry slot lives until the last copy is
        // destroyed.
        action->initWithFunction([extra](void* self, kiln::Node* target) { forwardCallFunc(extra, self, target); });
        action->autorelease();
        // The registration is keyed by the action pointer; LuaCallFunc's destructor removes every
        // handler recorded for that pointer.
        ScriptHandlerMgr::getInstance()->addObjectHandler(action, handler, ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION);
        kiln::bind::pushObject<kiln::CallFunc>(L, "cc.CallFunc", action);
        return 1;
    });
}

using kiln::manual::PointList;
using kiln::manual::readPointList;

// The array is created with room for every point, and the points are copied in their given order.
// If create fails the result is null and no point is added.
kiln::PointArray* pointArray(const PointList& points) {
    auto* array = kiln::PointArray::create(points.count);
    if (array) {
        for (int i = 0; i < points.count; ++i) {
            array->addControlPoint(points.data[i]);
        }
    }
    return array;
}

// create(duration, points, tension). Duration and tension are read as doubles and narrowed to
// float for the action.
int cardinalSplineByCreate(lua_State* L) {
    return staticCall(L, [&](int argc, BindError& err) {
        if (argc != 3) {
            return err.count("cc.CardinalSplineBy:create", argc, 3, kCountManual);
        }
        double duration = 0;
        double tension = 0;
        kiln::PointArray* array = nullptr;
        {
            PointList points;
            // Reading stops at the first argument that fails. A Lua error raised inside the
            // guarded point read travels through err, which decides between returning nothing and
            // raising it again.
            if (!luaval_to_number(L, 2, &duration) || !readPointList(L, err, 3, &points) ||
                !luaval_to_number(L, 4, &tension)) {
                return err.nothingUnlessRaised();
            }
            // An empty point list leaves array null, so no action is made. The block then closes
            // and frees the list before anything is pushed.
            array = points.count > 0 ? pointArray(points) : nullptr;
        }
        auto* action = array ? kiln::CardinalSplineBy::create(static_cast<float>(duration), array,
                                                              static_cast<float>(tension))
                             : nullptr;
        // A null action, whether from an empty list or a failed create, is reported through
        // err.count with the expected count of 3.
        if (!action) {
            return err.count("cc.CardinalSplineBy:create", argc, 3, kCountManual);
        }
        kiln::bind::pushObject<kiln::CardinalSplineBy>(L, "cc.CardinalSplineBy", action);
        return 1;
    });
}

// create(duration, points): the same steps as CardinalSplineBy without tension. CatmullRomBy and
// CatmullRomTo both use it.
template <class Spline>
int catmullRomCreate(lua_State* L, const char* label, const char* type) {
    return staticCall(L, [&](int argc, BindError& err) {
        if (argc != 2) {
            return err.count(label, argc, 2, kCountManual);
        }
        double duration = 0;
        kiln::PointArray* array = nullptr;
        {
            PointList points;
            if (!luaval_to_number(L, 2, &duration) || !readPointList(L, err, 3, &points)) {
                return err.nothingUnlessRaised();
            }
            array = points.count > 0 ? pointArray(points) : nullptr;
        }
        // An empty list reaches this line with a null array, so create is never called and the
        // count error below follows.
        auto* action = array ? Spline::create(static_cast<float>(duration), array) : nullptr;
        if (!action) {
            return err.count(label, argc, 2, kCountManual);
        }
        kiln::bind::pushObject<Spline>(L, type, action);
        return 1;
    });
}

int catmullRomByCreate(lua_State* L) {
    return catmullRomCreate<kiln::CatmullRomBy>(L, "cc.CatmullRomBy:create", "cc.CatmullRomBy");
}

int catmullRomToCreate(lua_State* L) {
    return catmullRomCreate<kiln::CatmullRomTo>(L, "cc.CatmullRomTo:create", "cc.CatmullRomTo");
}

// create(duration, {control 1, control 2, end}): further points are ignored.
template <class Bezier>
int bezierCreate(lua_State* L, const char* label, const char* type) {
    return staticCall(L, [&](int argc, BindError& err) {
        if (argc != 2) {
            return err.count(label, argc, 2, kCountManual);
        }
        double duration = 0;
        kiln::ccBezierConfig config;
        {
            PointList points;
            // Fewer than three points ends the call with no result; for example, a list of two
            // points has count 2. Points after the third are read but not used.
            if (!luaval_to_number(L, 2, &duration) || !readPointList(L, err, 3, &points) || points.count < 3) {
                return err.nothingUnlessRaised();
            }
            config.controlPoint_1 = points.data[0];
            config.controlPoint_2 = points.data[1];
            config.endPosition = points.data[2];
        }
        // config holds its own copies of the three points, so the list being freed when the block
        // closes does not affect it.
        auto* action = Bezier::create(static_cast<float>(duration), config);
        if (!action) {
            return err.count(label, argc, 2, kCountManual);
        }
        kiln::bind::pushObject<Bezier>(L, type, action);
        return 1;
    });
}

int bezierByCreate(lua_State* L) {
    return bezierCreate<kiln::BezierBy>(L, "cc.BezierBy:create", "cc.BezierBy");
}

int bezierToCreate(lua_State* L) {
    return bezierCreate<kiln::BezierTo>(L, "cc.BezierTo:create", "cc.BezierTo");
}

// `reverse` of an action class whose reverse is an interval action (a grid
// action's wraps a copy of it).
template <class T>
int intervalReverse(lua_State* L, const char* type, const char* function, const char* name) {
    // withSelf resolves the object at index 1 as T before the lambda runs; reverse takes no
    // arguments.
    return kiln::bind::withSelf<T>(L, type, function, [&](T* action, int argc, BindError& err) {
        if (argc != 0) {
            return err.count(name, argc, 0, kCountInstance);
        }
        // The reversed action is pushed under the caller's type name, cc.ActionCamera or
        // cc.GridAction, not under the class of the object reverse returned.
        kiln::bind::pushObject<kiln::ActionInterval>(L, type, action->reverse());
        return 1;
    });
}

int actionCameraReverse(lua_State* L) {
    return intervalReverse<kiln::ActionCamera>(L, "cc.ActionCamera", "tolua_kiln_ActionCamera_reverse",
                                               "cc.ActionCamera:reverse");
}

int gridActionReverse(lua_State* L) {
    return intervalReverse<kiln::GridAction>(L, "cc.GridAction", "tolua_kiln_GridAction_reverse",
                                             "cc.GridAction:reverse");
}

// sphericalRadius(r, z, a): the three are overwritten from the camera's state.
int orbitCameraSphericalRadius(lua_State* L) {
    return kiln::bind::withSelf<kiln::OrbitCamera>(
        L, "cc.OrbitCamera", "lua_kiln_OrbitCamera_sphericalRadius", [&](kiln::OrbitCamera* camera, int argc, BindError& err) {
            if (argc != 3) {
                return err.count("cc.OrbitCamera:sphericalRadius", argc, 3, kCountInstance);
            }
            // A value that is not a number reads as 0. The inputs only fill the variables that
            // sphericalRadius writes through, so r, z, a = camera:sphericalRadius(0, 0, 0)
            // receives the camera's values.
            auto radius = static_cast<float>(tolua_tonumber(L, 2, 0));
            auto zenith = static_cast<float>(tolua_tonumber(L, 3, 0));
            auto azimuth = static_cast<float>(tolua_tonumber(L, 4, 0));
            camera->sphericalRadius(&radius, &zenith, &azimuth);
            // The three results come back in the same order as the arguments: radius, zenith,
            // azimuth.
            lua_pushnumber(L, radius);
            lua_pushnumber(L, zenith);
            lua_pushnumber(L, azimuth);
            return 3;
        });
}

// Each table holds one function and ends with the null entry that marks where addFunctions stops
// reading.
const luaL_Reg kSequenceAdditions[] = {{"create", sequenceCreate}, {nullptr, nullptr}};
const luaL_Reg kSpawnAdditions[] = {{"create", spawnCreate}, {nullptr, nullptr}};
const luaL_Reg kCallFuncAdditions[] = {{"create", callFuncCreate}, {nullptr, nullptr}};
const luaL_Reg kCardinalSplineByAdditions[] = {{"create", cardinalSplineByCreate}, {nullptr, nullptr}};
const luaL_Reg kCatmullRomByAdditions[] = {{"create", catmullRomByCreate}, {nullptr, nullptr}};
const luaL_Reg kCatmullRomToAdditions[] = {{"create", catmullRomToCreate}, {nullptr, nullptr}};
const luaL_Reg kBezierByAdditions[] = {{"create", bezierByCreate}, {nullptr, nullptr}};
const luaL_Reg kBezierToAdditions[] = {{"create", bezierToCreate}, {nullptr, nullptr}};
const luaL_Reg kActionCameraAdditions[] = {{"reverse", actionCameraReverse}, {nullptr, nullptr}};
const luaL_Reg kGridActionAdditions[] = {{"reverse", gridActionReverse}, {nullptr, nullptr}};
const luaL_Reg kOrbitCameraAdditions[] = {{"sphericalRadius", orbitCameraSphericalRadius}, {nullptr, nullptr}};

} // namespace

namespace kiln::manual {

// Each call writes into a different class table, so a missing class affects only its own
// additions.
void registerActionAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.Sequence", kSequenceAdditions);
    bind::addFunctions(L, "cc.Spawn", kSpawnAdditions);
    bind::addFunctions(L, "cc.CallFunc", kCallFuncAdditions);
    bind::addFunctions(L, "cc.CardinalSplineBy", kCardinalSplineByAdditions);
    bind::addFunctions(L, "cc.CatmullRomBy", kCatmullRomByAdditions);
    bind::addFunctions(L, "cc.CatmullRomTo", kCatmullRomToAdditions);
    bind::addFunctions(L, "cc.BezierBy", kBezierByAdditions);
    bind::addFunctions(L, "cc.BezierTo", kBezierToAdditions);
    bind::addFunctions(L, "cc.ActionCamera", kActionCameraAdditions);
    bind::addFunctions(L, "cc.GridAction", kGridActionAdditions);
    bind::addFunctions(L, "cc.OrbitCamera", kOrbitCameraAdditions);
}

} // namespace kiln::manual
