#pragma once

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

// Script references: functions kept under integer handler ids, and engine
// objects kept under their script reference id so that their script side can
// be cut when they die.

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
// Keeps each pushed object's userdata alive while the object lives.
#define TOLUA_VALUE_ROOT "tolua_value_root"

void toluafix_open(lua_State* L);

// Pushes `ptr` as a typed userdata (one per object); answers 0, or -1 after
// pushing nil. Sets *p_refid to refid on the first push.
int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr, const char* type);

// Cuts the script side of an object: its userdata then holds null.
// Answers 0, -1 (id 0 or no type), -2 (unknown id), -3 (no userdata).
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);
// The same removal when it can be made without stepping the collector (so
// without a protected call around it: no finalizer can run); answers
// TOLUAFIX_REMOVE_NEEDS_ENTRY, having changed nothing, when it cannot.
constexpr int TOLUAFIX_REMOVE_NEEDS_ENTRY = -100;
int toluafix_remove_ccobject_without_collector(lua_State* L, int refid);

// A new handler id for the function at `lo`, or 0 when it is not a function.
int toluafix_ref_function(lua_State* L, int lo, int def);
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int toluafix_totable(lua_State* L, int lo, int def);
int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// The last handler id handed out (ids start at 1 and are never reused).
int toluafix_last_function_refid();
