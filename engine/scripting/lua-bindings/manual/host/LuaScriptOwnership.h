#pragma once

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

// Objects that are not reference counted and that either side may own: Lua
// owns those in tolua++'s "tolua_gc" table (their collector frees them), the
// engine the others. Objects of "reported" classes tell the script side when
// they are deleted (or pooled), which then empties their userdata, so that a
// script holding one gets an error instead of reaching freed memory.
namespace kiln::bind {

// Whether Lua owns the object (it is in "tolua_gc").
bool scriptOwns(lua_State* L, const void* object);

// A native owner takes the object: Lua no longer frees it.
void takeFromScript(lua_State* L, const void* object);

// Lua takes the userdata on top of the stack (when it holds an object).
void giveTopToScript(lua_State* L);

// For a collector: the object of the userdata at 1 when Lua owns it (no
// longer Lua's from now on), null when a native owner holds it. Scripts reach
// the collectors through the class tables, and must not free what the engine
// still holds.
template <class T>
T* collectedObject(lua_State* L) {
    auto* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!object || !scriptOwns(L, object)) {
        return nullptr;
    }
    takeFromScript(L, object);
    return object;
}

// The collector of a class whose objects either side may own.
template <class T>
int collectOwned(lua_State* L) {
    delete collectedObject<T>(L);
    return 0;
}

// A Lua type whose objects report their deletion: their userdata is looked
// for in its box table too.
void reportDeletionOf(const char* luaType);

// Remembers that a userdata may hold the object.
void noteReported(const void* object);

// The object was deleted: when a userdata may hold it, the userdata is
// emptied, dropped from the box tables (a later object at that address gets
// its own) and from "tolua_gc".
void reportedGone(lua_State* L, const void* object);

// The engine is about to delete the object, one that is not reference
// counted and may be of any class (a singleton such as the file utilities):
// every userdata holding it, whatever type it was pushed as, is emptied and
// dropped from the box tables and from "tolua_gc". It walks the registry's
// class tables, so it is for objects that die rarely.
void plainObjectGone(lua_State* L, const void* object);

// Pushes an object of a reported class, typed by its run-time class.
template <class T>
void pushReported(lua_State* L, const char* type, T* object) {
    object_to_luaval<T>(L, type, object);
    if (object && lua_isuserdata(L, -1)) {
        noteReported(object);
    }
}

// The same for an object Lua owns from now on (`reported`: of a reported class).
template <class T>
void pushScriptOwned(lua_State* L, const char* type, T* object, bool reported) {
    object_to_luaval<T>(L, type, object);
    if (object && lua_isuserdata(L, -1)) {
        if (reported) {
            noteReported(object);
        }
        giveTopToScript(L);
    }
}

// "new" of a reported class that is not reference counted: Lua owns it.
template <class T>
int pushNewReported(lua_State* L, T* object, const char* type) {
    pushScriptOwned<T>(L, type, object, true);
    return 1;
}

} // namespace kiln::bind
