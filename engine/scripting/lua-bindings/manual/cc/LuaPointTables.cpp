/*
 * Reads Lua tables of point tables into C++ point lists. countedPoints walks keys 1..count itself,
 * while readPointList leaves the walk to luaval_to_array_of_vec2. Both run through
 * bind::argGuarded, so a Lua error raised inside is recorded in err. pointArrayFromTable builds on
 * readPointList and copies its points into a PointArray.
 */
#include "scripting/lua-bindings/manual/cc/LuaPointTables.h"

#include "core/Log.h"
#include "core/PointArray.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace kiln::manual {

namespace {

bool countedPoints(lua_State* L, int index, unsigned int count, std::vector<Vec2>* out) {
    if (!lua_istable(L, index)) {
        return false;
    }
    // Each entry is pushed, tested and popped before the next one, so the stack is back at its
    // entry height whether the loop ends or fails.
    for (unsigned int i = 1; i <= count; ++i) {
        lua_pushnumber(L, i);
        lua_gettable(L, index);
        Vec2 point;
        const bool ok = lua_istable(L, -1) && luaval_to_vec2(L, -1, &point);
        lua_pop(L, 1);
        if (!ok) {
            return false;
        }
        out->push_back(point);
    }
    return true;
}

}  // namespace

bool readCountedPoints(lua_State* L, bind::BindError& err, int index, unsigned int count, std::vector<Vec2>* out) {
    // Cleared first, so a false answer leaves exactly the points read before the failing entry.
    out->clear();
    return bind::argGuarded(L, err, index,
                            [&](lua_State* s, int at) { return countedPoints(s, at, count, out); });
}

bool readPointList(lua_State* L, bind::BindError& err, int index, PointList* out) {
    return bind::argGuarded(L, err, index, [&](lua_State* s, int at) {
        return luaval_to_array_of_vec2(s, at, &out->data, &out->count);
    });
}

PointArray* pointArrayFromTable(lua_State* L, bind::BindError& err, int index, const char* function) {
    PointList points;
    if (!readPointList(L, err, index, &points)) {
        return nullptr;
    }
    // count is an int, so the test also turns away a negative count before it is cast to ssize_t.
    if (points.count <= 0) {
        log("%s: a spline needs at least one point; nothing drawn", function);
        return nullptr;
    }
    PointArray* array = PointArray::create(static_cast<ssize_t>(points.count));
    for (int i = 0; array && i < points.count; ++i) {
        array->addControlPoint(points.data[i]);
    }
    return array;
}

}  // namespace kiln::manual
