// Conversions between Lua values and Value trees (declared in LuaBasicConversions.h).
#include <cstdlib>
#include <string>

#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"

using kiln::Value;
using kiln::ValueMap;
using kiln::ValueMapIntKey;
using kiln::ValueVector;
using kiln::luaconv::absIndex;

namespace {

// Nesting beyond this is refused so that a table that contains itself cannot
// recurse without end. The depth travels with each call: a Lua error raised
// midway (a metamethod of a table being read) leaves nothing behind.
const int kMaxDepth = 64;

bool toVector(lua_State* L, int index, ValueVector* out, int depth);
bool toMap(lua_State* L, int index, ValueMap* out, int depth);

// Converts the value at the absolute position `index`; false when its kind
// has no Value (nil, function, userdata, thread).
bool convertValue(lua_State* L, int index, Value* out, int depth) {
    switch (lua_type(L, index)) {
    case LUA_TTABLE: {
        if (depth >= kMaxDepth || !lua_checkstack(L, 8)) {
            kiln::log("lua: table nested deeper than %d levels left out of a Value", kMaxDepth);
            return false;
        }
        lua_rawgeti(L, index, 1);
        bool isArray = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isArray) {
            ValueVector vector;
            toVector(L, index, &vector, depth + 1);
            *out = Value(std::move(vector));
        } else {
            ValueMap map;
            toMap(L, index, &map, depth + 1);
            *out = Value(std::move(map));
        }
        return true;
    }
    case LUA_TSTRING: {
        const char* text = lua_tostring(L, index);
        *out = Value(std::string(text ? text : ""));
        return true;
    }
    case LUA_TBOOLEAN:
        *out = Value(lua_toboolean(L, index) != 0);
        return true;
    case LUA_TNUMBER:
        *out = Value(static_cast<double>(lua_tonumber(L, index)));
        return true;
    default:
        return false;
    }
}

// The text of the key at the top, read from a copy so that the traversal's
// key stays a number when it is one.
bool keyText(lua_State* L, std::string* out) {
    int type = lua_type(L, -2);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        return false;
    }
    lua_pushvalue(L, -2);
    const char* text = lua_tostring(L, -1);
    *out = text ? text : "";
    lua_pop(L, 1);
    return true;
}

// Walks every key of the table at `index`, calling visit(keyText) with the value on top.
template <class Visit>
bool walkTable(lua_State* L, int index, Visit visit) {
    if (!lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        std::string key;
        if (keyText(L, &key)) {
            visit(key, lua_gettop(L));
        }
        lua_pop(L, 1);
    }
    return true;
}

bool pushable(const Value& value) {
    return value.getType() != Value::Type::NONE && value.getType() != Value::Type::BYTE;
}

bool toVector(lua_State* L, int index, ValueVector* out, int depth) {
    if (!lua_istable(L, index)) {
        return false;
    }
    int table = absIndex(L, index);
    size_t n = lua_objlen(L, table);
    for (size_t i = 1; i <= n; ++i) {
        // Read raw, as maps are: a metamethod could raise a Lua error, which
        // would jump past the C++ objects under construction here.
        lua_rawgeti(L, table, static_cast<int>(i));
        Value value;
        if (!lua_isnil(L, -1) && convertValue(L, lua_gettop(L), &value, depth)) {
            out->push_back(std::move(value));
        }
        lua_pop(L, 1);
    }
    return true;
}

bool toMap(lua_State* L, int index, ValueMap* out, int depth) {
    return walkTable(L, index, [&](const std::string& key, int valueIndex) {
        Value value;
        if (convertValue(L, valueIndex, &value, depth)) {
            (*out)[key] = std::move(value);
        }
    });
}

} // namespace

bool luaval_to_ccvalue(lua_State* L, int index, Value* out, const char*) {
    if (!L || !out) {
        return false;
    }
    Value value;
    if (convertValue(L, absIndex(L, index), &value, 0)) {
        *out = std::move(value);
    }
    return true;
}

bool luaval_to_ccvaluevector(lua_State* L, int index, ValueVector* out, const char*) {
    if (!L || !out) {
        return false;
    }
    return toVector(L, index, out, 0);
}

bool luaval_to_ccvaluemap(lua_State* L, int index, ValueMap* out, const char*) {
    if (!L || !out) {
        return false;
    }
    return toMap(L, index, out, 0);
}

bool luaval_to_ccvaluemapintkey(lua_State* L, int index, ValueMapIntKey* out, const char*) {
    if (!L || !out) {
        return false;
    }
    return walkTable(L, index, [&](const std::string& key, int valueIndex) {
        Value value;
        if (convertValue(L, valueIndex, &value, 0)) {
            (*out)[std::atoi(key.c_str())] = std::move(value);
        }
    });
}

bool luaval_append_ccvalue(lua_State* L, int index, ValueVector* out) {
    Value value;
    if (convertValue(L, index, &value, 0)) {
        out->push_back(std::move(value));
    }
    return true;
}

bool luavals_variadic_to_ccvaluevector(lua_State* L, int argc, ValueVector* out) {
    if (!L || argc == 0 || !out) {
        return false;
    }
    for (int i = 0; i < argc; ++i) {
        luaval_append_ccvalue(L, i + 2, out);
    }
    return true;
}

void ccvalue_to_luaval(lua_State* L, const Value& value) {
    if (!L) {
        return;
    }
    switch (value.getType()) {
    case Value::Type::INTEGER: lua_pushinteger(L, value.asInt()); break;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: lua_pushnumber(L, value.asDouble()); break;
    case Value::Type::BOOLEAN: lua_pushboolean(L, value.asBool() ? 1 : 0); break;
    case Value::Type::STRING: lua_pushstring(L, value.asString().c_str()); break;
    case Value::Type::VECTOR: ccvaluevector_to_luaval(L, value.asValueVector()); break;
    case Value::Type::MAP: ccvaluemap_to_luaval(L, value.asValueMap()); break;
    case Value::Type::INT_KEY_MAP: ccvaluemapintkey_to_luaval(L, value.asIntKeyMap()); break;
    default: lua_pushnil(L); break;
    }
}

namespace {

// A map as a table keyed by each key's text; values that cannot be pushed
// are left out.
template <class Map, class KeyText>
void pushValueMap(lua_State* L, const Map& value, KeyText keyText) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    for (const auto& entry : value) {
        if (!pushable(entry.second)) {
            continue;
        }
        lua_pushstring(L, keyText(entry.first).c_str());
        ccvalue_to_luaval(L, entry.second);
        lua_rawset(L, -3);
    }
}

} // namespace

void ccvaluemap_to_luaval(lua_State* L, const ValueMap& value) {
    pushValueMap(L, value, [](const std::string& key) -> const std::string& { return key; });
}

void ccvaluemapintkey_to_luaval(lua_State* L, const ValueMapIntKey& value) {
    pushValueMap(L, value, [](int key) { return std::to_string(key); });
}

void ccvaluevector_to_luaval(lua_State* L, const ValueVector& value) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    int index = 1;
    for (const Value& element : value) {
        if (!pushable(element)) {
            continue;
        }
        ccvalue_to_luaval(L, element);
        lua_rawseti(L, -2, index++);
    }
}
