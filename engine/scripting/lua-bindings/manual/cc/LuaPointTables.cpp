#include "scripting/lua-bindings/manual/cc/LuaPointTables.h"

#include "core/Log.h"
#include "core/PointArray.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"

namespace kiln::manual {

bool readCountedPoints(lua_State* L, int index, unsigned int count, std::vector<Vec2>* out) {
    out->clear();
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

PointArray* pointArrayFromTable(lua_State* L, int index, const char* function) {
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, index, &points, &count)) {
        return nullptr;
    }
    if (count <= 0) {
        delete[] points;
        log("%s: a spline needs at least one point; nothing drawn", function);
        return nullptr;
    }
    PointArray* array = PointArray::create(static_cast<ssize_t>(count));
    for (int i = 0; array && i < count; ++i) {
        array->addControlPoint(points[i]);
    }
    delete[] points;
    return array;
}

}  // namespace kiln::manual
