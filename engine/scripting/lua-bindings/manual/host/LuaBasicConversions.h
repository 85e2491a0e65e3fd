#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/Log.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

// Readers (luaval_to_*) and writers (*_to_luaval) between the Lua stack and
// native values. Readers answer false without raising (but for the value's
// metamethods, below) and leave the stack as they found it; the calling
// binding raises its own argument error. Writers
// push exactly one value (nothing for a null state).
//
// A reader that looks fields or entries up (lua_gettable, or tolua++'s look
// for a script object's ".c_instance") runs the value's metamethods, and one
// of them may raise a Lua error, which jumps past the reader's C++ frames. So
// a reader keeps what it has read in its `out` only, never in a C++ object of
// its own, and a binding whose C++ objects with destructors are alive (the
// `out` among them) runs such a reader guarded (kiln::bind::argGuarded): the
// error then ends the read alone, and the binding's frame raises it once
// those objects are gone.

namespace kiln {
class Vec2;
class Vec3;
class Vec4;
class Quaternion;
class Size;
class Rect;
class Mat4;
struct Color3B;
struct Color4B;
struct Color4F;
struct AffineTransform;
struct BlendFunc;
struct FontDefinition;
struct _ttfConfig;
struct Uniform;
struct VertexAttrib;
} // namespace kiln

// Scalars.
bool luaval_to_number(lua_State* L, int index, double* out, const char* funcName = "");
bool luaval_to_int32(lua_State* L, int index, int* out, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int index, unsigned int* out, const char* funcName = "");
bool luaval_to_ushort(lua_State* L, int index, unsigned short* out, const char* funcName = "");
bool luaval_to_uint16(lua_State* L, int index, uint16_t* out, const char* funcName = "");
bool luaval_to_long(lua_State* L, int index, long* out, const char* funcName = "");
bool luaval_to_ssize(lua_State* L, int index, ssize_t* out, const char* funcName = "");
bool luaval_to_boolean(lua_State* L, int index, bool* out, const char* funcName = "");
bool luaval_to_std_string(lua_State* L, int index, std::string* out, const char* funcName = "");

// Records.
bool luaval_to_vec2(lua_State* L, int index, kiln::Vec2* out, const char* funcName = "");
bool luaval_to_vec3(lua_State* L, int index, kiln::Vec3* out, const char* funcName = "");
bool luaval_to_vec4(lua_State* L, int index, kiln::Vec4* out, const char* funcName = "");
bool luaval_to_quaternion(lua_State* L, int index, kiln::Quaternion* out, const char* funcName = "");
bool luaval_to_size(lua_State* L, int index, kiln::Size* out, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int index, kiln::Rect* out, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int index, kiln::Color3B* out, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int index, kiln::Color4B* out, const char* funcName = "");
bool luaval_to_color4f(lua_State* L, int index, kiln::Color4F* out, const char* funcName = "");
bool luaval_to_affinetransform(lua_State* L, int index, kiln::AffineTransform* out, const char* funcName = "");
bool luaval_to_mat4(lua_State* L, int index, kiln::Mat4* out, const char* funcName = "");
bool luaval_to_fontdefinition(lua_State* L, int index, kiln::FontDefinition* out, const char* funcName = "");
bool luaval_to_ttfconfig(lua_State* L, int index, kiln::_ttfConfig* out, const char* funcName = "");

void vec2_to_luaval(lua_State* L, const kiln::Vec2& value);
void vec3_to_luaval(lua_State* L, const kiln::Vec3& value);
void vec4_to_luaval(lua_State* L, const kiln::Vec4& value);
void quaternion_to_luaval(lua_State* L, const kiln::Quaternion& value);
void size_to_luaval(lua_State* L, const kiln::Size& value);
void rect_to_luaval(lua_State* L, const kiln::Rect& value);
void color3b_to_luaval(lua_State* L, const kiln::Color3B& value);
void color4b_to_luaval(lua_State* L, const kiln::Color4B& value);
void color4f_to_luaval(lua_State* L, const kiln::Color4F& value);
void affinetransform_to_luaval(lua_State* L, const kiln::AffineTransform& value);
void blendfunc_to_luaval(lua_State* L, const kiln::BlendFunc& value);
void mat4_to_luaval(lua_State* L, const kiln::Mat4& value);
void fontdefinition_to_luaval(lua_State* L, const kiln::FontDefinition& value);
void ttfconfig_to_luaval(lua_State* L, const kiln::_ttfConfig& value);
void uniform_to_luaval(lua_State* L, const kiln::Uniform& value);
void vertexattrib_to_luaval(lua_State* L, const kiln::VertexAttrib& value);

// Sequences. The point array is allocated with new[] and is `*points` from
// then on, so the caller deletes it however the read ends (on a false answer
// it is deleted already and `*points` is null); an empty table leaves both
// outputs as they were.
bool luaval_to_array_of_vec2(lua_State* L, int index, kiln::Vec2** points, int* count, const char* funcName = "");
void vec2_array_to_luaval(lua_State* L, const kiln::Vec2* points, int count);
bool luaval_to_std_vector_string(lua_State* L, int index, std::vector<std::string>* out, const char* funcName = "");
bool luaval_to_std_vector_int(lua_State* L, int index, std::vector<int>* out, const char* funcName = "");
bool luaval_to_std_vector_float(lua_State* L, int index, std::vector<float>* out, const char* funcName = "");
void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& value);

// Whether the value may stand for an object of Lua type `type` (nil, an absent
// optional argument, or a userdata of that type or a derived one).
bool luaval_is_usertype(lua_State* L, int index, const char* type, int optional);

// Value trees.
bool luaval_to_ccvalue(lua_State* L, int index, kiln::Value* out, const char* funcName = "");
bool luaval_to_ccvaluemap(lua_State* L, int index, kiln::ValueMap* out, const char* funcName = "");
bool luaval_to_ccvaluemapintkey(lua_State* L, int index, kiln::ValueMapIntKey* out, const char* funcName = "");
bool luaval_to_ccvaluevector(lua_State* L, int index, kiln::ValueVector* out, const char* funcName = "");
bool luavals_variadic_to_ccvaluevector(lua_State* L, int argc, kiln::ValueVector* out);
// Appends the value at `index` when it converts; always true.
bool luaval_append_ccvalue(lua_State* L, int index, kiln::ValueVector* out);
void ccvalue_to_luaval(lua_State* L, const kiln::Value& value);
void ccvaluemap_to_luaval(lua_State* L, const kiln::ValueMap& value);
void ccvaluemapintkey_to_luaval(lua_State* L, const kiln::ValueMapIntKey& value);
void ccvaluevector_to_luaval(lua_State* L, const kiln::ValueVector& value);

namespace kiln::luaconv {

// The absolute stack position of `index` as it stands now.
inline int absIndex(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

// The object a userdata holds: engine objects are stored as their Ref base and
// recovered with a checked cast; other types as the pointer itself.
//
// The checked cast remembers, per target class, the last dynamic class it
// met and where T sits in it: a binding called over and over on objects of
// one class pays for the full cast once. The offset of a base within a given
// most-derived class never changes, so the shortcut gives what the cast would.
template <class T>
T* toNative(void* stored) {
    if constexpr (std::is_same_v<T, Ref>) {
        return static_cast<Ref*>(stored);
    } else if constexpr (std::is_base_of_v<Ref, T>) {
        auto* ref = static_cast<Ref*>(stored);
        if (!ref) {
            return nullptr;
        }
        thread_local const std::type_info* lastClass = nullptr;
        thread_local std::ptrdiff_t lastOffset = 0;
        const std::type_info* dynamicClass = &typeid(*ref);
        if (dynamicClass == lastClass) {
            return reinterpret_cast<T*>(reinterpret_cast<char*>(ref) + lastOffset);
        }
        T* object = dynamic_cast<T*>(ref);
        if (object) {
            lastClass = dynamicClass;
            lastOffset = reinterpret_cast<char*>(object) - reinterpret_cast<char*>(ref);
        }
        return object;
    } else {
        return static_cast<T*>(stored);
    }
}

// Pushes an engine object under the Lua type registered for its class; false
// (and nothing pushed) when its class has no registration.
bool pushRegisteredRef(lua_State* L, Ref* object);

void logInvalidObject();

} // namespace kiln::luaconv

// Pushes an object (nil for null) under its most derived registered Lua type,
// `type` serving when none is registered.
template <class T>
void object_to_luaval(lua_State* L, const char* type, T* ret) {
    if (!L) {
        return;
    }
    if (!ret) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of_v<kiln::Ref, T>) {
        auto* ref = static_cast<kiln::Ref*>(ret);
        toluafix_pushusertype_ccobject(L, static_cast<int>(ref->_ID), &ref->_luaID, ref, type);
    } else {
        const char* name = kiln::getLuaTypeName(ret, type);
        // tolua++ pushes nothing for a type it does not know.
        luaL_getmetatable(L, name);
        bool known = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (known) {
            tolua_pushusertype(L, static_cast<void*>(ret), name);
        } else {
            lua_pushnil(L);
        }
    }
}

namespace kiln::bind {
// The binding frame's note of an object argument that is gone (LuaBindingFrame.h).
bool goneArgument(lua_State* L, int position, const char* type, int element);
const char* goneHandleType(lua_State* L, int index);
} // namespace kiln::bind

// Reads an object argument. Answers true with null for nil (after a log line),
// false for anything that is not a `type` userdata and for a handle whose
// object is gone (noted for the binding frame to raise).
template <class T>
bool luaval_to_object(lua_State* L, int index, const char* type, T** ret) {
    if (!L || !ret) {
        return false;
    }
    int abs = kiln::luaconv::absIndex(L, index);
    if (abs > lua_gettop(L) || abs <= 0) {
        return false;
    }
    if (!luaval_is_usertype(L, abs, type, 0)) {
        return false;
    }
    void* stored = tolua_tousertype(L, abs, nullptr);
    if (!stored && lua_type(L, abs) == LUA_TUSERDATA) {
        return kiln::bind::goneArgument(L, abs, type, 0);
    }
    *ret = kiln::luaconv::toNative<T>(stored);
    if (*ret == nullptr) {
        kiln::luaconv::logInvalidObject();
    }
    return true;
}

// Containers of engine objects.
template <class T>
void ccvector_to_luaval(lua_State* L, const kiln::Vector<T>& inValue) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    int index = 1;
    for (T object : inValue) {
        if (object && kiln::luaconv::pushRegisteredRef(L, object)) {
            lua_rawseti(L, -2, index++);
        }
    }
}

// Reads a list of objects: values that are not objects are skipped, and an
// element whose object is gone refuses the whole list (noted for the binding
// frame to raise with the element's place).
template <class T>
bool luaval_to_ccvector(lua_State* L, int index, kiln::Vector<T>* ret, const char* = "") {
    if (!L || !ret || !lua_istable(L, index)) {
        return false;
    }
    int abs = kiln::luaconv::absIndex(L, index);
    size_t n = lua_objlen(L, abs);
    using Element = std::remove_pointer_t<T>;
    for (size_t i = 1; i <= n; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_gettable(L, abs);
        if (lua_isuserdata(L, -1)) {
            void* stored = tolua_tousertype(L, -1, nullptr);
            if (!stored && lua_type(L, -1) == LUA_TUSERDATA) {
                const char* type = kiln::bind::goneHandleType(L, -1);
                lua_pop(L, 1);
                if (type) {
                    return kiln::bind::goneArgument(L, abs, type, static_cast<int>(i));
                }
                continue;
            }
            if (auto* object = kiln::luaconv::toNative<Element>(stored)) {
                ret->pushBack(object);
            }
        }
        lua_pop(L, 1);
    }
    return true;
}

template <class T>
bool luavals_variadic_to_ccvector(lua_State* L, int argc, kiln::Vector<T>* ret) {
    if (!L || argc == 0 || !ret) {
        return false;
    }
    using Element = std::remove_pointer_t<T>;
    for (int i = 0; i < argc; ++i) {
        int position = i + 2;
        if (!lua_isuserdata(L, position)) {
            continue;
        }
        tolua_Error err;
        if (!tolua_isusertype(L, position, "cc.Ref", 0, &err)) {
            return false;
        }
        void* stored = tolua_tousertype(L, position, nullptr);
        if (!stored) {
            const char* type = kiln::bind::goneHandleType(L, position);
            return kiln::bind::goneArgument(L, position, type ? type : "cc.Ref", 0);
        }
        if (auto* object = kiln::luaconv::toNative<Element>(stored)) {
            ret->pushBack(object);
        }
    }
    return true;
}

template <class T>
void ccmap_string_key_to_luaval(lua_State* L, const kiln::Map<std::string, T>& v) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    for (const auto& entry : v) {
        if (!entry.second) {
            continue;
        }
        lua_pushstring(L, entry.first.c_str());
        if (kiln::luaconv::pushRegisteredRef(L, entry.second)) {
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
    }
}
