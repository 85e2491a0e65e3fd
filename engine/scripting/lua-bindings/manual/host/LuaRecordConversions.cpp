// Text, shader and sequence records, and the object-type helpers of the
// conversions declared in LuaBasicConversions.h.
#include <new>

#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/Vec2.h"
#include "renderer/GLProgram.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaConversionHelpers.h"
#include "platform/FontDefinition.h"
#include "text/TTFConfig.h"

using kiln::luaconv::absIndex;
using kiln::luaconv::clampToInt32;

namespace {

// Pushes table[key] (ordinary indexing) and answers its Lua type.
int pushField(lua_State* L, int table, const char* key) {
    // Uses lua_gettable, so __index metamethods run and may raise. `table` must be an absolute
    // index because the key is pushed first.
    lua_pushstring(L, key);
    lua_gettable(L, table);
    return lua_type(L, -1);
}

// The text of a string or number at the top, converted on a copy.
bool topText(lua_State* L, std::string* out) {
    // Only strings and numbers count, so 12 gives "12" and a boolean gives false. The stack is
    // left as it was.
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        return false;
    }
    // Converting a copy keeps a numeric field a number in its own slot.
    lua_pushvalue(L, -1);
    const char* text = lua_tostring(L, -1);
    *out = text ? text : "";
    lua_pop(L, 1);
    return true;
}

// The key and value go on top of the table before rawset, which is why the table sits at -3.
// rawset bypasses the table's metamethods.
void setString(lua_State* L, const char* key, const std::string& value) {
    lua_pushstring(L, key);
    lua_pushstring(L, value.c_str());
    lua_rawset(L, -3);
}

void setNumber(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void setBoolean(lua_State* L, const char* key, bool value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value ? 1 : 0);
    lua_rawset(L, -3);
}

// Where the text of a numeric "customGlyphs" lives: tables hold the number,
// not a string, so the converted text needs an owner of its own.
const char* const kCustomGlyphsAnchor = "kiln_ttfconfig_custom_glyphs";

} // namespace

// Defaults are set first (no shadow, no stroke, white fill), so missing fields still leave a
// usable definition.
bool luaval_to_fontdefinition(lua_State* L, int index, kiln::FontDefinition* out, const char*) {
    if (!L || !out || !lua_istable(L, index)) {
        return false;
    }
    // Made absolute because every lookup pushes values, which would shift a negative index.
    int table = absIndex(L, index);
    out->_shadow._shadowEnabled = false;
    out->_stroke._strokeEnabled = false;
    out->_fontFillColor = kiln::Color3B::WHITE;

    // The texts go straight into `out`, whose owner frees them however the
    // lookups after them end (see LuaBasicConversions.h).
    pushField(L, table, "fontName");
    // A missing or non-text fontName falls back to "Arial".
    if (!topText(L, &out->_fontName)) {
        out->_fontName = "Arial";
    }
    lua_pop(L, 1);

    pushField(L, table, "fontSize");
    // Nil gives 32. Otherwise lua_tonumber answers 0 for a table or a non-numeric string, and the
    // result is clamped to the int32 range.
    out->_fontSize = lua_isnil(L, -1) ? 32 : clampToInt32(lua_tonumber(L, -1));
    lua_pop(L, 1);
    pushField(L, table, "fontAlignmentH");
    // Both alignments default to 0 when the field is nil.
    out->_alignment = static_cast<kiln::TextHAlignment>(lua_isnil(L, -1) ? 0 : clampToInt32(lua_tonumber(L, -1)));
    lua_pop(L, 1);
    pushField(L, table, "fontAlignmentV");
    out->_vertAlignment = static_cast<kiln::TextVAlignment>(lua_isnil(L, -1) ? 0 : clampToInt32(lua_tonumber(L, -1)));
    lua_pop(L, 1);

    // Colour and dimensions are converted only when their field is present; otherwise the defaults
    // stay.
    if (pushField(L, table, "fontFillColor") != LUA_TNIL) {
        luaval_to_color3b(L, -1, &out->_fontFillColor);
    }
    lua_pop(L, 1);
    if (pushField(L, table, "fontDimensions") != LUA_TNIL) {
        luaval_to_size(L, -1, &out->_dimensions);
    }
    lua_pop(L, 1);

    if (pushField(L, table, "shadowEnabled") != LUA_TNIL) {
        luaval_to_boolean(L, -1, &out->_shadow._shadowEnabled);
        // Enabling the shadow sets offset 5x5, blur 1 and opacity 1, which the optional fields
        // then override. Those fields are read whenever shadowEnabled is non-nil, even when it is
        // false.
        if (out->_shadow._shadowEnabled) {
            out->_shadow._shadowOffset = kiln::Size(5, 5);
            out->_shadow._shadowBlur = 1;
            out->_shadow._shadowOpacity = 1;
        }
        if (pushField(L, table, "shadowOffset") != LUA_TNIL) {
            luaval_to_size(L, -1, &out->_shadow._shadowOffset);
        }
        lua_pop(L, 1);
        if (pushField(L, table, "shadowBlur") != LUA_TNIL) {
            out->_shadow._shadowBlur = static_cast<float>(lua_tonumber(L, -1));
        }
        lua_pop(L, 1);
        if (pushField(L, table, "shadowOpacity") != LUA_TNIL) {
            out->_shadow._shadowOpacity = static_cast<float>(lua_tonumber(L, -1));
        }
        lua_pop(L, 1);
    }
    // Pops shadowEnabled, which stayed under the nested lookups.
    lua_pop(L, 1);

    if (pushField(L, table, "strokeEnabled") != LUA_TNIL) {
        luaval_to_boolean(L, -1, &out->_stroke._strokeEnabled);
        // An enabled stroke defaults to size 1 in blue. Unlike the shadow fields, strokeColor and
        // strokeSize are read only when the stroke is on.
        if (out->_stroke._strokeEnabled) {
            out->_stroke._strokeSize = 1;
            out->_stroke._strokeColor = kiln::Color3B::BLUE;
            if (pushField(L, table, "strokeColor") != LUA_TNIL) {
                luaval_to_color3b(L, -1, &out->_stroke._strokeColor);
            }
            lua_pop(L, 1);
            if (pushField(L, table, "strokeSize") != LUA_TNIL) {
                out->_stroke._strokeSize = static_cast<float>(lua_tonumber(L, -1));
            }
            lua_pop(L, 1);
        }
    }
    // Pops strokeEnabled, which was pushed whatever its type.
    lua_pop(L, 1);
    return true;
}

bool luaval_to_ttfconfig(lua_State* L, int index, kiln::_ttfConfig* out, const char*) {
    if (!L || !out || !lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    pushField(L, table, "fontFilePath");
    // A missing or non-text path leaves fontFilePath empty.
    if (!topText(L, &out->fontFilePath)) {
        out->fontFilePath.clear();
    }
    lua_pop(L, 1);

    pushField(L, table, "fontSize");
    // lua_isnumber accepts numbers and numeric strings such as "18"; anything else gives 0.
    out->fontSize = lua_isnumber(L, -1) ? clampToInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    pushField(L, table, "glyphs");
    // A non-numeric glyphs field gives collection 1.
    out->glyphs = static_cast<kiln::GlyphCollection>(lua_isnumber(L, -1) ? clampToInt32(lua_tonumber(L, -1)) : 1);
    lua_pop(L, 1);

    int glyphsType = pushField(L, table, "customGlyphs");
    if (glyphsType == LUA_TSTRING) {
        // The table holds this string for the length of the binding call.
        out->customGlyphs = lua_tostring(L, -1);
    } else if (glyphsType == LUA_TNUMBER) {
        // The number is copied, and the copy is converted to text and stored in the registry under
        // a fixed key. This gives the string an owner once the stack copy is popped.
        lua_pushvalue(L, -1);
        lua_tostring(L, -1);
        lua_pushstring(L, kCustomGlyphsAnchor);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
        // Reads the converted copy, which is still on top. Popping it leaves the original number
        // for the pop below.
        out->customGlyphs = lua_tostring(L, -1);
        lua_pop(L, 1);
    } else {
        out->customGlyphs = "";
    }
    lua_pop(L, 1);

    pushField(L, table, "distanceFieldEnabled");
    // Only a real boolean true enables distance fields; a truthy 1 does not.
    out->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    pushField(L, table, "outlineSize");
    out->outlineSize = lua_isnumber(L, -1) ? clampToInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return true;
}

// Writes every field, including the shadow and stroke values when those are disabled, under the
// names luaval_to_fontdefinition reads.
void fontdefinition_to_luaval(lua_State* L, const kiln::FontDefinition& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setString(L, "fontName", value._fontName);
    setNumber(L, "fontSize", value._fontSize);
    setNumber(L, "fontAlignmentH", static_cast<int>(value._alignment));
    setNumber(L, "fontAlignmentV", static_cast<int>(value._vertAlignment));
    lua_pushstring(L, "fontFillColor");
    color3b_to_luaval(L, value._fontFillColor);
    lua_rawset(L, -3);
    lua_pushstring(L, "fontDimensions");
    size_to_luaval(L, value._dimensions);
    lua_rawset(L, -3);
    setBoolean(L, "shadowEnabled", value._shadow._shadowEnabled);
    lua_pushstring(L, "shadowOffset");
    size_to_luaval(L, value._shadow._shadowOffset);
    lua_rawset(L, -3);
    setNumber(L, "shadowBlur", value._shadow._shadowBlur);
    setNumber(L, "shadowOpacity", value._shadow._shadowOpacity);
    setBoolean(L, "strokeEnabled", value._stroke._strokeEnabled);
    lua_pushstring(L, "strokeColor");
    color3b_to_luaval(L, value._stroke._strokeColor);
    lua_rawset(L, -3);
    setNumber(L, "strokeSize", value._stroke._strokeSize);
}

void ttfconfig_to_luaval(lua_State* L, const kiln::_ttfConfig& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setString(L, "fontFilePath", value.fontFilePath);
    setNumber(L, "fontSize", value.fontSize);
    setNumber(L, "glyphs", static_cast<int>(value.glyphs));
    // A null customGlyphs is written as an empty string.
    setString(L, "customGlyphs", value.customGlyphs ? value.customGlyphs : "");
    setBoolean(L, "distanceFieldEnabled", value.distanceFieldEnabled);
    setNumber(L, "outlineSize", value.outlineSize);
}

void uniform_to_luaval(lua_State* L, const kiln::Uniform& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "location", value.location);
    setNumber(L, "size", value.size);
    setNumber(L, "type", value.type);
    setString(L, "name", value.name);
}

void vertexattrib_to_luaval(lua_State* L, const kiln::VertexAttrib& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    setNumber(L, "index", value.index);
    setNumber(L, "size", value.size);
    setNumber(L, "type", value.type);
    setString(L, "name", value.name);
}

// ---- sequences ----

bool luaval_to_array_of_vec2(lua_State* L, int index, kiln::Vec2** points, int* count, const char*) {
    if (!L || !points || !count || !lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    size_t n = lua_objlen(L, table);
    // An empty table answers true without touching *points or *count, so the caller's initial
    // values stand.
    if (n == 0) {
        return true;
    }
    // The caller holds the array from the start: a lookup below may raise.
    auto* array = new (std::nothrow) kiln::Vec2[n];
    if (!array) {
        return false;
    }
    *points = array;
    for (size_t i = 0; i < n; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
        lua_gettable(L, table);
        // A non-table element frees the array, nulls *points and answers false. For example,
        // {{x=1,y=2}, 5} fails at element 2. *count is set only after every element has converted.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            delete[] array;
            *points = nullptr;
            return false;
        }
        luaval_to_vec2(L, -1, &array[i]);
        lua_pop(L, 1);
    }
    *count = static_cast<int>(n);
    return true;
}

// Null points, or a count of zero or less, gives an empty table.
void vec2_array_to_luaval(lua_State* L, const kiln::Vec2* points, int count) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    for (int i = 0; points && i < count; ++i) {
        vec2_to_luaval(L, points[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

namespace {

// Walks elements 1..#t of the table at `index`; false when it is no table.
template <class Visit>
bool walkArray(lua_State* L, int index, Visit visit) {
    // Fails for an index outside the current stack as well as for a non-table. The length is taken
    // once, before the walk.
    int table = absIndex(L, index);
    if (table <= 0 || table > lua_gettop(L) || !lua_istable(L, table)) {
        return false;
    }
    size_t n = lua_objlen(L, table);
    for (size_t i = 1; i <= n; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_gettable(L, table);
        // visit sees the element at -1, and the walk pops it afterwards.
        visit();
        lua_pop(L, 1);
    }
    return true;
}

} // namespace

bool luaval_to_std_vector_string(lua_State* L, int index, std::vector<std::string>* out, const char*) {
    if (!L || !out) {
        return false;
    }
    return walkArray(L, index, [&] {
        std::string text;
        // Elements that are not text are skipped, so {"a", true, 3} gives "a" and "3".
        if (topText(L, &text)) {
            out->push_back(text);
        }
    });
}

bool luaval_to_std_vector_int(lua_State* L, int index, std::vector<int>* out, const char*) {
    if (!L || !out) {
        return false;
    }
    return walkArray(L, index, [&] {
        // Non-numeric elements are skipped and numbers are clamped to the int32 range.
        if (lua_isnumber(L, -1)) {
            out->push_back(clampToInt32(lua_tonumber(L, -1)));
        }
    });
}

bool luaval_to_std_vector_float(lua_State* L, int index, std::vector<float>* out, const char*) {
    if (!L || !out) {
        return false;
    }
    return walkArray(L, index, [&] {
        if (lua_isnumber(L, -1)) {
            out->push_back(static_cast<float>(lua_tonumber(L, -1)));
        }
    });
}

void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    int index = 1;
    for (const std::string& text : value) {
        lua_pushstring(L, text.c_str());
        lua_rawseti(L, -2, index++);
    }
}

// ---- objects ----

bool luaval_is_usertype(lua_State* L, int index, const char* type, int optional) {
    // True for an absent optional argument and for nil at any index; otherwise the answer comes
    // from tolua_isusertype.
    if (!L || !type) {
        return false;
    }
    // Made absolute so that the comparison with the stack top is meaningful.
    int abs = absIndex(L, index);
    if (optional && abs > lua_gettop(L)) {
        return true;
    }
    if (lua_isnil(L, abs)) {
        return true;
    }
    tolua_Error err;
    return tolua_isusertype(L, abs, type, 0, &err) != 0;
}

namespace kiln::luaconv {

bool pushRegisteredRef(lua_State* L, Ref* object) {
    // The Lua type name is looked up by the object's dynamic C++ type name. An unregistered type
    // pushes nothing and answers false.
    auto it = g_luaType.find(typeid(*object).name());
    if (it == g_luaType.end()) {
        return false;
    }
    // A nonzero answer from the push counts as failure: one value is popped and false is returned.
    if (toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object,
                                       it->second.c_str()) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void logInvalidObject() {
    // Logs a fixed location text, then the invalid-object message.
    kiln::log("lua: ERROR: File %s: Line: %d, Function: %s",
              "scripting/lua-bindings/manual/LuaBasicConversions", 232, "luaval_to_object");
    kiln::log("Invalid Native Object");
}

} // namespace kiln::luaconv
