#pragma once

extern "C" {
#include <lua.h>
}

// The protected calls scripts make. A Lua error that jumps past a binding
// frame (a metamethod or a finalizer raising inside the binding) lands at a
// protected boundary: pcall, xpcall, coroutine.resume, a function made by
// coroutine.wrap, or a library function that runs its work in a protected
// call. These answer as the base library's functions do, with the same
// results, errors, positions and C-call depth (resume is the base library's
// own function; pcall, xpcall and a wrapped coroutine's function do the base
// library's few lines themselves, which cost less), and each is a boundary
// (kiln::bind::acrossBoundary): what the calls inside it kept is dropped once
// it returns, so that no later call raises, pays for or loses its own error
// to what a call that ended kept.
namespace kiln::bind {

// Replaces pcall, xpcall, coroutine.resume and coroutine.wrap of the state's
// base library (opened before).
void installProtectedCalls(lua_State* L);

// Runs the C function kept as upvalue `index` of the running closure in
// this call's own frame, as though scripts had called it: the same
// arguments, levels (error positions) and C-call depth. For library
// functions, which read no upvalues of their own. Answers its result count.
inline int runUpvalueFunction(lua_State* L, int index) {
    return lua_tocfunction(L, lua_upvalueindex(index))(L);
}

// Replaces the function on top of the stack with one that calls it with the
// same arguments and answers what it answers, as a boundary: for library
// functions that catch errors in a protected call of their own.
void wrapAsBoundary(lua_State* L);

} // namespace kiln::bind
