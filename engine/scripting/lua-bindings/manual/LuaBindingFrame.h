#pragma once

#include <cstdint>
#include <cstdio>
#include <new>
#include <typeinfo>
#include <utility>
#include <string>
#include <type_traits>
#include <vector>

#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Types.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/KilnMath.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "text/FontDefinition.h"
#include "text/TTFConfig.h"

// The frame every generated Lua binding is made on: reading `self`, reading
// arguments by kind, pushing results, the two error messages and class
// registration. Lua raises errors with longjmp, so a binding never raises
// while C++ objects with destructors are alive: it records the error in a
// BindError, leaves the scope holding its locals, and only then raises.
namespace kiln {
class Node;
class Renderer;
} // namespace kiln

namespace kiln::bind {

// Count-error formats: instance methods and "new", one-signature statics,
// overloaded statics.
inline constexpr const char* kCountInstance = "%s has wrong number of arguments: %d, was expecting %d \n";
inline constexpr const char* kCountStatic = "%s has wrong number of arguments: %d, was expecting %d\n ";
inline constexpr const char* kCountOverloaded = "%s has wrong number of arguments: %d, was expecting %d";
// Hand-written additions use these besides the three above.
inline constexpr const char* kCountManual = "%s has wrong number of arguments: %d, was expecting %d\n";

// A pending Lua error: string literals and a fixed buffer, so nothing to destroy.
struct BindError {
    enum Kind { None, Count, Invalid, BadSelf, Message, Argument, Rethrow };
    Kind kind = None;
    const char* format = nullptr;
    const char* text = nullptr;  // the label or the binding function's name
    int argc = 0;
    int expected = 0;

    int count(const char* label, int given, int wanted, const char* fmt) {
        kind = Count;
        text = label;
        argc = given;
        expected = wanted;
        format = fmt;
        return -1;
    }
    int invalid(const char* function) {
        kind = Invalid;
        text = function;
        return -1;
    }
    // A fixed message of a hand-written function.
    int message(const char* literal) {
        kind = Message;
        text = literal;
        return -1;
    }
    int badSelf(const char* function) {
        kind = BadSelf;
        text = function;
        return -1;
    }
    // Lua's argument error, "bad argument #position to 'function' (text)";
    // the text is copied (cut at 95 bytes).
    int argument(int position, const char* message) {
        kind = Argument;
        argc = position;
        std::snprintf(detail, sizeof(detail), "%s", message);
        return -1;
    }
    // Raises again the error value a protected call left on top of the stack.
    int rethrow() {
        kind = Rethrow;
        return -1;
    }
    char detail[96] = {};
};

// Raises the recorded error; does not return.
int raise(lua_State* L, const BindError& err);

// The pointer held by the object at stack index 1 when it is a live userdata
// of `type` or a type derived from it (a table carrying one in ".c_instance"
// is replaced by that userdata); null otherwise.
void* selfPointer(lua_State* L, const char* type);

template <class T>
T* self(lua_State* L, const char* type) {
    void* stored = selfPointer(L, type);
    return stored ? kiln::luaconv::toNative<T>(stored) : nullptr;
}

// Hand-written functions: runs body(self, argc, err) with the object at
// position 1 and raises the error it records once the body's locals are gone.
template <class T, class Body>
int withSelf(lua_State* L, const char* type, const char* function, Body body) {
    BindError err;
    int n = [&]() -> int {
        T* object = self<T>(L, type);
        if (!object) {
            return err.badSelf(function);
        }
        return body(object, lua_gettop(L) - 1, err);
    }();
    return n >= 0 ? n : raise(L, err);
}

// A text argument read directly: the string (or a number's text) at the
// position, the empty string for anything else.
inline const char* textOrEmpty(lua_State* L, int index) {
    const char* text = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
    return text ? text : "";
}

// Argument readers by kind; each answers whether the value converted.
bool arg(lua_State* L, int index, int* out);
bool arg(lua_State* L, int index, unsigned int* out);
bool arg(lua_State* L, int index, unsigned short* out);
bool arg(lua_State* L, int index, uint8_t* out);
bool arg(lua_State* L, int index, long* out);
bool arg(lua_State* L, int index, float* out);
bool arg(lua_State* L, int index, double* out);
bool arg(lua_State* L, int index, bool* out);
bool arg(lua_State* L, int index, std::string* out);
bool arg(lua_State* L, int index, Vec2* out);
bool arg(lua_State* L, int index, Vec3* out);
bool arg(lua_State* L, int index, Vec4* out);
bool arg(lua_State* L, int index, Size* out);
bool arg(lua_State* L, int index, Rect* out);
bool arg(lua_State* L, int index, Color3B* out);
bool arg(lua_State* L, int index, Color4B* out);
bool arg(lua_State* L, int index, Color4F* out);
bool arg(lua_State* L, int index, AffineTransform* out);
bool arg(lua_State* L, int index, Mat4* out);
bool arg(lua_State* L, int index, FontDefinition* out);
bool arg(lua_State* L, int index, TTFConfig* out);
bool arg(lua_State* L, int index, ValueMap* out);
bool arg(lua_State* L, int index, ValueMapIntKey* out);
bool arg(lua_State* L, int index, ValueVector* out);
bool arg(lua_State* L, int index, Value* out);
bool arg(lua_State* L, int index, std::vector<std::string>* out);

// Enumerations travel as plain numbers, without a range check.
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
bool arg(lua_State* L, int index, E* out) {
    int value = 0;
    if (!arg(L, index, &value)) {
        return false;
    }
    *out = static_cast<E>(value);
    return true;
}

template <class T>
bool arg(lua_State* L, int index, T** out, const char* type) {
    return luaval_to_object<T>(L, index, type, out);
}

// An object argument the member cannot take null for: nil and a destroyed
// object are refused like a value of the wrong type.
template <class T>
bool argLive(lua_State* L, int index, T** out, const char* type) {
    return luaval_to_object<T>(L, index, type, out) && *out != nullptr;
}

template <class T>
bool arg(lua_State* L, int index, Vector<T>* out) {
    return luaval_to_ccvector<T>(L, index, out);
}

// An object argument whose class is not bound in this build: only nil (or an
// absent value) converts, to a null pointer.
bool argNil(lua_State* L, int index);

// Answers the listener only when it can take part in dispatching (it has what
// its kind needs); a listener that can never be added is dropped.
template <class T>
T* onlyIfAvailable(T* listener) {
    return listener && listener->checkAvailable() ? listener : nullptr;
}

// Parses property-list text; the byte count is clamped to the text's length.
template <class F>
ValueMap valueMapFromData(lua_State*, F* files, const std::string& text, int size) {
    int length = static_cast<int>(text.size());
    if (size < 0) {
        size = 0;
    }
    return files->getValueMapFromData(text.c_str(), size < length ? size : length);
}

// visit and draw of a node from scripts: a script can only give nil as the
// renderer, so the director's renderer stands in for it.
void visitNode(lua_State* L, Node* node);
void visitNode(lua_State* L, Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags);
void drawNode(lua_State* L, Node* node);
void drawNode(lua_State* L, Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags);

// destroyInstance of the singletons that are not reference counted: the
// object goes, and so does what its userdata held (later calls through it
// raise instead of reaching freed memory).
void destroyFileUtils(lua_State* L);
void destroyUserDefault(lua_State* L);

// Result writers by kind; each pushes exactly one value.
void push(lua_State* L, bool value);
void push(lua_State* L, const std::string& value);
// Text results of type const char* go through pushCString (null gives nil).
void push(lua_State* L, const char* value) = delete;
void pushCString(lua_State* L, const char* value);
void push(lua_State* L, const Vec2& value);
void push(lua_State* L, const Vec3& value);
void push(lua_State* L, const Vec4& value);
void push(lua_State* L, const Size& value);
void push(lua_State* L, const Rect& value);
void push(lua_State* L, const Color3B& value);
void push(lua_State* L, const Color4B& value);
void push(lua_State* L, const Color4F& value);
void push(lua_State* L, const AffineTransform& value);
void push(lua_State* L, const Mat4& value);
void push(lua_State* L, const FontDefinition& value);
void push(lua_State* L, const TTFConfig& value);
void push(lua_State* L, const ValueMap& value);
void push(lua_State* L, const ValueMapIntKey& value);
void push(lua_State* L, const ValueVector& value);
void push(lua_State* L, const Value& value);
void push(lua_State* L, const std::vector<std::string>& value);

template <class N, std::enable_if_t<(std::is_arithmetic_v<N> || std::is_enum_v<N>) && !std::is_same_v<N, bool>, int> = 0>
void push(lua_State* L, N value) {
    if constexpr (std::is_enum_v<N>) {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<N>>(value)));
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(value));
    }
}

template <class T>
void push(lua_State* L, const Vector<T>& value) {
    ccvector_to_luaval<T>(L, value);
}

// An object result typed as its declared class T.
template <class T>
void pushObject(lua_State* L, const char* type, T* object) {
    object_to_luaval<T>(L, type, object);
}

// Makes an object for "new". A class whose constructor is kept for its
// factories is made through a thin subclass, which is recorded under the
// class's Lua type so that pushes still find it.
template <class T>
struct ScriptConstructed final : T {
    template <class... A>
    explicit ScriptConstructed(A&&... a) : T(std::forward<A>(a)...) {}
};

void recordConstructedType(const char* typeidName, const char* baseTypeidName);

template <class T, class... A>
T* construct(A&&... a) {
    if constexpr (std::is_constructible_v<T, A&&...>) {
        return new (std::nothrow) T(std::forward<A>(a)...);
    } else {
        recordConstructedType(typeid(ScriptConstructed<T>).name(), typeid(T).name());
        return new (std::nothrow) ScriptConstructed<T>(std::forward<A>(a)...);
    }
}

// Pushes an object made by "new": a reference-counted one goes to the
// autorelease pool and is pushed with its ids; any other belongs to Lua,
// which deletes it when it collects the userdata. Nil when the allocation
// failed.
int pushNew(lua_State* L, Ref* object, const char* type);
int pushOwned(lua_State* L, void* object, const char* type);

template <class T>
int pushNew(lua_State* L, T* object, const char* type) {
    if constexpr (std::is_base_of_v<Ref, T>) {
        return pushNew(L, static_cast<Ref*>(object), type);
    } else {
        return pushOwned(L, object, type);
    }
}

// The collector of a class whose "new" objects Lua owns.
template <class T>
int collect(lua_State* L) {
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

template <class T>
lua_CFunction collectorFor() {
    if constexpr (std::is_base_of_v<Ref, T>) {
        return nullptr;
    } else {
        return &collect<T>;
    }
}

// Creates the class table `name` (Lua type `luaType`, base `base`, "" for
// none) in the open module, fills it with `functions` and records the class
// in g_luaType and g_typeCast.
void registerClass(lua_State* L, const char* name, const char* luaType, const char* base,
                   const luaL_Reg* functions, const char* typeidName, lua_CFunction collector = nullptr);

// The classes and entries the generated "cc" module registers, as
// (Lua type, Lua name) pairs ending with a null; a class alone has "".
const char* const* ccBindingManifest();

// The class table the registry holds under a Lua type name, pushed; false
// (nothing pushed) when there is none.
bool pushClassTable(lua_State* L, const char* luaType);

// Writes `functions` into the class table of `luaType` with raw sets; does
// nothing when the class is not registered.
void addFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions);

} // namespace kiln::bind
