#pragma once

#include <cstddef>

extern "C" {
#include <lua.h>
}

// Argument readers of the extras' hand-written bindings. They never raise:
// a value of another type reads as null, 0 or false, as the bindings promise.
namespace kiln::extra::luaargs {

// The string at `index` (a number reads as its text) or null; `length` gets
// its byte count (0 for null).
inline const char* text(lua_State* L, int index, size_t* length = nullptr) {
    size_t n = 0;
    const char* value = lua_isstring(L, index) ? lua_tolstring(L, index, &n) : nullptr;
    if (length) {
        *length = value ? n : 0;
    }
    return value;
}

// A number truncated toward zero to an int; 0 when not a number.
inline int integer(lua_State* L, int index) {
    if (!lua_isnumber(L, index)) {
        return 0;
    }
    lua_Number x = lua_tonumber(L, index);
    if (!(x == x)) {
        return 0;
    }
    if (x >= 2147483647.0) {
        return 2147483647;
    }
    if (x <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<int>(x);
}

// A byte count a script gives for a string: within 0 and the string's real length.
inline int lengthWithin(lua_State* L, int index, size_t actual) {
    int n = integer(L, index);
    if (n < 0) {
        return 0;
    }
    return static_cast<size_t>(n) > actual ? static_cast<int>(actual) : n;
}

inline bool boolean(lua_State* L, int index, bool fallback = false) {
    return lua_isnoneornil(L, index) ? fallback : lua_toboolean(L, index) != 0;
}

} // namespace kiln::extra::luaargs
