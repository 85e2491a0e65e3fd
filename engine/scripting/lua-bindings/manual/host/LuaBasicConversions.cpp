/*
 * Implements the scalar and record readers and writers declared in LuaBasicConversions.h. Scalar
 * readers check the value's Lua type, convert the number and write `out` only when they answer
 * true. Record readers take a table and fill each field by key through the luaconv helpers, using
 * absolute indices so the values they push do not shift the table. Writers build a fresh table
 * with pushRecord, whose string keys are interned; Mat4 instead goes both ways as a 16-entry
 * array. AffineTransform is stricter than the other records and refuses a table missing any of its
 * six keys.
 */
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/KilnMath.h"
#include "scripting/lua-bindings/manual/host/LuaClassTables.h"
#include "scripting/lua-bindings/manual/host/LuaConversionHelpers.h"

using kiln::luaconv::absIndex;
using kiln::luaconv::clampToInt32;
using kiln::luaconv::clampToInt64;
using kiln::luaconv::clampToUint32;
using kiln::luaconv::fieldNumber;
using kiln::luaconv::fieldByte;

// ---- scalars ----

bool luaval_to_number(lua_State* L, int index, double* out, const char*) {
    // lua_isnumber also accepts a string Lua can convert, such as "3.5", which lua_tonumber then
    // converts.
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

// The number passes through clampToInt32 and keeps only its low 16 bits, so -1 reads as 65535 and
// 70000 as 4464.
bool luaval_to_ushort(lua_State* L, int index, unsigned short* out, const char*) {
    if (!L || !out || !lua_isnumber(L, index)) {
        return false;
    }
    *out = static_cast<unsigned short>(static_cast<uint32_t>(clampToInt32(lua_tonumber(L, index))) & 0xFFFFu);
    return true;
}

// Shares luaval_to_ushort's wrapping; a null `out` is refused before anything is read.
bool luaval_to_uint16(lua_State* L, int index, uint16_t* out, const char* funcName) {
    unsigned short value = 0;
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

// Nil reads as false so an absent optional argument is accepted. A number or string is refused
// rather than given Lua truthiness, so 0 is an error, not true.
bool luaval_to_boolean(lua_State* L, int index, bool* out, const char*) {
    if (!L || !out) {
        return false;
    }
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
    int type = lua_type(L, index);
    // Nil reads as the empty string.
    if (type == LUA_TNIL) {
        out->clear();
        return true;
    }
    if (type == LUA_TSTRING) {
        // Up to the first zero byte, as a C text.
        const char* text = lua_tostring(L, index);
        *out = text ? text : "";
        return true;
    }
    if (type != LUA_TNUMBER) {
        return false;
    }
    // A number's text as Lua writes it ("%.14g"), made here: the reader
    // pushes nothing, so it may run while C++ objects live.
    char text[64];
    // 64 bytes holds any "%.14g" text of a double; 3 writes "3" and 1e20 writes "1e+20".
    std::snprintf(text, sizeof(text), LUA_NUMBER_FMT, static_cast<double>(lua_tonumber(L, index)));
    *out = text;
    return true;
}

// ---- records ----

namespace {

// Reads the named number fields of the table at `index` into `fields`; a missing field reads 0.
template <size_t N>
bool readFloats(lua_State* L, int index, const char* const (&keys)[N], float* const (&fields)[N]) {
    // Only a real table is accepted, so a userdata with an __index metamethod is refused even if
    // it would answer the keys.
    if (!L || !lua_istable(L, index)) {
        return false;
    }
    // The index is made absolute because fieldNumber pushes values: with 5 values on the stack, -1
    // becomes 5 and keeps naming the table.
    int table = absIndex(L, index);
    for (size_t i = 0; i < N; ++i) {
        *fields[i] = static_cast<float>(fieldNumber(L, table, keys[i]));
    }
    return true;
}

// Works like readFloats for byte fields; how a value becomes a byte is left to fieldByte.
template <size_t N>
bool readBytes(lua_State* L, int index, const char* const (&keys)[N], uint8_t* const (&fields)[N]) {
    if (!L || !lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    for (size_t i = 0; i < N; ++i) {
        *fields[i] = fieldByte(L, table, keys[i]);
    }
    return true;
}

struct NumberField {
    // Takes any arithmetic field as it is, so byte and enum fields need no
    // narrowing cast. `k` is a literal: pushRecord interns it by its address.
    template <typename T>
    NumberField(const char* k, T v) : key(k), value(static_cast<double>(v)) {}
    const char* key;
    // A float or byte field converts to double exactly, so lua_pushnumber receives the field's own
    // value.
    double value;
};

// Pushes a new table holding the given number fields.
void pushRecord(lua_State* L, std::initializer_list<NumberField> fields) {
    if (!L) {
        return;
    }
    // Sized for its fields: no rehash while they go in.
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const NumberField& field : fields) {
        kiln::bind::pushInternedKey(L, field.key);
        lua_pushnumber(L, field.value);
        // At -3 sits the new table, under the key and value just pushed; rawset skips metamethods,
        // though a new table has none.
        lua_rawset(L, -3);
    }
}

} // namespace

bool luaval_to_vec2(lua_State* L, int index, kiln::Vec2* out, const char*) {
    // `out` is checked here because readFloats only checks the state and the table.
    return out && readFloats(L, index, {"x", "y"}, {&out->x, &out->y});
}

bool luaval_to_vec3(lua_State* L, int index, kiln::Vec3* out, const char*) {
    return out && readFloats(L, index, {"x", "y", "z"}, {&out->x, &out->y, &out->z});
}

bool luaval_to_vec4(lua_State* L, int index, kiln::Vec4* out, const char*) {
    return out && readFloats(L, index, {"x", "y", "z", "w"}, {&out->x, &out->y, &out->z, &out->w});
}

bool luaval_to_quaternion(lua_State* L, int index, kiln::Quaternion* out, const char*) {
    return out && readFloats(L, index, {"x", "y", "z", "w"}, {&out->x, &out->y, &out->z, &out->w});
}

bool luaval_to_size(lua_State* L, int index, kiln::Size* out, const char*) {
    return out && readFloats(L, index, {"width", "height"}, {&out->width, &out->height});
}

bool luaval_to_rect(lua_State* L, int index, kiln::Rect* out, const char*) {
    // Rect is read flat: "x" and "y" fill the origin, "width" and "height" the size.
    return out && readFloats(L, index, {"x", "y", "width", "height"},
                             {&out->origin.x, &out->origin.y, &out->size.width, &out->size.height});
}

bool luaval_to_color3b(lua_State* L, int index, kiln::Color3B* out, const char*) {
    return out && readBytes(L, index, {"r", "g", "b"}, {&out->r, &out->g, &out->b});
}

bool luaval_to_color4b(lua_State* L, int index, kiln::Color4B* out, const char*) {
    return out && readBytes(L, index, {"r", "g", "b", "a"}, {&out->r, &out->g, &out->b, &out->a});
}

bool luaval_to_color4f(lua_State* L, int index, kiln::Color4F* out, const char*) {
    return out && readFloats(L, index, {"r", "g", "b", "a"}, {&out->r, &out->g, &out->b, &out->a});
}

// Unlike readFloats, where a missing key reads 0, here a missing key refuses the read.
bool luaval_to_affinetransform(lua_State* L, int index, kiln::AffineTransform* out, const char*) {
    if (!L || !out || !lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    static const char* const keys[] = {"a", "b", "c", "d", "tx", "ty"};
    float* fields[] = {&out->a, &out->b, &out->c, &out->d, &out->tx, &out->ty};
    for (int i = 0; i < 6; ++i) {
        lua_pushstring(L, keys[i]);
        // lua_gettable runs the table's __index, so keys supplied by a metatable count.
        lua_gettable(L, table);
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
    // Exactly 16 array entries are required: a 15- or 17-entry table is refused before `out` is
    // touched.
    if (lua_objlen(L, table) != 16) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        lua_pushinteger(L, i + 1);
        lua_gettable(L, table);
        // Entry i + 1 fills m[i] in order; an entry that is not a number reads 0.
        out->m[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

void vec2_to_luaval(lua_State* L, const kiln::Vec2& value) {
    pushRecord(L, {{"x", value.x}, {"y", value.y}});
}

void vec3_to_luaval(lua_State* L, const kiln::Vec3& value) {
    pushRecord(L, {{"x", value.x}, {"y", value.y}, {"z", value.z}});
}

void vec4_to_luaval(lua_State* L, const kiln::Vec4& value) {
    pushRecord(L, {{"x", value.x}, {"y", value.y}, {"z", value.z}, {"w", value.w}});
}

void quaternion_to_luaval(lua_State* L, const kiln::Quaternion& value) {
    pushRecord(L, {{"x", value.x}, {"y", value.y}, {"z", value.z}, {"w", value.w}});
}

void size_to_luaval(lua_State* L, const kiln::Size& value) {
    pushRecord(L, {{"width", value.width}, {"height", value.height}});
}

void rect_to_luaval(lua_State* L, const kiln::Rect& value) {
    // The same flat keys luaval_to_rect reads, so a rect round-trips.
    pushRecord(L, {{"x", value.origin.x}, {"y", value.origin.y},
                   {"width", value.size.width}, {"height", value.size.height}});
}

void color3b_to_luaval(lua_State* L, const kiln::Color3B& value) {
    // Byte channels are pushed as plain numbers from 0 to 255.
    pushRecord(L, {{"r", value.r}, {"g", value.g}, {"b", value.b}});
}

void color4b_to_luaval(lua_State* L, const kiln::Color4B& value) {
    pushRecord(L, {{"r", value.r}, {"g", value.g}, {"b", value.b}, {"a", value.a}});
}

void color4f_to_luaval(lua_State* L, const kiln::Color4F& value) {
    pushRecord(L, {{"r", value.r}, {"g", value.g}, {"b", value.b}, {"a", value.a}});
}

void affinetransform_to_luaval(lua_State* L, const kiln::AffineTransform& value) {
    pushRecord(L, {{"a", value.a}, {"b", value.b}, {"c", value.c},
                   {"d", value.d}, {"tx", value.tx}, {"ty", value.ty}});
}

void blendfunc_to_luaval(lua_State* L, const kiln::BlendFunc& value) {
    // The factor values are pushed as numbers, not names.
    pushRecord(L, {{"src", value.src}, {"dst", value.dst}});
}

void mat4_to_luaval(lua_State* L, const kiln::Mat4& value) {
    if (!L) {
        return;
    }
    // Entries 1 to 16 in m's order, the layout luaval_to_mat4 reads back.
    lua_newtable(L);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, value.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
}
