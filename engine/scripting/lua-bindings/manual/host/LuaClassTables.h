#pragma once

#include <cstdint>
#include <typeinfo>

extern "C" {
#include <lua.h>
}

// The class tables of the bound classes, made fast without changing what
// scripts see.
//
// tolua++ resolves `object:method()` through a C function for every lookup
// (a peer-table check, then a walk up the class tables) and checks a type by
// comparing type names. Here every class table that registerClass makes is
// its own `__index` (so a lookup is a plain table walk inside the VM), and
// carries a small record of the classes it derives from (so a type check is a
// bit test). What tolua++ does on top stays as it was:
// - an object that holds a peer table (a field a script stored in it, or
//   tolua.setpeer) gets a per-class twin metatable whose `__index` is
//   tolua++'s own, so the peer is looked at first, as before;
// - a class whose tables hold tolua++ variables keeps tolua++'s `__index`
//   (add variables with keepToluaIndex first);
// - class tables registered by plain tolua_cclass are left alone.
namespace kiln::bind {

// A process-wide number for a Lua type name (the same in every Lua state).
int classId(const char* luaType);

// The classes a class table stands for: its own and every base's number.
struct ClassInfo {
    int id;
    int tableRef;  // registry references (luaL_ref) of the class table,
    int uboxRef;   // its box table
    int nameRef;   // and its Lua type name
    int words;
    uint64_t bits[1];  // `words` words

    bool isA(int other) const {
        return other >= 0 && (other >> 6) < words && ((bits[other >> 6] >> (other & 63)) & 1u) != 0;
    }
};

// The record of the metatable of the value at `index`; null when the value
// has no metatable or one this file did not make.
const ClassInfo* classInfoOf(lua_State* L, int index);
// The record of the class table at `index` itself.
const ClassInfo* classInfoOfTable(lua_State* L, int index);

// Engine objects are boxed with their class record beside the pointer (a box
// tolua++ makes holds the pointer alone), so that checking the class of an
// argument needs no metatable lookup. The record is refreshed whenever this
// file sees the box's metatable change; a check it refuses is made again
// from the metatable, and what it accepts is checked again by the checked
// cast of the object itself (toNative).
struct ObjectBox {
    void* object;
    const ClassInfo* info;
};

// The box at `index` when it is one of these (not tolua++'s plain box).
inline ObjectBox* objectBox(lua_State* L, int index) {
    void* box = lua_touserdata(L, index);
    return box && lua_objlen(L, index) == sizeof(ObjectBox) ? static_cast<ObjectBox*>(box) : nullptr;
}

// Pushes the engine object `object` as a userdata of Lua type `type`, the one
// userdata tolua++'s box table holds for it (made here as an ObjectBox when
// there is none yet; an existing one is pushed by tolua++, which may move it
// to a more derived type). Pushes nothing when `type` has no metatable, as
// tolua++ does.
void pushObjectBox(lua_State* L, void* object, const char* type);

// The same with the class table of the type at `mtIndex` (left in place).
// True when it made the box: the object had none in this state.
bool pushObjectBoxOf(lua_State* L, void* object, int mtIndex, const ClassInfo* known = nullptr);

// Pushes the object `object` of the class `info` (its class table and box
// table come from the record's references): the same as pushObjectBoxOf.
bool pushObjectBoxOfClass(lua_State* L, void* object, const ClassInfo* info);

// What pushing and cutting engine objects needs of a Lua state, found from
// the state without a registry lookup: registry references of the object
// reference tables (see tolua_fix.h; LUA_NOREF where the state has none)
// and the class record of each native class g_luaType names (while
// g_luaType stays as it was). Made on first use; it goes with the state.
struct StateCache {
    int ptrMappingRef;
    int typeMappingRef;
    int valueRootRef;
    // Field names of records, by the address of their text, with the
    // registry references that keep them interned (see pushInternedKey).
    static constexpr int kKeySlots = 32;
    const char* keys[kKeySlots];
    int keyRefs[kKeySlots];
};
StateCache& stateCache(lua_State* L);
// The state's cache when it is made and holds all three table references,
// else null; unlike stateCache it never allocates in the state.
const StateCache* readyStateCache(lua_State* L);

// Pushes the string `key`, which must be a literal (its address names it):
// after the first push per state it comes from the registry's array part,
// with no length count, hashing or string-table search.
void pushInternedKey(lua_State* L, const char* key);

// The class record g_luaType gives for a native class, or null when none is
// remembered (see rememberClass).
const ClassInfo* rememberedClass(lua_State* L, const std::type_info& type);
void rememberClass(lua_State* L, const std::type_info& type, const ClassInfo* info);

// Pushes the box table (tolua++'s "tolua_ubox": object pointer -> userdata)
// of the class table at `index`, the shared one when it has none of its own
// or `index` holds no table.
void pushBoxTable(lua_State* L, int index);
// Pushes the box table the class table at `index` keeps under its key and
// answers true; answers false, pushing nothing, when it keeps none (the
// fallbacks by name are left to pushBoxTable). Allocates nothing.
bool pushOwnBoxTable(lua_State* L, int index);

// After something else set the metatable of the userdata at `index`: its
// class record and twin metatable follow (see keepPeerMetatable).
void refreshBox(lua_State* L, int index);

// Called by registerClass with the class table on top of the stack: records
// the class's bases and makes the table fast (see above).
void makeFastClassTable(lua_State* L, const char* luaType);

// After a push that may have found an existing userdata: an object holding a
// peer keeps the twin metatable (tolua++ resets an object's metatable when it
// is pushed under a derived type). `index` is the userdata's position.
void keepPeerMetatable(lua_State* L, int index);

// Gives the class of `luaType`, and every fast class derived from it, back
// tolua++'s own `__index`: needed before tolua++ variables are added to it.
void keepToluaIndex(lua_State* L, const char* luaType);

} // namespace kiln::bind
