// The point-table forms of cc.NVGDrawNode. A wrong count, a count of 0, a
// count past the array, an entry that is no table, or a colour or flag that
// does not convert makes the call do nothing; none raises.
#include <vector>

#include "extra/nanovg/nanonode/NVGDrawNode.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"

namespace kiln::extension {
namespace {

constexpr const char* kType = "cc.NVGDrawNode";

// Reads points 1..count of the array at `index`; false when the count is not
// above 0 or an entry up to it is not a point table.
bool readPoints(lua_State* L, int index, int countIndex, bool unsignedCount, std::vector<Vec2>* points) {
    if (!lua_istable(L, index) || lua_type(L, countIndex) != LUA_TNUMBER) {
        return false;
    }
    lua_Number raw = lua_tonumber(L, countIndex);
    long long count = 0;
    if (unsignedCount) {
        unsigned int n = 0;
        if (!bind::arg(L, countIndex, &n)) {
            return false;
        }
        count = n;
    } else {
        count = static_cast<long long>(raw);
    }
    if (count <= 0 || count > static_cast<long long>(lua_objlen(L, index))) {
        return false;
    }
    points->resize(static_cast<size_t>(count));
    for (long long i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        const int entry = lua_gettop(L);
        bool ok = lua_istable(L, entry) && bind::arg(L, entry, &(*points)[static_cast<size_t>(i - 1)]);
        lua_pop(L, 1);
        if (!ok) {
            return false;
        }
    }
    return true;
}

int drawPoints(lua_State* L) {
    NVGDrawNode* node = bind::self<NVGDrawNode>(L, kType);
    std::vector<Vec2> points;
    Color4F colour;
    if (node && lua_gettop(L) - 1 == 3 && readPoints(L, 2, 3, true, &points) && bind::arg(L, 4, &colour)) {
        node->drawPoints(points.data(), static_cast<unsigned int>(points.size()), colour);
    }
    return 0;
}

int drawPolygon(lua_State* L) {
    NVGDrawNode* node = bind::self<NVGDrawNode>(L, kType);
    std::vector<Vec2> points;
    bool close = false;
    Color4F colour;
    if (node && lua_gettop(L) - 1 == 4 && readPoints(L, 2, 3, true, &points) && bind::arg(L, 4, &close) &&
        bind::arg(L, 5, &colour)) {
        node->drawPolygon(points.data(), static_cast<unsigned int>(points.size()), close, colour);
    }
    return 0;
}

int drawSolidPolygon(lua_State* L) {
    NVGDrawNode* node = bind::self<NVGDrawNode>(L, kType);
    std::vector<Vec2> points;
    Color4F colour;
    if (node && lua_gettop(L) - 1 == 3 && readPoints(L, 2, 3, false, &points) && bind::arg(L, 4, &colour)) {
        node->drawSolidPolygon(points.data(), static_cast<int>(points.size()), colour);
    }
    return 0;
}

int setPoints(lua_State* L) {
    NVGDrawNode* node = bind::self<NVGDrawNode>(L, kType);
    std::vector<Vec2> points;
    if (node && lua_gettop(L) - 1 == 2 && readPoints(L, 2, 3, false, &points)) {
        node->setPoints(points.data(), static_cast<unsigned int>(points.size()));
    }
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"drawPoints", drawPoints},
    {"drawPolygon", drawPolygon},
    {"drawSolidPolygon", drawSolidPolygon},
    {"setPoints", setPoints},
    {nullptr, nullptr},
};

} // namespace
} // namespace kiln::extension

int register_all_kiln_extension_nanovg_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    kiln::bind::addFunctions(L, kiln::extension::kType, kiln::extension::kFunctions);
    return 0;
}
