/*
 * Converts between Lua values and engine values. The luaval_to_* readers check for a null state or
 * output and for the Lua type, return false on a mismatch, and otherwise write the output. Record
 * readers gather every field into a local array first, so the output is written only on success;
 * luaval_to_affinetransform is the exception and writes as it goes. The *_to_luaval writers push
 * one new table of named or numbered fields onto the stack and push nothing for a null state. The
 * trailing name argument is never read.
 */
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/KilnMath.h"
#include "scripting/lua-bindings/manual/LuaConversionHelpers.h"

using kiln::luaconv::absIndex;
using kiln::luaconv::clampToInt32;
using kiln::luaconv::clampToInt64;
using kiln::luaconv::clampToUint32;
using kiln::luaconv::fieldNumber;
using kiln::luaconv::fieldByte;

// ---- scalars ----

bool luaval_to_number(lua_State* L, int index, double* out, const char*) {
    // lua_isnumber also accepts strings that convert to numbers, so "10" reads as 10.
    if (!L || !out || !lua_isnumber(L, index)) {
        return false;
    }
    *out = lua_tonumber(L, index);
    return true;
}

bool luaval_to_int32(lua_State* L, int index, int* out, const char*) {
    if (!L || !out || !lua_isnumber(L, index)) {
        return false;
    }
    *out = clampToInt32(lua_tonumber(L, index));
    return true;
}

bool luaval_to_uint32(lua_State* L, int index, unsigned int* out, const char*) {
    if (!L || !out || !lua_isnumber(L, index)) {
        return false;
    }
    *out = clampToUint32(lua_tonumber(L, index));
    return true;
}

bool luaval_to_ushort(lua_State* L, int index, unsigned short* out, const char*) {
    if (!L || !out || !lua_isnumber(L, index)) {
        return false;
    }
    *out = static_cast<unsigned short>(static_cast<uint32_t>(clampToInt32(lua_tonumber(L, index))) & 0xFFFFu);
    return true;
}

bool luaval_to_uint16(lua_State* L, int index, uint16_t* out, const char* funcName) {
    unsigned short value = 0;
    // Passes through luaval_to_ushort, so the same test and 16-bit cut apply.
    if (!out || !luaval_to_ushort(L, index, &value, funcName)) {
        return false;
    }
    *out = value;
    return true;
}

bool luaval_to_long(lua_State* L, int index, long* out, const char*) {
    if (!L || !out || !lua_isnumber(L, index)) {
        return false;
    }
    *out = static_cast<long>(clampToInt64(lua_tonumber(L, index)));
    return true;
}

bool luaval_to_ssize(lua_State* L, int index, ssize_t* out, const char*) {
    if (!L || !out || !lua_isnumber(L, index)) {
        return false;
    }
    *out = static_cast<ssize_t>(clampToInt64(lua_tonumber(L, index)));
    return true;
}

bool luaval_to_boolean(lua_State* L, int index, bool* out, const char*) {
    if (!L || !out) {
        return false;
    }
    // nil reads as false and succeeds; any other non-boolean value, the number 0 included, fails.
    if (lua_isnil(L, index)) {
        *out = false;
        return true;
    }
    if (!lua_isboolean(L, index)) {
        return false;
    }
    *out = lua_toboolean(L, index) != 0;
    return true;
}

bool luaval_to_std_string(lua_State* L, int index, std::string* out, const char*) {
    if (!L || !out) {
        return false;
    }
    // nil succeeds with an empty string; only strings and numbers are converted.
    int type = lua_type(L, index);
    if (type == LUA_TNIL) {
        out->clear();
        return true;
    }
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        return false;
    }
    // Convert a copy: lua_tostring turns a number into a string in place.
    lua_pushvalue(L, index);
    const char* text = lua_tostring(L, -1);
    *out = text ? text : "";
    // Popping the copy leaves the stack as it was on entry.
    lua_pop(L, 1);
    return true;
}

// ---- records ----

namespace {

// Reads each named field of the table as a float into `values`, in key order.
template <size_t N>
bool readFloats(lua_State* L, int index, const char* const (&keys)[N], float (&values)[N]) {
    if (!L || !lua_istable(L, index)) {
        return false;
    }
    // An absolute index keeps pointing at the table while field values are pushed above it.
    int table = absIndex(L, index);
    for (size_t i = 0; i < N; ++i) {
        // Only the local array is written here, so callers leave their output untouched if the
        // read fails.
        values[i] = static_cast<float>(fieldNumber(L, table, keys[i]));
    }
    return true;
}

template <size_t N>
bool readBytes(lua_State* L, int index, const char* const (&keys)[N], uint8_t (&values)[N]) {
    if (!L || !lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    for (size_t i = 0; i < N; ++i) {
        values[i] = fieldByte(L, table, keys[i]);
    }
    return true;
}

// Expects the target table at -1: after the key and value are pushed it sits at -3, and rawset
// pops both without calling metamethods.
void setNumber(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

} // namespace

bool luaval_to_vec2(lua_State* L, int index, kiln::Vec2* out, const char*) {
    static const char* const keys[] = {"x", "y"};
    float v[2];
    if (!out || !readFloats(L, index, keys, v)) {
        return false;
    }
    out->x = v[0];
    out->y = v[1];
    return true;
}

bool luaval_to_vec3(lua_State* L, int index, kiln::Vec3* out, const char*) {
    static const char* const keys[] = {"x", "y", "z"};
    float v[3];
    if (!out || !readFloats(L, index, keys, v)) {
        return false;
    }
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    return true;
}

bool luaval_to_vec4(lua_State* L, int index, kiln::Vec4* out, const char*) {
    static const char* const keys[] = {"x", "y", "z", "w"};
    float v[4];
    if (!out || !readFloats(L, index, keys, v)) {
        return false;
    }
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    out->w = v[3];
    return true;
}

bool luaval_to_quaternion(lua_State* L, int index, kiln::Quaternion* out, const char*) {
    static const char* const keys[] = {"x", "y", "z", "w"};
    float v[4];
    if (!out || !readFloats(L, index, keys, v)) {
        return false;
    }
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    out->w = v[3];
    return true;
}

bool luaval_to_size(lua_State* L, int index, kiln::Size* out, const char*) {
    static const char* const keys[] = {"width", "height"};
    float v[2];
    if (!out || !readFloats(L, index, keys, v)) {
        return false;
    }
    out->width = v[0];
    out->height = v[1];
    return true;
}

bool luaval_to_rect(lua_State* L, int index, kiln::Rect* out, const char*) {
    static const char* const keys[] = {"x", "y", "width", "height"};
    float v[4];
    if (!out || !readFloats(L, index, keys, v)) {
        return false;
    }
    // The flat keys x and y fill the origin, and width and height fill the size.
    out->origin.x = v[0];
    out->origin.y = v[1];
    out->size.width = v[2];
    out->size.height = v[3];
    return true;
}

bool luaval_to_color3b(lua_State* L, int index, kiln::Color3B* out, const char*) {
    static const char* const keys[] = {"r", "g", "b"};
    uint8_t v[3];
    if (!out || !readBytes(L, index, keys, v)) {
        return false;
    }
    out->r = v[0];
    out->g = v[1];
    out->b = v[2];
    return true;
}

bool luaval_to_color4b(lua_State* L, int index, kiln::Color4B* out, const char*) {
    static const char* const keys[] = {"r", "g", "b", "a"};
    uint8_t v[4];
    if (!out || !readBytes(L, index, keys, v)) {
        return false;
    }
    out->r = v[0];
    out->g = v[1];
    out->b = v[2];
    out->a = v[3];
    return true;
}

bool luaval_to_color4f(lua_State* L, int index, kiln::Color4F* out, const char*) {
    static const char* const keys[] = {"r", "g", "b", "a"};
    float v[4];
    if (!out || !readFloats(L, index, keys, v)) {
        return false;
    }
    out->r = v[0];
    out->g = v[1];
    out->b = v[2];
    out->a = v[3];
    return true;
}

bool luaval_to_affinetransform(lua_State* L, int index, kiln::AffineTransform* out, const char*) {
    if (!L || !out || !lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    static const char* const keys[] = {"a", "b", "c", "d", "tx", "ty"};
    float* fields[] = {&out->a, &out->b, &out->c, &out->d, &out->tx, &out->ty};
    for (int i = 0; i < 6; ++i) {
        lua_pushstring(L, keys[i]);
        // lua_gettable honours __index, unlike the raw reads used in the writers.
        lua_gettable(L, table);
        // A nil field fails the whole read, but a present non-number reads as 0 through
        // lua_tonumber.
        if (lua_isnil(L, -1)) {
            // Fields read before the missing one stay written.
            lua_pop(L, 1);
            return false;
        }
        *fields[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_mat4(lua_State* L, int index, kiln::Mat4* out, const char*) {
    if (!L || !out || !lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    // The table must have exactly 16 entries: 15 or 17 both fail, with nothing written.
    if (lua_objlen(L, table) != 16) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        lua_pushinteger(L, i + 1);
        lua_gettable(L, table);
        // Entry i + 1 goes to m[i]; an entry that is not a number reads as 0.
        out->m[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

void vec2_to_luaval(lua_State* L, const kiln::Vec2& value) {
    if (!L) {
        return;
    }
    // The new table stays on the stack as the one value pushed.
    lua_newtable(L);
    setNumber(L, "x", value.x);
    setNumber(L, "y", value.y);
}

void vec3_to_luaval(lua_State* L, const kiln::Vec3& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "x", value.x);
    setNumber(L, "y", value.y);
    setNumber(L, "z", value.z);
}

void vec4_to_luaval(lua_State* L, const kiln::Vec4& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "x", value.x);
    setNumber(L, "y", value.y);
    setNumber(L, "z", value.z);
    setNumber(L, "w", value.w);
}

void quaternion_to_luaval(lua_State* L, const kiln::Quaternion& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "x", value.x);
    setNumber(L, "y", value.y);
    setNumber(L, "z", value.z);
    setNumber(L, "w", value.w);
}

void size_to_luaval(lua_State* L, const kiln::Size& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "width", value.width);
    setNumber(L, "height", value.height);
}

void rect_to_luaval(lua_State* L, const kiln::Rect& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "x", value.origin.x);
    setNumber(L, "y", value.origin.y);
    setNumber(L, "width", value.size.width);
    setNumber(L, "height", value.size.height);
}

void color3b_to_luaval(lua_State* L, const kiln::Color3B& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "r", value.r);
    setNumber(L, "g", value.g);
    setNumber(L, "b", value.b);
}

void color4b_to_luaval(lua_State* L, const kiln::Color4B& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "r", value.r);
    setNumber(L, "g", value.g);
    setNumber(L, "b", value.b);
    setNumber(L, "a", value.a);
}

void color4f_to_luaval(lua_State* L, const kiln::Color4F& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "r", value.r);
    setNumber(L, "g", value.g);
    setNumber(L, "b", value.b);
    setNumber(L, "a", value.a);
}

void affinetransform_to_luaval(lua_State* L, const kiln::AffineTransform& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "a", value.a);
    setNumber(L, "b", value.b);
    setNumber(L, "c", value.c);
    setNumber(L, "d", value.d);
    setNumber(L, "tx", value.tx);
    setNumber(L, "ty", value.ty);
}

void blendfunc_to_luaval(lua_State* L, const kiln::BlendFunc& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    // src and dst are pushed as plain numbers.
    setNumber(L, "src", value.src);
    setNumber(L, "dst", value.dst);
}

void mat4_to_luaval(lua_State* L, const kiln::Mat4& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    // Entries 1..16 follow m[0..15], the same order luaval_to_mat4 reads, so a matrix comes back
    // unchanged.
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, value.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
}
