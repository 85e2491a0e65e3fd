#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

extern "C" {
#include <lua.h>
}

// Number narrowing shared by the conversion readers: truncation toward zero,
// out-of-range values pinned to the nearest end, NaN read as 0.
namespace kiln::luaconv {

template <class Int>
Int clampTo(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    // The max of 64-bit types is not exact in a double; compare with >=.
    if (t >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(t);
}

inline int32_t clampToInt32(double value) { return clampTo<int32_t>(value); }
inline uint32_t clampToUint32(double value) { return clampTo<uint32_t>(value); }
inline int64_t clampToInt64(double value) { return clampTo<int64_t>(value); }

// table[key] through ordinary indexing; nil and non-numbers read as 0.
inline double fieldNumber(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    lua_gettable(L, table);
    double value = lua_isnil(L, -1) ? 0.0 : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// A colour byte: the number truncated to 32 bits, of which the low 8 bits.
inline uint8_t fieldByte(lua_State* L, int table, const char* key) {
    return static_cast<uint8_t>(static_cast<uint32_t>(clampToInt32(fieldNumber(L, table, key))) & 0xFFu);
}

} // namespace kiln::luaconv
