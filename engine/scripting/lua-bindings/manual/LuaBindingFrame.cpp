/*
 * Implements the non-template half of the binding frame: raising a recorded BindError, finding the
 * native object behind `self`, reading arguments and pushing results by forwarding each kind to
 * its luaval conversion, and helpers for visiting nodes, destroying plain singletons, pushing
 * objects made by "new" and registering classes. A binding records its error in a BindError and
 * returns -1 so its locals are destroyed. Only then does it call raise, which longjmps out.
 * selfPointer and forgetPlainObject meet at the userdata's stored pointer: once forgetPlainObject
 * empties it, selfPointer answers null for that object and the binding raises its 'invalid self'
 * error.
 */
#include "scripting/lua-bindings/manual/LuaBindingFrame.h"

#include <cstdio>

#include "core/Director.h"
#include "core/Ref.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/LuaTypeRegistry.h"

namespace kiln::bind {

// Every branch ends in a Lua error that longjmps, so the returns only satisfy the signature. For
// Count the recorded format is itself the format string: count("f", 3, 1, kCountOverloaded) raises
// "f has wrong number of arguments: 3, was expecting 1".
int raise(lua_State* L, const BindError& err) {
    char message[256];
    switch (err.kind) {
    case BindError::Count:
        return luaL_error(L, err.format, err.text, err.argc, err.expected);
    case BindError::Invalid:
        // snprintf cuts a function name that would overflow the 256-byte buffer instead of writing
        // past it.
        std::snprintf(message, sizeof(message), "invalid arguments in function '%s'", err.text);
        // The built text goes in through "%s", so a '%' in a function name is not read as a format
        // directive.
        return luaL_error(L, "%s", message);
    case BindError::BadSelf:
        // The object is nil, of another class or already destroyed.
        std::snprintf(message, sizeof(message), "invalid 'self' in function '%s'", err.text);
        return luaL_error(L, "%s", message);
    case BindError::Message:
        return luaL_error(L, "%s", err.text);
    case BindError::Argument:
        // luaL_argerror writes "bad argument #argc to '<function>' (detail)", taking the function
        // name from Lua's call information, not from err.text.
        return luaL_argerror(L, err.argc, err.detail);
    case BindError::Rethrow:
        // Precondition: the error value left by the failed protected call is still on top of the
        // stack.
        return lua_error(L);
    case BindError::None:
        break;
    }
    // Reached only for None, that is, a binding that returned a negative count without recording
    // an error.
    return luaL_error(L, "binding error");
}

void* selfPointer(lua_State* L, const char* type) {
    // With no values at all there is no self to read.
    if (lua_gettop(L) < 1) {
        return nullptr;
    }
    // The table is read with rawget, so a ".c_instance" supplied only through an __index
    // metamethod is not found.
    if (lua_istable(L, 1)) {
        // A script object that carries its native object in ".c_instance".
        lua_pushstring(L, ".c_instance");
        lua_rawget(L, 1);
        if (!lua_isuserdata(L, -1)) {
            lua_pop(L, 1);
            return nullptr;
        }
        // The userdata replaces the table at index 1, so everything the binding reads from
        // position 1 afterwards sees the native object, not the script table.
        lua_replace(L, 1);
    }
    if (!lua_isuserdata(L, 1)) {
        return nullptr;
    }
    tolua_Error err;
    // Accepts `type` and the types tolua records as derived from it.
    if (!tolua_isusertype(L, 1, type, 0, &err)) {
        return nullptr;
    }
    // A userdata whose stored pointer was emptied by forgetPlainObject gives null here, which
    // callers treat as a bad self.
    return tolua_tousertype(L, 1, nullptr);
}

bool arg(lua_State* L, int index, int* out) { return luaval_to_int32(L, index, out); }
bool arg(lua_State* L, int index, unsigned int* out) { return luaval_to_uint32(L, index, out); }
bool arg(lua_State* L, int index, unsigned short* out) { return luaval_to_ushort(L, index, out); }

// Read as an unsigned short and narrowed to the low 8 bits, so 300 arrives as 44 (300 & 0xFF).
bool arg(lua_State* L, int index, uint8_t* out) {
    unsigned short wide = 0;
    if (!luaval_to_ushort(L, index, &wide)) {
        return false;
    }
    *out = static_cast<uint8_t>(wide & 0xFFu);
    return true;
}

bool arg(lua_State* L, int index, long* out) { return luaval_to_long(L, index, out); }

// Read as a double and then narrowed, so precision beyond a float's is lost: 0.1 is stored as
// 0.100000001.
bool arg(lua_State* L, int index, float* out) {
    double wide = 0;
    if (!luaval_to_number(L, index, &wide)) {
        return false;
    }
    *out = static_cast<float>(wide);
    return true;
}

bool arg(lua_State* L, int index, double* out) { return luaval_to_number(L, index, out); }
bool arg(lua_State* L, int index, bool* out) { return luaval_to_boolean(L, index, out); }
bool arg(lua_State* L, int index, std::string* out) { return luaval_to_std_string(L, index, out); }
bool arg(lua_State* L, int index, Vec2* out) { return luaval_to_vec2(L, index, out); }
bool arg(lua_State* L, int index, Vec3* out) { return luaval_to_vec3(L, index, out); }
bool arg(lua_State* L, int index, Vec4* out) { return luaval_to_vec4(L, index, out); }
bool arg(lua_State* L, int index, Size* out) { return luaval_to_size(L, index, out); }
bool arg(lua_State* L, int index, Rect* out) { return luaval_to_rect(L, index, out); }
bool arg(lua_State* L, int index, Color3B* out) { return luaval_to_color3b(L, index, out); }
bool arg(lua_State* L, int index, Color4B* out) { return luaval_to_color4b(L, index, out); }
bool arg(lua_State* L, int index, Color4F* out) { return luaval_to_color4f(L, index, out); }
bool arg(lua_State* L, int index, AffineTransform* out) { return luaval_to_affinetransform(L, index, out); }
bool arg(lua_State* L, int index, Mat4* out) { return luaval_to_mat4(L, index, out); }
bool arg(lua_State* L, int index, FontDefinition* out) { return luaval_to_fontdefinition(L, index, out); }
bool arg(lua_State* L, int index, TTFConfig* out) { return luaval_to_ttfconfig(L, index, out); }
bool arg(lua_State* L, int index, ValueMap* out) { return luaval_to_ccvaluemap(L, index, out); }
bool arg(lua_State* L, int index, ValueMapIntKey* out) { return luaval_to_ccvaluemapintkey(L, index, out); }
bool arg(lua_State* L, int index, ValueVector* out) { return luaval_to_ccvaluevector(L, index, out); }
bool arg(lua_State* L, int index, Value* out) { return luaval_to_ccvalue(L, index, out); }
bool arg(lua_State* L, int index, std::vector<std::string>* out) { return luaval_to_std_vector_string(L, index, out); }

// True for an absent argument as well as for an explicit nil.
bool argNil(lua_State* L, int index) { return lua_isnoneornil(L, index); }

void push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
// lua_pushstring measures the text up to its first NUL byte, so a string with an embedded '\0'
// arrives cut there.
void push(lua_State* L, const std::string& value) { lua_pushstring(L, value.c_str()); }

void pushCString(lua_State* L, const char* value) {
    if (value) {
        lua_pushstring(L, value);
    } else {
        lua_pushnil(L);
    }
}

void push(lua_State* L, const Vec2& value) { vec2_to_luaval(L, value); }
void push(lua_State* L, const Vec3& value) { vec3_to_luaval(L, value); }
void push(lua_State* L, const Vec4& value) { vec4_to_luaval(L, value); }
void push(lua_State* L, const Size& value) { size_to_luaval(L, value); }
void push(lua_State* L, const Rect& value) { rect_to_luaval(L, value); }
void push(lua_State* L, const Color3B& value) { color3b_to_luaval(L, value); }
void push(lua_State* L, const Color4B& value) { color4b_to_luaval(L, value); }
void push(lua_State* L, const Color4F& value) { color4f_to_luaval(L, value); }
void push(lua_State* L, const AffineTransform& value) { affinetransform_to_luaval(L, value); }
void push(lua_State* L, const Mat4& value) { mat4_to_luaval(L, value); }
void push(lua_State* L, const FontDefinition& value) { fontdefinition_to_luaval(L, value); }
void push(lua_State* L, const TTFConfig& value) { ttfconfig_to_luaval(L, value); }
void push(lua_State* L, const ValueMap& value) { ccvaluemap_to_luaval(L, value); }
void push(lua_State* L, const ValueMapIntKey& value) { ccvaluemapintkey_to_luaval(L, value); }
void push(lua_State* L, const ValueVector& value) { ccvaluevector_to_luaval(L, value); }
void push(lua_State* L, const Value& value) { ccvalue_to_luaval(L, value); }
void push(lua_State* L, const std::vector<std::string>& value) { ccvector_std_string_to_luaval(L, value); }

// Gives the subclass's typeid name the Lua type already recorded for its base, so a
// ScriptConstructed<T> pushed later is named like T. An existing entry is kept. When the base is
// not recorded yet, nothing is written, and a later call records it.
void recordConstructedType(const char* typeidName, const char* baseTypeidName) {
    if (g_luaType.count(typeidName)) {
        return;
    }
    auto it = g_luaType.find(baseTypeidName);
    if (it != g_luaType.end()) {
        g_luaType[typeidName] = it->second;
    }
}

namespace {
// Prefers the given renderer, then the director's. It answers null when peekInstance finds no
// director.
Renderer* rendererOr(Renderer* renderer) {
    if (renderer) {
        return renderer;
    }
    Director* director = Director::peekInstance();
    return director ? director->getRenderer() : nullptr;
}
} // namespace

void visitNode(lua_State*, Node* node) { node->visit(); }

void visitNode(lua_State*, Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Without any renderer the visit is skipped rather than called with a null.
    if (Renderer* r = rendererOr(renderer)) {
        node->visit(r, transform, flags);
    }
}

void drawNode(lua_State*, Node* node) { node->draw(); }

void drawNode(lua_State*, Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Same fallback as visitNode: the draw is skipped when no renderer can be found.
    if (Renderer* r = rendererOr(renderer)) {
        node->draw(r, transform, flags);
    }
}

namespace {
// Empties the userdata a plain (not reference-counted) object was pushed as
// and drops it from tolua's box, so that a later object at the same address
// gets a userdata of its own.
void forgetPlainObject(lua_State* L, void* object, const char* type) {
    // A null state or object leaves nothing to forget.
    if (!L || !object) {
        return;
    }
    // The top is restored at the end on every path, so the lookups leave the stack as they found
    // it.
    int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        // The ubox is looked for first in the class's metatable and, failing that, under the same
        // key in the registry.
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            // The ubox maps the object's address, as light userdata, to the full userdata pushed
            // for it.
            lua_pushlightuserdata(L, object);
            lua_rawget(L, -2);
            // Writing null into the userdata's block makes later self lookups through it answer
            // null.
            if (lua_isuserdata(L, -1)) {
                *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
            }
            lua_pop(L, 1);
            // Removing the address key means the next push of an object at this address creates a
            // new userdata instead of reusing the emptied one.
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, top);
}
} // namespace

void destroyFileUtils(lua_State* L) {
    // Forgetting comes first, while getInstance still answers the live object whose address the
    // ubox holds.
    forgetPlainObject(L, FileUtils::getInstance(), "cc.FileUtils");
    FileUtils::destroyInstance();
}

void destroyUserDefault(lua_State* L) {
    forgetPlainObject(L, UserDefault::getInstance(), "cc.UserDefault");
    UserDefault::destroyInstance();
}

int pushNew(lua_State* L, Ref* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    // The object's creation reference goes to the autorelease pool. The push keys the userdata by
    // the object's _ID and _luaID.
    object->autorelease();
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
    return 1;
}

int pushOwned(lua_State* L, void* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    // tolua_register_gc marks the new userdata for collection, so the class's collector, such as
    // collect<T>, deletes the object when Lua collects it.
    tolua_pushusertype(L, object, type);
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

void registerClass(lua_State* L, const char* name, const char* luaType, const char* base,
                   const luaL_Reg* functions, const char* typeidName, lua_CFunction collector) {
    // The type must be declared before tolua_cclass links the class table, its base and the
    // collector to it.
    tolua_usertype(L, luaType);
    tolua_cclass(L, name, luaType, base, collector);
    tolua_beginmodule(L, name);
    // A null list registers no functions. Otherwise the list ends at the entry with a null name.
    for (const luaL_Reg* f = functions; f && f->name; ++f) {
        tolua_function(L, f->name, f->func);
    }
    tolua_endmodule(L);
    registerLuaType(typeidName, name, luaType);
}

bool pushClassTable(lua_State* L, const char* luaType) {
    lua_pushstring(L, luaType);
    // A raw read of the registry, keyed by the Lua type name, without metamethods.
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        return true;
    }
    // The non-table value is popped so that a miss leaves the stack unchanged.
    lua_pop(L, 1);
    return false;
}

void addFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions) {
    if (!pushClassTable(L, luaType)) {
        return;
    }
    // Raw sets skip __newindex and overwrite any entry of the same name, including ones written by
    // registerClass.
    for (const luaL_Reg* f = functions; f && f->name; ++f) {
        lua_pushstring(L, f->name);
        lua_pushcfunction(L, f->func);
        lua_rawset(L, -3);
    }
    // Pops the class table that pushClassTable pushed.
    lua_pop(L, 1);
}

} // namespace kiln::bind
