#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "core/Map.h"
#include "core/math/KilnMath.h"
#include "core/math/Quaternion.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaClassTables.h"
#include "scripting/lua-bindings/manual/host/LuaConversionHelpers.h"
#include "platform/FontDefinition.h"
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

// A pending Lua error: only string literals, a copy of tolua++'s error record
// and a fixed buffer, so nothing to destroy. The buffer is written only by the
// recorders that print into it (a binding that records nothing pays nothing
// for it), and it lives in the binding's own frame: the message is that
// call's, whatever the collector runs before it is raised.
struct BindError {
    enum Kind { None, Count, Invalid, BadSelf, Message, Format, Tolua, Argument, Rethrow };
    Kind kind = None;
    const char* format = nullptr;
    const char* text = nullptr;  // the label or the binding function's name
    int argc = 0;
    int expected = 0;
    tolua_Error tolua{};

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
    // A message made of a format with one %s and its text (both must live
    // until the error is raised: literals, or texts held by the Lua stack).
    int formatted(const char* fmt, const char* value) {
        kind = Format;
        format = fmt;
        text = value;
        return -1;
    }
    // A message printed from a format and values (cut at 255 bytes).
    int printed(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int badSelf(const char* function) {
        kind = BadSelf;
        text = function;
        return -1;
    }
    // tolua++'s argument error ("#ferror in function ..." with its record).
    int toluaError(const char* msg, const tolua_Error& record) {
        kind = Tolua;
        text = msg;
        tolua = record;
        return -1;
    }
    // Lua's argument error, "bad argument #position to 'function' (text)";
    // the text is copied (cut at 255 bytes).
    int argument(int position, const char* message) {
        kind = Argument;
        argc = position;
        std::snprintf(detail, sizeof(detail), "%s", message);
        return -1;
    }
    // An error object already on top of the stack (a guarded push failed, or
    // a protected call left its error there).
    int rethrow() {
        kind = Rethrow;
        return -1;
    }
    // What a binding that answers nothing for an argument that did not
    // convert returns: no result, or -1 when a guarded read recorded the Lua
    // error a lookup raised (the frame raises it once the binding's locals
    // are gone).
    int nothingUnlessRaised() const { return kind == Rethrow ? -1 : 0; }
    char detail[256];
};

// Errors a binding keeps for its frame to raise: the engine's assert from
// deep inside a member call, and an object argument found gone. Each is
// tagged with the binding that was running when it was made, as Lua sees it
// (the thread and the level of its running function), so a binding that the
// collector runs in the middle of another (a finalizer's call) neither raises
// nor drops the outer call's error. Tagging costs nothing until an error is
// kept: a binding's exit reads one flag.
extern bool g_errorsKept;
inline bool errorPending() { return g_errorsKept; }

// Raises the recorded error; does not return. The running binding's kept
// assert comes first, then its gone argument; `function` names the binding
// in that message (null: Lua's name of the running function).
int raise(lua_State* L, const BindError& err, const char* function = nullptr);

// Object arguments whose object is gone: the handle a script passes was cut
// when its object was freed. The readers refuse such a value and note it
// here (the first per binding call); the frame the binding ends in raises
// "invalid argument #N (type) in function 'f': the object is gone", or for
// the element E of a list argument "invalid argument #N (element E, type)
// ...". A note never raises at once: the binding's C++ locals are alive when
// it is made. Answers false, what a reader answers for the value.
bool goneArgument(lua_State* L, int position, const char* type, int element = 0);
// At the exit of the running binding with `results` results, an error is
// kept somewhere: raises the binding's own kept assert or gone argument;
// another binding's error stays for it, and one whose binding has ended is
// dropped. Answers `results` when nothing is raised.
int settlePending(lua_State* L, const char* function, int results);
// Drops every gone-argument note (a reader called outside a binding).
void forgetGoneArgument();
// Drops everything kept (a state closes or opens).
void forgetKept();

// Protected boundaries: a protected call, load or resume (pcall, xpcall,
// coroutine.resume, coroutine.wrap's function, the host's script calls, chunk
// loads, guarded reads and pushes, library functions that catch errors). A
// Lua error that jumps past a binding after it kept something (a metamethod
// of an argument raising, a finalizer raising while it reads or pushes)
// lands at the boundary that ran the binding, and the binding never settles
// what it kept. So each boundary drops, once it returns, what was kept since
// it began: only calls inside it kept that, and they have all ended (a
// thread yields only from Lua code, so no binding is left running in a
// coroutine it resumed). What bindings still running further out kept
// before it stays theirs, and a boundary that ran nothing (a resume Lua
// refused) drops nothing.
extern uint64_t g_keptCount;  // errors kept so far: a boundary's mark

// Drops what was kept since `mark` (g_keptCount as a boundary began).
// Called only while g_errorsKept is set.
void dropKeptSince(uint64_t mark);

// Runs `call` (a protected call, load or resume) as a boundary and answers
// what it answers.
template <class Call>
inline auto acrossBoundary(Call&& call) {
    const uint64_t mark = g_keptCount;
    const auto answer = call();
    if (g_errorsKept) {
        dropKeptSince(mark);
    }
    return answer;
}

// lua_pcall and lua_cpcall for the engine's C++ code: the same, as
// boundaries. (Scripts get the same from pcall, xpcall and the coroutine
// functions: LuaProtectedCalls.h.)
inline int protectedCall(lua_State* L, int nargs, int nresults, int errfunc) {
    return acrossBoundary([&] { return lua_pcall(L, nargs, nresults, errfunc); });
}

inline int protectedCCall(lua_State* L, lua_CFunction fn, void* ud) {
    return acrossBoundary([&] { return lua_cpcall(L, fn, ud); });
}

// A script call the host makes (LuaStack), a boundary begun at `mark`: after
// the call, takes the assert kept inside it (true, its text in `out`) and
// drops the rest, as any boundary does.
bool settleScriptCall(uint64_t mark, std::string* out);

// The Lua type name of the value at `index` when it is a bound object's
// handle whose object is gone (a userdata of a registered type holding a
// null pointer); null for anything else.
const char* goneHandleType(lua_State* L, int index);

// Object arguments of hand-written bindings: the pointer the handle at
// `index` holds as tolua++ reads it, a gone object noted as above (under
// `type`, or its own type when null).
void* storedArgument(lua_State* L, int index, const char* type = nullptr);

template <class T>
T* objectArgument(lua_State* L, int index, const char* type = nullptr) {
    return kiln::luaconv::toNative<T>(storedArgument(L, index, type));
}

// The engine's asserts inside a script call: the message is kept and raised
// by the binding frame the call returns to (never from the engine's C++
// frames, which a Lua error would jump past). `L` is the state the script
// runs in.
void deferAssert(lua_State* L, const char* message);
bool assertPending();
// Whether a gone object argument waits to be raised (see goneArgument).
bool goneArgumentNoted();
// The same for the gone arguments the binding running now read.
bool goneArgumentNotedHere(lua_State* L);
// A kept assert that no binding frame raised (the call returned to the host
// another way): it is taken back, and its text written into `out`.
bool takeAssert(std::string* out);

// Entry and exit of every binding. Debug builds check the stack height a
// binding leaves (a stack leak or a missing result is a defect; see
// stackHeightFits); release builds only settle a kept error.
// The binding's name is kept in every build: a gone argument's message
// names it.
struct StackMark {
#ifndef NDEBUG
    int top;
    const char* function;
    StackMark(lua_State* L, const char* name) : top(lua_gettop(L)), function(name) {}
#else
    const char* function;
    StackMark(lua_State*, const char* name) : function(name) {}
#endif
};

void stackMismatch(lua_State* L, const char* function, int before, int results);

// A binding leaves its results above what it was given, or alone on the
// stack when a script call it made emptied the stack below them (as
// LuaStack::executeFunctionByHandler does).
inline bool stackHeightFits(lua_State* L, int before, int results) {
    int now = lua_gettop(L);
    return results >= 0 && (now == before + results || now == results);
}

inline int done(lua_State* L, const StackMark& mark, int results) {
#ifndef NDEBUG
    if (!stackHeightFits(L, mark.top, results)) {
        stackMismatch(L, mark.function, mark.top, results);
    }
#endif
    return errorPending() ? settlePending(L, mark.function, results) : results;
}

// Ends a binding: raises the recorded error, or checks and answers `n`.
inline int finish(lua_State* L, const StackMark& mark, const BindError& err, int n) {
    return n >= 0 ? done(L, mark, n) : raise(L, err, mark.function);
}

// Registration of a binding: pushes `fn` (in debug builds wrapped so that
// its stack height is checked on every return, as StackMark does inside the
// generated bindings), or sets it under `name` in the table on top of the
// stack, as tolua_function does.
void pushFunction(lua_State* L, const char* name, lua_CFunction fn);
void function(lua_State* L, const char* name, lua_CFunction fn);

// A hand-written binding's frame: body(err) answers its result count or the
// negative answer of one of err's recorders; the error is raised once the
// body's C++ objects are gone.
template <class Body>
int run(lua_State* L, const char* function, Body body) {
    const StackMark mark(L, function);
    BindError err;
    const int n = body(err);
    return finish(L, mark, err, n);
}

// The same frame without the stack check. `function` names the binding in a
// gone argument's message as the generated bindings do; without it the
// message falls back to Lua's name of the running function, which is "?"
// when it is called through pcall.
template <class Body>
int framed(lua_State* L, const char* function, Body body) {
    BindError err;
    const int n = body(err);
    if (n >= 0) {
        return errorPending() ? settlePending(L, function, n) : n;
    }
    return raise(L, err, function);
}

template <class Body>
int framed(lua_State* L, Body body) {
    return framed(L, nullptr, body);
}

// A static addition's frame: body(argc, err), argc counting the arguments
// after the class table.
template <class Body>
int staticCall(lua_State* L, const char* function, Body body) {
    return framed(L, function, [&](BindError& err) { return body(lua_gettop(L) - 1, err); });
}

template <class Body>
int staticCall(lua_State* L, Body body) {
    return staticCall(L, nullptr, body);
}

// Pushes a value whose C++ form has a destructor, or while C++ objects with
// destructors are alive: the push runs in a protected call, so that an error
// inside it (out of memory) cannot jump past those objects. On failure the
// error is recorded in `err` (raise it once they are gone) and false answered.
struct GuardedPush {
    void (*push)(lua_State* L, const void* value);
    const void* value;
};
bool pushGuarded(lua_State* L, BindError& err, const GuardedPush& job);

// A Lua type name with its process-wide class number, made once per binding
// file: type checks against it are a bit test (LuaClassTables.h).
struct ClassKey {
    const char* name;
    int id;
    explicit ClassKey(const char* luaType) : name(luaType), id(classId(luaType)) {}
};

// The pointer held by the object at stack index 1 when it is a live userdata
// of `type` or a type derived from it (a table carrying one in ".c_instance"
// is replaced by that userdata); null otherwise.
void* selfPointer(lua_State* L, const char* type);

// The class check from the object's box; anything else (a box whose record
// refuses the class, tolua++'s plain boxes, tables, other values) goes the
// full way.
void* selfPointerChecked(lua_State* L, const ClassKey& key);

inline void* selfPointer(lua_State* L, const ClassKey& key) {
    if (ObjectBox* box = objectBox(L, 1)) {
        if (box->info && box->info->isA(key.id)) {
            return box->object;
        }
    }
    return selfPointerChecked(L, key);
}

template <class T>
T* self(lua_State* L, const char* type) {
    void* stored = selfPointer(L, type);
    return stored ? kiln::luaconv::toNative<T>(stored) : nullptr;
}

template <class T>
T* self(lua_State* L, const ClassKey& key) {
    void* stored = selfPointer(L, key);
    return stored ? kiln::luaconv::toNative<T>(stored) : nullptr;
}

// Hand-written functions: runs body(self, argc, err) with the object at
// position 1 and raises the error it records once the body's locals are gone.
template <class T, class Body>
int withSelf(lua_State* L, const char* type, const char* function, Body body) {
    return run(L, function, [&](BindError& err) -> int {
        T* object = self<T>(L, type);
        if (!object) {
            return err.badSelf(function);
        }
        return body(object, lua_gettop(L) - 1, err);
    });
}

// A text argument read directly: the string (or a number's text) at the
// position, the empty string for anything else.
inline const char* textOrEmpty(lua_State* L, int index) {
    const char* text = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
    return text ? text : "";
}

// Argument readers by kind; each answers whether the value converted. The
// number readers take a plain number inline and leave the rest (numeric
// strings) to the general reader.
bool argNumber(lua_State* L, int index, double* out);
bool argInt(lua_State* L, int index, int* out);

// lua_tonumber answers 0 for what is not a number (or a numeric string, which
// converts too): any other answer is the value.
inline bool arg(lua_State* L, int index, double* out) {
    lua_Number n = lua_tonumber(L, index);
    if (n != 0) {
        *out = n;
        return true;
    }
    return argNumber(L, index, out);
}

inline bool arg(lua_State* L, int index, float* out) {
    double wide = 0;
    if (!arg(L, index, &wide)) {
        return false;
    }
    *out = static_cast<float>(wide);
    return true;
}

inline bool arg(lua_State* L, int index, int* out) {
    lua_Number n = lua_tonumber(L, index);
    if (n != 0) {
        *out = kiln::luaconv::clampToInt32(n);
        return true;
    }
    return argInt(L, index, out);
}

inline bool arg(lua_State* L, int index, bool* out) {
    int type = lua_type(L, index);
    if (type == LUA_TBOOLEAN) {
        *out = lua_toboolean(L, index) != 0;
        return true;
    }
    if (type == LUA_TNIL) {
        *out = false;
        return true;
    }
    return false;
}

bool arg(lua_State* L, int index, unsigned int* out);
bool arg(lua_State* L, int index, unsigned short* out);
bool arg(lua_State* L, int index, uint8_t* out);
bool arg(lua_State* L, int index, long* out);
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
bool arg(lua_State* L, int index, std::vector<int>* out);
bool arg(lua_State* L, int index, std::vector<float>* out);
bool arg(lua_State* L, int index, Quaternion* out);

// A Lua function argument kept under a new handler id; any other value gives
// 0. Always converts.
bool argHandler(lua_State* L, int index, int* out);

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

// The same with the class number: an object box whose record accepts the
// class is taken at once; anything else is read the full way.
template <class T>
bool arg(lua_State* L, int index, T** out, const ClassKey& key) {
    if (ObjectBox* box = objectBox(L, index)) {
        if (box->info && box->info->isA(key.id)) {
            if (!box->object) {
                return goneArgument(L, index, key.name);
            }
            if (T* object = kiln::luaconv::toNative<T>(box->object)) {
                *out = object;
                return true;
            }
        }
    }
    return luaval_to_object<T>(L, index, key.name, out);
}

// An object argument the member cannot take null for: nil is refused like a
// value of the wrong type (a destroyed object is refused and noted gone).
template <class T>
bool argLive(lua_State* L, int index, T** out, const char* type) {
    return luaval_to_object<T>(L, index, type, out) && *out != nullptr;
}

template <class T>
bool argLive(lua_State* L, int index, T** out, const ClassKey& key) {
    return arg(L, index, out, key) && *out != nullptr;
}

// Runs `reader(L, at)` on the value at `index` in a protected call, for
// readers called while C++ objects with destructors are alive (they may push
// or run the value's metamethods). A Lua error inside is recorded in `err`
// (kind Rethrow) and false answered; once one is recorded, nothing more runs.
// What the reader read so far stays in the caller's objects (a reader keeps
// nothing of its own: LuaBasicConversions.h), which go before the frame
// raises the error, so a failed read keeps nothing.
struct GuardedRead {
    bool (*read)(lua_State* L, int at, const void* reader);
    const void* reader;
    bool result;
};
bool readGuarded(lua_State* L, BindError& err, int index, GuardedRead& job);

template <class R>
bool argGuarded(lua_State* L, BindError& err, int index, const R& reader) {
    GuardedRead job{[](lua_State* s, int at, const void* r) { return (*static_cast<const R*>(r))(s, at); }, &reader,
                    false};
    return readGuarded(L, err, index, job);
}

// An object argument read while C++ objects with destructors are alive. A
// handle (or any value but a table) is read at once, as arg does: its reader
// only looks at it. A table goes through a guarded read: tolua++ looks up its
// ".c_instance" (a script object's native object) with its metamethods.
template <class T>
bool argGuarded(lua_State* L, BindError& err, int index, T** out, const ClassKey& key) {
    if (lua_type(L, index) != LUA_TTABLE) {
        return arg(L, index, out, key);
    }
    return argGuarded(L, err, index, [out, &key](lua_State* s, int at) { return arg(s, at, out, key); });
}

template <class T>
bool argLiveGuarded(lua_State* L, BindError& err, int index, T** out, const ClassKey& key) {
    return argGuarded(L, err, index, out, key) && *out != nullptr;
}

// The objects of class T at positions `from` to `to` (other values are
// skipped), in order, each read guarded: the list already holds a reference
// to those before it when a later value's lookup raises (a table whose
// __index raises). False after a Lua error inside a read (recorded in `err`)
// and when one of them is gone (the frame raises that): the caller then makes
// nothing, so no live object is taken by what the failed call made.
template <class T>
bool objectArgumentsGuarded(lua_State* L, int from, int to, Vector<T*>* out, BindError& err) {
    for (int i = from; i <= to; ++i) {
        T* object = nullptr;
        argGuarded(L, err, i, [&](lua_State* s, int at) {
            object = objectArgument<T>(s, at);
            return true;
        });
        if (err.kind == BindError::Rethrow) {
            return false;
        }
        if (object) {
            out->pushBack(object);
        }
    }
    return !goneArgumentNotedHere(L);
}

// Keeps the functions guarded pushes and reads run in the registry (once per
// state), so that a guarded call allocates nothing outside its protection.
void prepareGuards(lua_State* L);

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

// Empties the userdata a plain (not reference-counted) object was pushed as
// under `type` (or a type sharing its box table) and drops it from tolua's
// box, so that calls through it raise and a later object at the same address
// gets a userdata of its own. With no type, it does so in every class
// hierarchy's box, walking the registry's class tables, and drops the object
// from "tolua_gc" too.
void forgetPlainObject(lua_State* L, void* object, const char* type);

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
void push(lua_State* L, const std::vector<int>& value);
void push(lua_State* L, const std::vector<float>& value);
void push(lua_State* L, const Quaternion& value);
void push(lua_State* L, const BlendFunc& value);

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

// A string-keyed map of objects: a table of the live objects by key.
template <class T>
void push(lua_State* L, const Map<std::string, T>& value) {
    ccmap_string_key_to_luaval<T>(L, value);
}

// pushGuarded for any value kiln::bind::push takes.
template <class V>
bool pushGuarded(lua_State* L, BindError& err, const V& value) {
    GuardedPush job{[](lua_State* state, const void* v) { push(state, *static_cast<const V*>(v)); }, &value};
    return pushGuarded(L, err, job);
}

// A result pushed where C++ objects with destructors may be alive (the
// arguments, or the result itself when it is a temporary that owns memory):
// guarded then. Plain values (numbers, records, references to the engine's
// own containers) are pushed directly when nothing else is alive. Answers 1
// or the recorded error's -1.
template <bool kArgumentsOwn, class R>
int result(lua_State* L, BindError& err, R&& value) {
    using V = std::decay_t<R>;
    constexpr bool owns = !std::is_lvalue_reference_v<R> && !std::is_trivially_destructible_v<V>;
    if constexpr (kArgumentsOwn || owns) {
        return pushGuarded(L, err, static_cast<const V&>(value)) ? 1 : err.rethrow();
    } else {
        push(L, value);
        return 1;
    }
}

// Runs `pushFn(L)` guarded; true when it pushed its value.
template <class F>
bool pushGuardedBy(lua_State* L, BindError& err, const F& pushFn) {
    GuardedPush job{[](lua_State* state, const void* f) { (*static_cast<const F*>(f))(state); }, &pushFn};
    return pushGuarded(L, err, job);
}

// A result pushed by `pushFn(L)` (objects, texts), guarded when C++ objects
// with destructors are alive.
template <bool kGuard, class F>
int resultBy(lua_State* L, BindError& err, const F& pushFn) {
    if constexpr (kGuard) {
        GuardedPush job{[](lua_State* state, const void* f) { (*static_cast<const F*>(f))(state); }, &pushFn};
        return pushGuarded(L, err, job) ? 1 : err.rethrow();
    } else {
        pushFn(L);
        return 1;
    }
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

// A generated module: its name (its description file's), the Lua table it
// writes into, its registration and its manifest: the classes and entries it
// registers as (Lua type, Lua name) pairs ending with a null, a class alone
// with "". bindingModules() lists them all and ends with a null name.
struct BindingModule {
    const char* name;
    const char* table;
    int (*registerModule)(lua_State* L);
    const char* const* (*manifest)();
};
const BindingModule* bindingModules();

// The manifest of the module of that name; null when there is none.
const char* const* bindingManifest(const char* module);
inline const char* const* ccBindingManifest() { return bindingManifest("cc"); }

// What the registration of a module that is not built yet does: it logs once
// per process that the module is missing and registers nothing. Answers 0.
int moduleMissing(lua_State* L, const char* registration);

// The class table the registry holds under a Lua type name, pushed; false
// (nothing pushed) when there is none.
bool pushClassTable(lua_State* L, const char* luaType);

// Writes `functions` into the class table of `luaType` with raw sets; does
// nothing when the class is not registered.
void addFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions);

} // namespace kiln::bind
