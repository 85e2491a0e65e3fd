#include "scripting/lua-bindings/manual/host/LuaClassTables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "scripting/lua-bindings/manual/host/LuaMetamethodGuards.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

namespace kiln::bind {

namespace {

// Registry and class-table keys: the addresses of these bytes.
char kInfoKey;          // class table -> its ClassInfo (a userdata)
char kTwinKey;          // class table -> the metatable of its objects that hold a peer
char kTwinOfKey;        // that twin -> its class table
char kToluaIndexKey;    // registry -> tolua++'s own __index function
char kToluaNewindexKey; // registry -> tolua++'s own __newindex function
char kFastKey;          // registry -> set of the fast class tables
char kPreparedKey;      // registry -> true once the tolua table's functions are wrapped
char kInfosKey;         // registry -> every ClassInfo made in the state (boxes point to them)
char kUboxKey;          // class table -> its box table (as "tolua_ubox", without hashing the name)

void pushKey(lua_State* L, char* key) { lua_pushlightuserdata(L, key); }

void rawGetKey(lua_State* L, int table, char* key) {
    table = table < 0 && table > LUA_REGISTRYINDEX ? lua_gettop(L) + table + 1 : table;
    pushKey(L, key);
    lua_rawget(L, table);
}

void rawSetKey(lua_State* L, int table, char* key) {
    table = table < 0 && table > LUA_REGISTRYINDEX ? lua_gettop(L) + table + 1 : table;
    pushKey(L, key);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

bool hasPeer(lua_State* L, int index) {
    lua_getfenv(L, index);
    bool peer = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return peer;
}

// Whether the class table at `index` resolves its objects' keys as a plain table.
bool isFast(lua_State* L, int index) {
    lua_pushstring(L, "__index");
    lua_rawget(L, index);
    bool fast = lua_rawequal(L, -1, index);
    lua_pop(L, 1);
    return fast;
}

// tolua++ variables live in ".get"/".geti" tables, which only its own
// __index reads.
bool hasVariables(lua_State* L, int index) {
    for (const char* key : {".get", ".geti"}) {
        lua_pushstring(L, key);
        lua_rawget(L, index);
        bool found = lua_istable(L, -1);
        lua_pop(L, 1);
        if (found) {
            return true;
        }
    }
    return false;
}

// The twin of the class table at `index` (pushed): its objects' metatable
// while they hold a peer. It resolves keys with tolua++'s own __index, which
// looks at the peer first and then walks up from the class table, as before.
void pushTwin(lua_State* L, int index) {
    rawGetKey(L, index, &kTwinKey);
    if (lua_istable(L, -1)) {
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    int twin = lua_gettop(L);
    // Every metamethod the class table has (__gc, __call, __eq, ...).
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && std::strncmp(lua_tostring(L, -2), "__", 2) == 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, twin);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pushstring(L, "__index");
    rawGetKey(L, LUA_REGISTRYINDEX, &kToluaIndexKey);
    lua_rawset(L, twin);
    rawGetKey(L, index, &kInfoKey);
    rawSetKey(L, twin, &kInfoKey);
    lua_pushvalue(L, index);
    rawSetKey(L, twin, &kTwinOfKey);
    lua_pushvalue(L, index);
    lua_setmetatable(L, twin);

    // tolua++ knows a metatable's type by registry[mt] and its bases by
    // tolua_super[mt]; the twin's bases include its own type, so that a push
    // under the same type keeps it.
    lua_pushvalue(L, twin);
    lua_pushvalue(L, index);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* type = lua_tostring(L, -1);
    std::string typeName = type ? type : "";
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        int supers = lua_gettop(L);
        lua_pushvalue(L, twin);
        lua_newtable(L);
        int copy = lua_gettop(L);
        lua_pushvalue(L, index);
        lua_rawget(L, supers);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, copy);
            }
        }
        lua_pop(L, 1);
        lua_pushstring(L, typeName.c_str());
        lua_pushboolean(L, 1);
        lua_rawset(L, copy);
        lua_rawset(L, supers);
    }
    lua_pop(L, 1);

    lua_pushvalue(L, twin);
    rawSetKey(L, index, &kTwinKey);
}

// __newindex of the fast class tables: tolua++'s own (a field stored in an
// object goes into its peer, a variable is set), then the object takes the
// twin metatable if it now holds a peer.
int newindexKeepingPeers(lua_State* L) {
    rawGetKey(L, LUA_REGISTRYINDEX, &kToluaNewindexKey);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        refreshBox(L, 1);
    }
    return 0;
}

// The tolua table's setpeer and cast, wrapped: the peer rule above holds for
// the objects they touch.
int setpeerThenFix(lua_State* L) {
    int top = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= top; ++i) {
        lua_pushvalue(L, i);
    }
    lua_call(L, top, LUA_MULTRET);
    if (top >= 1 && lua_type(L, 1) == LUA_TUSERDATA) {
        refreshBox(L, 1);
    }
    return lua_gettop(L) - top;
}

int castThenFix(lua_State* L) {
    int top = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= top; ++i) {
        lua_pushvalue(L, i);
    }
    lua_call(L, top, LUA_MULTRET);
    int results = lua_gettop(L) - top;
    if (results >= 1 && lua_type(L, top + 1) == LUA_TUSERDATA) {
        refreshBox(L, top + 1);
    }
    return results;
}

void wrapToluaFunction(lua_State* L, int tolua, const char* name, lua_CFunction wrapper) {
    lua_pushstring(L, name);
    lua_rawget(L, tolua);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, tolua);
}

// Once per state: keeps tolua++'s own __index and __newindex (taken from the
// first class table) and wraps the tolua table's functions that set peers or
// metatables.
void prepare(lua_State* L, int classTable) {
    rawGetKey(L, LUA_REGISTRYINDEX, &kPreparedKey);
    bool prepared = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (prepared) {
        return;
    }
    lua_pushstring(L, "__index");
    lua_rawget(L, classTable);
    // Twins and classes that keep tolua++'s lookup get it guarded.
    wrapIndexFunction(L);
    rawSetKey(L, LUA_REGISTRYINDEX, &kToluaIndexKey);
    lua_pushstring(L, "__newindex");
    lua_rawget(L, classTable);
    rawSetKey(L, LUA_REGISTRYINDEX, &kToluaNewindexKey);
    lua_newtable(L);
    rawSetKey(L, LUA_REGISTRYINDEX, &kFastKey);
    lua_newtable(L);
    rawSetKey(L, LUA_REGISTRYINDEX, &kInfosKey);

    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        int tolua = lua_gettop(L);
        wrapToluaFunction(L, tolua, "setpeer", setpeerThenFix);
        wrapToluaFunction(L, tolua, "cast", castThenFix);
    }
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
    rawSetKey(L, LUA_REGISTRYINDEX, &kPreparedKey);
}

// The numbers of the class at `index` and of every base tolua++ recorded.
void pushClassInfo(lua_State* L, int index, const char* luaType) {
    std::vector<int> ids{classId(luaType)};
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, index);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                if (lua_type(L, -2) == LUA_TSTRING && lua_toboolean(L, -1)) {
                    ids.push_back(classId(lua_tostring(L, -2)));
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    int highest = 0;
    for (int id : ids) {
        highest = id > highest ? id : highest;
    }
    int words = highest / 64 + 1;
    size_t size = offsetof(ClassInfo, bits) + sizeof(uint64_t) * static_cast<size_t>(words);
    auto* info = static_cast<ClassInfo*>(lua_newuserdata(L, size));
    info->id = ids[0];
    info->tableRef = LUA_NOREF;
    info->uboxRef = LUA_NOREF;
    info->nameRef = LUA_NOREF;
    info->words = words;
    for (int w = 0; w < words; ++w) {
        info->bits[w] = 0;
    }
    for (int id : ids) {
        info->bits[id >> 6] |= uint64_t{1} << (id & 63);
    }
}

// Whether every class table above the one at `index` is fast, so that a key
// its objects miss moves on to the base's table.
bool basesAreFast(lua_State* L, int index) {
    luaL_getmetatable(L, "tolua_commonclass");
    int common = lua_gettop(L);
    lua_pushvalue(L, index);
    bool fast = true;
    while (lua_getmetatable(L, -1)) {
        lua_remove(L, -2);
        if (lua_rawequal(L, -1, common)) {
            break;
        }
        if (!isFast(L, lua_gettop(L))) {
            fast = false;
            break;
        }
    }
    lua_settop(L, common - 1);
    return fast;
}

} // namespace

int classId(const char* luaType) {
    static std::mutex lock;
    static std::unordered_map<std::string, int> ids;
    std::lock_guard<std::mutex> hold(lock);
    auto found = ids.emplace(luaType ? luaType : "", static_cast<int>(ids.size()));
    return found.first->second;
}

const ClassInfo* classInfoOfTable(lua_State* L, int index) {
    if (!lua_istable(L, index)) {
        return nullptr;
    }
    rawGetKey(L, index, &kInfoKey);
    auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return info;
}

const ClassInfo* classInfoOf(lua_State* L, int index) {
    if (!lua_getmetatable(L, index)) {
        return nullptr;
    }
    pushKey(L, &kInfoKey);
    lua_rawget(L, -2);
    auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return info;
}

void makeFastClassTable(lua_State* L, const char* luaType) {
    int top = lua_gettop(L);
    luaL_getmetatable(L, luaType);
    int table = lua_gettop(L);
    if (!lua_istable(L, table)) {
        lua_settop(L, top);
        return;
    }
    prepare(L, table);
    pushClassInfo(L, table, luaType);
    // Boxes point to the record: it stays for the state's life, even when
    // the class is registered again.
    rawGetKey(L, LUA_REGISTRYINDEX, &kInfosKey);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
    auto* record = static_cast<ClassInfo*>(lua_touserdata(L, -1));
    rawSetKey(L, table, &kInfoKey);
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, table);
    rawSetKey(L, table, &kUboxKey);
    // References for pushes that start from the record.
    lua_pushvalue(L, table);
    record->tableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    pushBoxTable(L, table);
    record->uboxRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, luaType);
    record->nameRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // A class registered again gets a new twin from its new state.
    lua_pushnil(L);
    rawSetKey(L, table, &kTwinKey);

    // Engine objects belong to their reference count, never to Lua: their
    // boxes need no finalizer (tolua++'s only frees objects handed to Lua,
    // which engine objects never are), and a box without one is cheaper to
    // collect.
    rawGetKey(L, table, &kInfoKey);
    auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    lua_pushstring(L, ".collector");
    lua_rawget(L, table);
    bool collector = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (info && info->isA(classId("cc.Ref")) && !collector) {
        lua_pushstring(L, "__gc");
        lua_pushnil(L);
        lua_rawset(L, table);
    }

    if (!hasVariables(L, table) && basesAreFast(L, table)) {
        lua_pushstring(L, "__index");
        lua_pushvalue(L, table);
        lua_rawset(L, table);
        lua_pushstring(L, "__newindex");
        lua_pushcfunction(L, newindexKeepingPeers);
        lua_rawset(L, table);
        rawGetKey(L, LUA_REGISTRYINDEX, &kFastKey);
        lua_pushvalue(L, table);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

void keepPeerMetatable(lua_State* L, int index) {
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    if (!lua_getmetatable(L, index)) {
        return;
    }
    int mt = lua_gettop(L);
    bool peer = hasPeer(L, index);
    rawGetKey(L, mt, &kTwinOfKey);
    bool isTwin = lua_istable(L, -1);
    if (isTwin && !peer) {
        // The peer is gone: back to the plain class table.
        lua_setmetatable(L, index);
    } else if (!isTwin && peer && isFast(L, mt)) {
        pushTwin(L, mt);
        lua_setmetatable(L, index);
    }
    lua_settop(L, mt - 1);
}

void refreshBox(lua_State* L, int index) {
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    if (ObjectBox* box = objectBox(L, index)) {
        box->info = classInfoOf(L, index);
    }
    keepPeerMetatable(L, index);
}

void pushBoxTable(lua_State* L, int index) {
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    if (lua_istable(L, index)) {
        rawGetKey(L, index, &kUboxKey);
        if (lua_istable(L, -1)) {
            return;
        }
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, index);
        if (lua_istable(L, -1)) {
            return;
        }
        lua_pop(L, 1);
    }
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void pushObjectBox(lua_State* L, void* object, const char* type) {
    int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (!lua_istable(L, top + 1)) {
        lua_settop(L, top);
        return;
    }
    pushObjectBoxOf(L, object, top + 1);
    lua_replace(L, top + 1);
}

bool pushObjectBoxOf(lua_State* L, void* object, int mtIndex, const ClassInfo* known) {
    int top = lua_gettop(L);
    int mt = top + 1;
    lua_pushvalue(L, mtIndex);
    if (known && known->uboxRef != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, known->uboxRef);
    } else {
        pushBoxTable(L, mt);
    }
    int ubox = top + 2;
    bool fresh = false;
    if (lua_istable(L, ubox)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, ubox);
        fresh = lua_isnil(L, -1);
        if (!fresh && lua_getmetatable(L, -1)) {
            // Pushed again under its own class (the usual case): nothing
            // changes, the box is the answer.
            bool same = lua_rawequal(L, -1, mt);
            lua_pop(L, 1);
            if (same) {
                lua_replace(L, mt);
                lua_settop(L, mt);
                return false;
            }
        }
        lua_pop(L, 1);
    }
    if (!fresh) {
        // An existing box of another class (or no box table): tolua++ pushes
        // it and decides whether its type moves down the class tree.
        lua_pushvalue(L, mt);
        lua_rawget(L, LUA_REGISTRYINDEX);
        const char* type = lua_tostring(L, -1);
        lua_settop(L, top);
        if (type) {
            // The name stays alive: the registry holds it.
            tolua_pushusertype(L, object, type);
        }
        if (lua_gettop(L) > top) {
            refreshBox(L, -1);
        }
        return false;
    }
    auto* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
    box->object = object;
    box->info = nullptr;
    int ud = top + 3;
    lua_pushlightuserdata(L, object);
    lua_pushvalue(L, ud);
    lua_rawset(L, ubox);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, ud);
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, ud);
    if (known) {
        box->info = known;
    } else {
        rawGetKey(L, mt, &kInfoKey);
        box->info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    lua_replace(L, mt);
    lua_settop(L, mt);
    return true;
}

namespace {
char kStateCacheKey;  // registry -> the state's cache (a userdata)

struct StateCacheBox {
    StateCache cache;
    const void* registry;
    unsigned generation;
    std::unordered_map<const std::type_info*, const ClassInfo*>* classes;
};

// The last state asked for, by its registry (one per state, shared by its
// coroutines, alive as long as the state).
thread_local const void* t_lastRegistry = nullptr;
thread_local StateCacheBox* t_lastCache = nullptr;

int collectStateCache(lua_State* L) {
    auto* box = static_cast<StateCacheBox*>(lua_touserdata(L, 1));
    if (t_lastCache == box) {
        t_lastCache = nullptr;
        t_lastRegistry = nullptr;
    }
    delete box->classes;
    box->classes = nullptr;
    return 0;
}

int registryRef(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return LUA_NOREF;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

StateCacheBox& cacheBox(lua_State* L) {
    const void* registry = lua_topointer(L, LUA_REGISTRYINDEX);
    if (registry == t_lastRegistry && t_lastCache) {
        return *t_lastCache;
    }
    rawGetKey(L, LUA_REGISTRYINDEX, &kStateCacheKey);
    auto* box = static_cast<StateCacheBox*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!box) {
        box = static_cast<StateCacheBox*>(lua_newuserdata(L, sizeof(StateCacheBox)));
        box->registry = registry;
        box->generation = luaTypeGeneration();
        box->classes = new std::unordered_map<const std::type_info*, const ClassInfo*>();
        // The tables exist once toluafix_open ran; until then they are looked
        // up by name each time.
        box->cache.ptrMappingRef = LUA_NOREF;
        box->cache.typeMappingRef = LUA_NOREF;
        box->cache.valueRootRef = LUA_NOREF;
        for (int i = 0; i < StateCache::kKeySlots; ++i) {
            box->cache.keys[i] = nullptr;
            box->cache.keyRefs[i] = LUA_NOREF;
        }
        lua_newtable(L);
        lua_pushstring(L, "__gc");
        lua_pushcfunction(L, collectStateCache);
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        rawSetKey(L, LUA_REGISTRYINDEX, &kStateCacheKey);
    }
    if (box->cache.ptrMappingRef == LUA_NOREF) {
        box->cache.ptrMappingRef = registryRef(L, "toluafix_refid_ptr_mapping");
        box->cache.typeMappingRef = registryRef(L, "toluafix_refid_type_mapping");
        box->cache.valueRootRef = registryRef(L, "tolua_value_root");
    }
    t_lastRegistry = registry;
    t_lastCache = box;
    return *box;
}
} // namespace

StateCache& stateCache(lua_State* L) { return cacheBox(L).cache; }

const StateCache* readyStateCache(lua_State* L) {
    const void* registry = lua_topointer(L, LUA_REGISTRYINDEX);
    StateCacheBox* box = registry == t_lastRegistry ? t_lastCache : nullptr;
    if (!box) {
        rawGetKey(L, LUA_REGISTRYINDEX, &kStateCacheKey);
        box = static_cast<StateCacheBox*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    if (!box || box->cache.ptrMappingRef == LUA_NOREF || box->cache.typeMappingRef == LUA_NOREF ||
        box->cache.valueRootRef == LUA_NOREF) {
        return nullptr;
    }
    return &box->cache;
}

bool pushOwnBoxTable(lua_State* L, int index) {
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    if (!lua_istable(L, index)) {
        return false;
    }
    rawGetKey(L, index, &kUboxKey);
    if (lua_istable(L, -1)) {
        return true;
    }
    lua_pop(L, 1);
    return false;
}

void pushInternedKey(lua_State* L, const char* key) {
    StateCache& cache = cacheBox(L).cache;
    const auto address = reinterpret_cast<std::uintptr_t>(key);
    const int start = static_cast<int>((address >> 3) ^ (address >> 9));
    for (int probe = 0; probe < StateCache::kKeySlots; ++probe) {
        const int slot = (start + probe) & (StateCache::kKeySlots - 1);
        if (cache.keys[slot] == key) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, cache.keyRefs[slot]);
            return;
        }
        if (cache.keys[slot] == nullptr) {
            lua_pushstring(L, key);
            lua_pushvalue(L, -1);
            cache.keyRefs[slot] = luaL_ref(L, LUA_REGISTRYINDEX);
            cache.keys[slot] = key;
            return;
        }
    }
    // Every slot taken: pushed the plain way.
    lua_pushstring(L, key);
}

const ClassInfo* rememberedClass(lua_State* L, const std::type_info& type) {
    StateCacheBox& box = cacheBox(L);
    if (!box.classes) {
        return nullptr;
    }
    if (box.generation != luaTypeGeneration()) {
        box.classes->clear();
        box.generation = luaTypeGeneration();
        return nullptr;
    }
    auto it = box.classes->find(&type);
    return it != box.classes->end() ? it->second : nullptr;
}

void rememberClass(lua_State* L, const std::type_info& type, const ClassInfo* info) {
    StateCacheBox& box = cacheBox(L);
    if (box.classes && info && info->tableRef != LUA_NOREF && box.generation == luaTypeGeneration()) {
        (*box.classes)[&type] = info;
    }
}

bool pushObjectBoxOfClass(lua_State* L, void* object, const ClassInfo* info) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->tableRef);
    int mt = lua_gettop(L);
    bool fresh = pushObjectBoxOf(L, object, mt, info);
    lua_replace(L, mt);
    lua_settop(L, mt);
    return fresh;
}

void keepToluaIndex(lua_State* L, const char* luaType) {
    int top = lua_gettop(L);
    int id = classId(luaType);
    rawGetKey(L, LUA_REGISTRYINDEX, &kFastKey);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    int fast = lua_gettop(L);
    std::vector<int> slow;
    lua_pushnil(L);
    while (lua_next(L, fast) != 0) {
        lua_pop(L, 1);
        rawGetKey(L, -1, &kInfoKey);
        auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (info && info->isA(id)) {
            lua_pushvalue(L, -1);
            lua_pushstring(L, "__index");
            rawGetKey(L, LUA_REGISTRYINDEX, &kToluaIndexKey);
            lua_rawset(L, -3);
            lua_pop(L, 1);
            // Setting an existing key during the walk is allowed; removing
            // from the set is done after it.
            lua_pushvalue(L, -1);
            slow.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        }
    }
    for (int ref : slow) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnil(L);
        lua_rawset(L, fast);
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }
    lua_settop(L, top);
}

} // namespace kiln::bind
