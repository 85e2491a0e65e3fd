#include "scripting/lua-bindings/manual/host/tolua_fix.h"

#include <cstdio>
#include <typeinfo>

#include "core/Ref.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaClassTables.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"

namespace {
int s_function_ref_id = 0;

// The registry tables of the object references are kept under their names;
// pushes and removals, which are frequent, reach them through the state
// cache's references (LuaClassTables.h).
void newRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table `name`: through the state cache's reference
// when it has one (no hashing), else by its name.
void pushRegistryTable(lua_State* L, int ref, const char* name) {
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}
} // namespace

int toluafix_last_function_refid() { return s_function_ref_id; }

void toluafix_open(lua_State* L) {
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    newRegistryTable(L, TOLUA_VALUE_ROOT);
    kiln::bind::prepareGuards(L);
}

int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr, const char* type) {
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    auto* ref = static_cast<kiln::Ref*>(ptr);
    if (ref->isDying()) {
        // Its destructor is running (and may be what called the script): a
        // handle would let a handler link it somewhere after it is gone.
        lua_pushnil(L);
        return -1;
    }
    int top = lua_gettop(L);
    const kiln::bind::StateCache& cache = kiln::bind::stateCache(L);
    // The class of the object's most derived registered class, remembered
    // per dynamic class; the given type serves when there is none.
    const std::type_info& dynamicType = typeid(*ref);
    bool fresh = false;
    if (const kiln::bind::ClassInfo* info = kiln::bind::rememberedClass(L, dynamicType)) {
        fresh = kiln::bind::pushObjectBoxOfClass(L, ptr, info);
    } else {
        auto it = g_luaType.find(dynamicType.name());
        bool registered = it != g_luaType.end();
        const char* luaType = registered ? it->second.c_str() : type;
        if (!luaType) {
            lua_pushnil(L);
            return -1;
        }
        luaL_getmetatable(L, luaType);
        if (!lua_istable(L, -1)) {
            // tolua++ pushes nothing for an unregistered type: push nil.
            lua_settop(L, top);
            lua_pushnil(L);
            return -1;
        }
        if (registered) {
            kiln::bind::rememberClass(L, dynamicType, kiln::bind::classInfoOfTable(L, -1));
        }
        fresh = kiln::bind::pushObjectBoxOf(L, ptr, top + 1);
        lua_replace(L, top + 1);
        lua_settop(L, top + 1);
    }
    if (lua_gettop(L) != top + 1) {
        lua_settop(L, top);
        lua_pushnil(L);
        return -1;
    }

    // An object with an id but no box nor record in this state was first
    // pushed into an earlier state: it is recorded here too, or its removal
    // would find nothing and leave this state's userdata on a dead object.
    bool record = *p_refid == 0;
    if (!record && fresh) {
        pushRegistryTable(L, cache.ptrMappingRef, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, *p_refid);
        lua_rawget(L, -2);
        record = lua_isnil(L, -1);
        lua_pop(L, 2);
    }
    if (record) {
        if (*p_refid == 0) {
            *p_refid = refid;
        }
        pushRegistryTable(L, cache.ptrMappingRef, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, *p_refid);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, cache.typeMappingRef, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, *p_refid);
        // The type of the box: its class record's name, else its class
        // table's name in the registry.
        const kiln::bind::ObjectBox* box = kiln::bind::objectBox(L, -3);
        if (box && box->info && box->info->nameRef != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, box->info->nameRef);
        } else {
            lua_getmetatable(L, -3);
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    // Root the userdata: the type boxes hold their values weakly. (Every
    // time: an object first pushed in an earlier Lua state has its ids.)
    pushRegistryTable(L, cache.valueRootRef, TOLUA_VALUE_ROOT);
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

// The last step of both removals: the object's userdata in the ubox table at
// `uboxIndex` loses its peer table and its pointer, and leaves the table. Its
// calls allocate nothing, so the collector cannot step here.
static int dropBoxedObject(lua_State* L, void* ptr, int refid, int typeIndex, int uboxIndex, int top) {
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, uboxIndex);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    if (!lua_isuserdata(L, -1)) {
        // A type name that is no string is not converted (that would make one).
        std::printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr,
                    lua_type(L, typeIndex) == LUA_TSTRING ? lua_tostring(L, typeIndex) : "?");
        lua_settop(L, top);
        return -1;
    }
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, uboxIndex);
    lua_settop(L, top);
    return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) {
        return -1;
    }
    int top = lua_gettop(L);
    const kiln::bind::StateCache& cache = kiln::bind::stateCache(L);

    pushRegistryTable(L, cache.ptrMappingRef, TOLUA_REFID_PTR_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (ptr == nullptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, cache.typeMappingRef, TOLUA_REFID_TYPE_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        std::printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    // The type name stays on the stack while its table entry is cleared.
    int typeIndex = lua_gettop(L);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, typeIndex - 1);

    // The type's userdata box table, or the shared one.
    lua_pushvalue(L, typeIndex);
    lua_rawget(L, LUA_REGISTRYINDEX);
    kiln::bind::pushBoxTable(L, lua_gettop(L));
    int uboxIndex = lua_gettop(L);

    pushRegistryTable(L, cache.valueRootRef, TOLUA_VALUE_ROOT);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    if (!lua_istable(L, uboxIndex)) {
        lua_settop(L, top);
        return -3;
    }
    return dropBoxedObject(L, ptr, refid, typeIndex, uboxIndex, top);
}

int toluafix_remove_ccobject_without_collector(lua_State* L, int refid) {
    // Only API calls that never step the collector: raw gets of existing
    // tables, integer / light userdata / nil pushes, and raw sets of nil over
    // keys present (no new key, so no table growth); no string is made and
    // no metamethod runs. Whatever would need more answers
    // TOLUAFIX_REMOVE_NEEDS_ENTRY before anything changed.
    if (refid == 0) {
        return -1;
    }
    const kiln::bind::StateCache* cache = kiln::bind::readyStateCache(L);
    // Eight slots at most: growing the stack allocates but steps nothing.
    if (!cache || !lua_checkstack(L, 8)) {
        return TOLUAFIX_REMOVE_NEEDS_ENTRY;
    }
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cache->ptrMappingRef);
    const int ptrMapping = top + 1;
    lua_pushinteger(L, refid);
    lua_rawget(L, ptrMapping);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (ptr == nullptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cache->typeMappingRef);
    const int typeMapping = top + 2;
    lua_pushinteger(L, refid);
    lua_rawget(L, typeMapping);
    const int typeIndex = top + 3;
    if (lua_isnil(L, typeIndex)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, ptrMapping);
        std::printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    // The class table's own box table; the ones found by name are left to
    // the entry.
    lua_pushvalue(L, typeIndex);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!kiln::bind::pushOwnBoxTable(L, -1)) {
        lua_settop(L, top);
        return TOLUAFIX_REMOVE_NEEDS_ENTRY;
    }
    const int uboxIndex = top + 5;
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, ptrMapping);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, typeMapping);

    lua_rawgeti(L, LUA_REGISTRYINDEX, cache->valueRootRef);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    const bool rooted = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (rooted) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);

    return dropBoxedObject(L, ptr, refid, typeIndex, uboxIndex, top);
}

int toluafix_ref_function(lua_State* L, int lo, int) {
    if (!lua_isfunction(L, lo)) {
        return 0;
    }
    int index = lo < 0 && lo > LUA_REGISTRYINDEX ? lua_gettop(L) + lo + 1 : lo;
    ++s_function_ref_id;
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, s_function_ref_id);
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_function_ref_id;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char*, int, tolua_Error* err) {
    int index = lo < 0 ? lua_gettop(L) + lo + 1 : lo;
    if (lua_gettop(L) >= index && index > 0 && lua_isfunction(L, lo)) {
        return 1;
    }
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

int toluafix_totable(lua_State*, int lo, int) { return lo; }

int toluafix_istable(lua_State* L, int lo, const char*, int def, tolua_Error* err) {
    return tolua_istable(L, lo, def, err);
}
