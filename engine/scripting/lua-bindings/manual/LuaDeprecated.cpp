// The older script interface kept for scripts written against it: the value
// classes CCPoint, CCRect and CCSize (plain tables), CCArray and CCString over
// the legacy containers, the kmGL matrix functions and the replacement of
// tolua.cast. Arguments are checked the tolua++ way; errors name the
// function ("#ferror in function 'count'.", "invalid 'self' in function
// 'count'") and are raised through the binding frame.
#include <cmath>
#include <cstring>
#include <string>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/__Array.h"
#include "core/__String.h"
#include "core/math/KilnMath.h"
#include "scripting/lua-bindings/manual/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/LuaTypeRegistry.h"

namespace kiln::deprecated {
namespace {

using bind::BindError;

// Builds the message by literal concatenation, so `name` must be a string literal:
// KILN_FERROR("count") is "#ferror in function 'count'.".
#define KILN_FERROR(name) "#ferror in function '" name "'."

// Runs the body, which returns its result count, or -1 after recording an error. The raise happens
// only after the lambda has returned, so any C++ locals in it are already destroyed when Lua
// longjmps.
template <class Body>
int guarded(lua_State* L, Body body) {
    BindError err;
    int n = body(err);
    return n >= 0 ? n : bind::raise(L, err);
}

// Whether a number is at the index. The 0 means an absent value does not count as one.
bool isNumber(lua_State* L, int index) {
    tolua_Error e;
    return tolua_isnumber(L, index, 0, &e) != 0;
}

// True when nothing is at the index. The functions below use it to refuse extra arguments after
// the last expected one.
bool noMore(lua_State* L, int index) {
    tolua_Error e;
    return tolua_isnoobj(L, index, &e) != 0;
}

// Delegates to tolua_isusertype with no default allowed, so a value of `type` or of a type derived
// from it passes.
bool isType(lua_State* L, int index, const char* type) {
    tolua_Error e;
    return tolua_isusertype(L, index, type, 0, &e) != 0;
}

// --- CCPoint, CCRect, CCSize: plain tables ---

struct ValueClass {
    // Lua class name. makeValue checks that position 1 is this class table.
    const char* type;
    // Field names, written in this order, one per argument.
    const char* const* fields;
    // Number of fields. It is also the only nonzero argument count accepted.
    int count;
};

const char* const kPointFields[] = {"x", "y"};
const char* const kRectFields[] = {"x", "y", "width", "height"};
const char* const kSizeFields[] = {"width", "height"};

// Serves new, new_local and the class call: position 1 is the class table, followed by no numbers
// or exactly one per field. For CCRect, CCRect:new() gives a table of four zeros, and
// CCRect:new(1, 2, 3, 4) fills x, y, width and height in order. CCRect:new(1, 2, 3) is refused.
int makeValue(lua_State* L, const ValueClass& cls) {
    return guarded(L, [&](BindError& err) -> int {
        tolua_Error e;
        if (!tolua_isusertable(L, 1, cls.type, 0, &e)) {
            return err.message(KILN_FERROR("new"));
        }
        const int given = lua_gettop(L) - 1;
        if (given != 0 && given != cls.count) {
            return err.message(KILN_FERROR("new"));
        }
        // Every given value is checked to be a number before the table is built, so a refused call
        // creates nothing.
        for (int i = 0; i < given; ++i) {
            if (!isNumber(L, 2 + i)) {
                return err.message(KILN_FERROR("new"));
            }
        }
        // A plain table with no metatable: the result is not a userdata of the class.
        lua_createtable(L, 0, cls.count);
        for (int i = 0; i < cls.count; ++i) {
            // Through a float, as the values are.
            float value = given ? static_cast<float>(lua_tonumber(L, 2 + i)) : 0.0f;
            // Lua receives the float widened back to a double, so 0.1 reads back as
            // 0.10000000149011612.
            lua_pushnumber(L, value);
            lua_setfield(L, -2, cls.fields[i]);
        }
        return 1;
    });
}

// Each count matches its field array, so the loops in makeValue stay inside it.
int newPoint(lua_State* L) { return makeValue(L, {"CCPoint", kPointFields, 2}); }
int newRect(lua_State* L) { return makeValue(L, {"CCRect", kRectFields, 4}); }
int newSize(lua_State* L) { return makeValue(L, {"CCSize", kSizeFields, 2}); }

// Collector registered for CCPoint: it deletes the stored pointer as a Vec2. The tables makeValue
// returns are not userdata and carry no such pointer.
int collectPoint(lua_State* L) {
    delete static_cast<Vec2*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// --- CCArray ---

constexpr const char* kArray = "CCArray";
constexpr const char* kString = "CCString";

// The CCArray at position 1 after its type check, or null when position 1 is not one.
__Array* arraySelf(lua_State* L) {
    if (!isType(L, 1, kArray)) {
        return nullptr;
    }
    return luaconv::toNative<__Array>(tolua_tousertype(L, 1, nullptr));
}

// Any object of cc.Ref or of a type derived from it, or null otherwise. Every caller refuses null
// as a wrong argument.
Ref* refArg(lua_State* L, int index) {
    if (!isType(L, index, "cc.Ref")) {
        return nullptr;
    }
    return luaconv::toNative<Ref>(tolua_tousertype(L, index, nullptr));
}

// As arraySelf, for any position.
__Array* arrayArg(lua_State* L, int index) {
    if (!isType(L, index, kArray)) {
        return nullptr;
    }
    return luaconv::toNative<__Array>(tolua_tousertype(L, index, nullptr));
}

// An index within [0, limit); false for anything else (NaN, negative, too large).
bool indexArg(lua_State* L, int index, ssize_t limit, ssize_t* out) {
    // Non-numbers are refused before the value is read.
    if (!isNumber(L, index)) {
        return false;
    }
    lua_Number x = lua_tonumber(L, index);
    // !(x >= 0) also rejects NaN, which fails every comparison. With a limit of 3, 2.7 passes and
    // is truncated to 2, while 3 and -0.5 are refused.
    if (!(x >= 0) || x >= static_cast<lua_Number>(limit)) {
        return false;
    }
    *out = static_cast<ssize_t>(x);
    return true;
}

// The optional "release" flag (default true).
bool releaseArg(lua_State* L, int index, bool* out) {
    // An absent flag or nil means release.
    if (lua_isnoneornil(L, index)) {
        *out = true;
        return true;
    }
    // Only a real boolean is taken. A number such as 0 is refused, not read as false.
    if (!lua_isboolean(L, index)) {
        return false;
    }
    *out = lua_toboolean(L, index) != 0;
    return true;
}

// Pushes the array typed as CCArray.
void pushArray(lua_State* L, __Array* array) {
    object_to_luaval<__Array>(L, kArray, array);
}

// Pushes the element typed as cc.Ref, whatever its own class.
void pushRef(lua_State* L, Ref* object) {
    object_to_luaval<Ref>(L, "cc.Ref", object);
}

// An entry of CCArray: the body gets the array (checked) and the error.
#define KILN_ARRAY_METHOD(fn, name, body)                                         \
    int fn(lua_State* L) {                                                        \
        return guarded(L, [&](BindError& err) -> int {                            \
            if (!isType(L, 1, kArray)) {                                          \
                return err.message(KILN_FERROR(name));                            \
            }                                                                     \
            __Array* self = arraySelf(L);                                         \
            if (!self) {                                                          \
                return err.badSelf(name);                                         \
            }                                                                     \
            body                                                                  \
        });                                                                       \
    }

// A creator called on the class table.
#define KILN_ARRAY_CREATOR(fn, name, body)                                        \
    int fn(lua_State* L) {                                                        \
        return guarded(L, [&](BindError& err) -> int {                            \
            tolua_Error e;                                                        \
            if (!tolua_isusertable(L, 1, kArray, 0, &e)) {                        \
                return err.message(KILN_FERROR(name));                            \
            }                                                                     \
            body                                                                  \
        });                                                                       \
    }

// Position 1 is the class table, and nothing may follow it.
KILN_ARRAY_CREATOR(arrayCreate, "create", {
    if (!noMore(L, 2)) {
        return err.message(KILN_FERROR("create"));
    }
    pushArray(L, __Array::create());
    return 1;
})

KILN_ARRAY_CREATOR(arrayCreateWithObject, "createWithObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        // A missing or non-object element and an extra argument are refused alike.
        return err.message(KILN_FERROR("createWithObject"));
    }
    pushArray(L, __Array::createWithObject(object));
    return 1;
})

KILN_ARRAY_CREATOR(arrayCreateWithArray, "createWithArray", {
    __Array* other = arrayArg(L, 2);
    if (!other || !noMore(L, 3)) {
        return err.message(KILN_FERROR("createWithArray"));
    }
    __Array* copy = __Array::createWithArray(other);
    if (copy) {
        // Unlike the other creators, this copy is autoreleased here before it is pushed.
        copy->autorelease();
    }
    pushArray(L, copy);
    return 1;
})

KILN_ARRAY_CREATOR(arrayCreateWithCapacity, "createWithCapacity", {
    if (!isNumber(L, 2) || !noMore(L, 3)) {
        // The capacity must be a number and the last argument.
        return err.message(KILN_FERROR("createWithCapacity"));
    }
    lua_Number n = lua_tonumber(L, 2);
    // A capacity is only room: beyond a sane size it is refused.
    if (!(n >= 0) || n > 1e8) {
        // NaN and negatives fail the first test, and anything above 1e8 fails the second. An
        // accepted 2.9 is truncated to 2 by the cast below.
        return err.message(KILN_FERROR("createWithCapacity"));
    }
    pushArray(L, __Array::createWithCapacity(static_cast<ssize_t>(n)));
    return 1;
})

KILN_ARRAY_CREATOR(arrayCreateWithContentsOfFile, "createWithContentsOfFile", {
    if (lua_type(L, 2) != LUA_TSTRING || !noMore(L, 3)) {
        // lua_type must be exactly string, so a number is refused even though Lua could convert
        // it.
        return err.message(KILN_FERROR("createWithContentsOfFile"));
    }
    pushArray(L, __Array::createWithContentsOfFile(lua_tostring(L, 2)));
    return 1;
})

KILN_ARRAY_METHOD(arrayCount, "count", {
    if (!noMore(L, 2)) {
        // count takes only self.
        return err.message(KILN_FERROR("count"));
    }
    lua_pushnumber(L, static_cast<lua_Number>(self->count()));
    return 1;
})

KILN_ARRAY_METHOD(arrayCapacity, "capacity", {
    if (!noMore(L, 2)) {
        // capacity takes only self and pushes the allocated room, not the element count.
        return err.message(KILN_FERROR("capacity"));
    }
    lua_pushnumber(L, static_cast<lua_Number>(self->capacity()));
    return 1;
})

KILN_ARRAY_METHOD(arrayIndexOfObject, "indexOfObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        // Reached for a missing or non-object argument, or an extra one. An object that is simply
        // not in the array is no error and yields 4294967295 below.
        return err.message(KILN_FERROR("indexOfObject"));
    }
    // Absent: the unsigned form of -1.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(self->getIndexOfObject(object))));
    return 1;
})

KILN_ARRAY_METHOD(arrayObjectAtIndex, "objectAtIndex", {
    ssize_t index = 0;
    if (!indexArg(L, 2, self->count(), &index) || !noMore(L, 3)) {
        // Indexes run from 0 to count - 1, so an empty array refuses every index.
        return err.message(KILN_FERROR("objectAtIndex"));
    }
    pushRef(L, self->getObjectAtIndex(index));
    return 1;
})

KILN_ARRAY_METHOD(arrayLastObject, "lastObject", {
    if (!noMore(L, 2)) {
        // lastObject takes only self. Its element is pushed as cc.Ref.
        return err.message(KILN_FERROR("lastObject"));
    }
    pushRef(L, self->getLastObject());
    return 1;
})

KILN_ARRAY_METHOD(arrayRandomObject, "randomObject", {
    if (!noMore(L, 2)) {
        // randomObject takes only self. Its element is pushed as cc.Ref.
        return err.message(KILN_FERROR("randomObject"));
    }
    pushRef(L, self->getRandomObject());
    return 1;
})

KILN_ARRAY_METHOD(arrayIsEqualToArray, "isEqualToArray", {
    __Array* other = arrayArg(L, 2);
    if (!other || !noMore(L, 3)) {
        // The other value must itself be a CCArray. A plain Lua table is refused.
        return err.message(KILN_FERROR("isEqualToArray"));
    }
    lua_pushboolean(L, self->isEqualToArray(other));
    return 1;
})

KILN_ARRAY_METHOD(arrayContainsObject, "containsObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        // containsObject answers a boolean, while indexOfObject answers a position.
        return err.message(KILN_FERROR("containsObject"));
    }
    lua_pushboolean(L, self->containsObject(object));
    return 1;
})

KILN_ARRAY_METHOD(arrayAddObject, "addObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        // A mutator: nothing is returned to Lua on success.
        return err.message(KILN_FERROR("addObject"));
    }
    self->addObject(object);
    return 0;
})

KILN_ARRAY_METHOD(arrayAddObjectsFromArray, "addObjectsFromArray", {
    __Array* other = arrayArg(L, 2);
    if (!other || !noMore(L, 3)) {
        // addObjectsFromArray requires a CCArray argument, not a Lua table.
        return err.message(KILN_FERROR("addObjectsFromArray"));
    }
    self->addObjectsFromArray(other);
    return 0;
})

KILN_ARRAY_METHOD(arrayInsertObject, "insertObject", {
    Ref* object = refArg(L, 2);
    ssize_t index = 0;
    // Up to the count: that index appends.
    if (!object || !indexArg(L, 3, self->count() + 1, &index) || !noMore(L, 4)) {
        // With 3 elements, index 3 appends and index 4 is refused, since the limit passed is count
        // + 1.
        return err.message(KILN_FERROR("insertObject"));
    }
    self->insertObject(object, index);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveLastObject, "removeLastObject", {
    bool release = true;
    if (!releaseArg(L, 2, &release) || !noMore(L, 3)) {
        // An omitted flag or nil counts as true.
        return err.message(KILN_FERROR("removeLastObject"));
    }
    self->removeLastObject(release);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveObject, "removeObject", {
    Ref* object = refArg(L, 2);
    bool release = true;
    if (!object || !releaseArg(L, 3, &release) || !noMore(L, 4)) {
        // The object comes first, then the optional flag. A fourth argument is refused.
        return err.message(KILN_FERROR("removeObject"));
    }
    self->removeObject(object, release);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveObjectAtIndex, "removeObjectAtIndex", {
    ssize_t index = 0;
    bool release = true;
    if (!indexArg(L, 2, self->count(), &index) || !releaseArg(L, 3, &release) || !noMore(L, 4)) {
        // The index is checked against the current count before anything is removed.
        return err.message(KILN_FERROR("removeObjectAtIndex"));
    }
    self->removeObjectAtIndex(index, release);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveObjectsInArray, "removeObjectsInArray", {
    __Array* other = arrayArg(L, 2);
    if (!other || !noMore(L, 3)) {
        // removeObjectsInArray requires a CCArray argument.
        return err.message(KILN_FERROR("removeObjectsInArray"));
    }
    self->removeObjectsInArray(other);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveAllObjects, "removeAllObjects", {
    if (!noMore(L, 2)) {
        // Only self is allowed.
        return err.message(KILN_FERROR("removeAllObjects"));
    }
    self->removeAllObjects();
    return 0;
})

KILN_ARRAY_METHOD(arrayFastRemoveObject, "fastRemoveObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        // fastRemoveObject takes one object and nothing more.
        return err.message(KILN_FERROR("fastRemoveObject"));
    }
    self->fastRemoveObject(object);
    return 0;
})

KILN_ARRAY_METHOD(arrayFastRemoveObjectAtIndex, "fastRemoveObjectAtIndex", {
    ssize_t index = 0;
    if (!indexArg(L, 2, self->count(), &index) || !noMore(L, 3)) {
        // The index must lie inside the array before fastRemoveObjectAtIndex is called.
        return err.message(KILN_FERROR("fastRemoveObjectAtIndex"));
    }
    self->fastRemoveObjectAtIndex(index);
    return 0;
})

KILN_ARRAY_METHOD(arrayExchangeObject, "exchangeObject", {
    Ref* a = refArg(L, 2);
    Ref* b = refArg(L, 3);
    if (!a || !b || !noMore(L, 4)) {
        // Both elements must be objects. Whether they are in the array is not checked here.
        return err.message(KILN_FERROR("exchangeObject"));
    }
    self->exchangeObject(a, b);
    return 0;
})

KILN_ARRAY_METHOD(arrayExchangeObjectAtIndex, "exchangeObjectAtIndex", {
    ssize_t a = 0;
    ssize_t b = 0;
    if (!indexArg(L, 2, self->count(), &a) || !indexArg(L, 3, self->count(), &b) || !noMore(L, 4)) {
        // Both indexes are checked against the same count, and equal indexes pass.
        return err.message(KILN_FERROR("exchangeObjectAtIndex"));
    }
    self->exchangeObjectAtIndex(a, b);
    return 0;
})

KILN_ARRAY_METHOD(arrayReverseObjects, "reverseObjects", {
    if (!noMore(L, 2)) {
        // Only self is allowed.
        return err.message(KILN_FERROR("reverseObjects"));
    }
    self->reverseObjects();
    return 0;
})

KILN_ARRAY_METHOD(arrayReduceMemoryFootprint, "reduceMemoryFootprint", {
    if (!noMore(L, 2)) {
        // Only self is allowed.
        return err.message(KILN_FERROR("reduceMemoryFootprint"));
    }
    self->reduceMemoryFootprint();
    return 0;
})

KILN_ARRAY_METHOD(arrayReplaceObjectAtIndex, "replaceObjectAtIndex", {
    ssize_t index = 0;
    Ref* object = refArg(L, 3);
    bool release = true;
    if (!indexArg(L, 2, self->count(), &index) || !object || !releaseArg(L, 4, &release) || !noMore(L, 5)) {
        // The flag at position 4 is still validated, so a non-boolean there is refused even though
        // its value is not passed on.
        return err.message(KILN_FERROR("replaceObjectAtIndex"));
    }
    // The element that was there is released whatever the flag says.
    self->replaceObjectAtIndex(index, object, true);
    return 0;
})

const luaL_Reg kArrayFunctions[] = {
    {"create", arrayCreate},
    {"createWithObject", arrayCreateWithObject},
    {"createWithArray", arrayCreateWithArray},
    {"createWithCapacity", arrayCreateWithCapacity},
    {"createWithContentsOfFile", arrayCreateWithContentsOfFile},
    {"count", arrayCount},
    {"capacity", arrayCapacity},
    {"indexOfObject", arrayIndexOfObject},
    {"objectAtIndex", arrayObjectAtIndex},
    {"lastObject", arrayLastObject},
    {"randomObject", arrayRandomObject},
    {"isEqualToArray", arrayIsEqualToArray},
    {"containsObject", arrayContainsObject},
    {"addObject", arrayAddObject},
    {"addObjectsFromArray", arrayAddObjectsFromArray},
    {"insertObject", arrayInsertObject},
    {"removeLastObject", arrayRemoveLastObject},
    {"removeObject", arrayRemoveObject},
    {"removeObjectAtIndex", arrayRemoveObjectAtIndex},
    {"removeObjectsInArray", arrayRemoveObjectsInArray},
    {"removeAllObjects", arrayRemoveAllObjects},
    {"fastRemoveObject", arrayFastRemoveObject},
    {"fastRemoveObjectAtIndex", arrayFastRemoveObjectAtIndex},
    {"exchangeObject", arrayExchangeObject},
    {"exchangeObjectAtIndex", arrayExchangeObjectAtIndex},
    {"reverseObjects", arrayReverseObjects},
    {"reduceMemoryFootprint", arrayReduceMemoryFootprint},
    {"replaceObjectAtIndex", arrayReplaceObjectAtIndex},
    {nullptr, nullptr},
};

// --- CCString ---

#define KILN_STRING_METHOD(fn, name, body)                                        \
    int fn(lua_State* L) {                                                        \
        return guarded(L, [&](BindError& err) -> int {                            \
            if (!isType(L, 1, kString)) {                                         \
                return err.message(KILN_FERROR(name));                            \
            }                                                                     \
            auto* self = luaconv::toNative<__String>(tolua_tousertype(L, 1, nullptr)); \
            if (!self) {                                                          \
                return err.badSelf(name);                                         \
            }                                                                     \
            body                                                                  \
        });                                                                       \
    }

// Defines a getter that takes only self and runs `push` as one statement. `name` also labels the
// error.
#define KILN_STRING_GETTER(fn, name, push)                                        \
    KILN_STRING_METHOD(fn, name, {                                                \
        if (!noMore(L, 2)) {                                                      \
            return err.message(KILN_FERROR(name));                                \
        }                                                                         \
        push;                                                                     \
        return 1;                                                                 \
    })

// intValue, uintValue, floatValue, doubleValue and length all arrive in Lua as numbers, and
// boolValue as a boolean.
KILN_STRING_GETTER(stringIntValue, "intValue", lua_pushnumber(L, self->intValue()))
KILN_STRING_GETTER(stringUintValue, "uintValue", lua_pushnumber(L, self->uintValue()))
KILN_STRING_GETTER(stringFloatValue, "floatValue", lua_pushnumber(L, self->floatValue()))
KILN_STRING_GETTER(stringDoubleValue, "doubleValue", lua_pushnumber(L, self->doubleValue()))
KILN_STRING_GETTER(stringBoolValue, "boolValue", lua_pushboolean(L, self->boolValue()))
KILN_STRING_GETTER(stringGetCString, "getCString", lua_pushstring(L, self->getCString()))
KILN_STRING_GETTER(stringLength, "length", lua_pushnumber(L, self->length()))

KILN_STRING_METHOD(stringCompare, "compare", {
    if (lua_type(L, 2) != LUA_TSTRING || !noMore(L, 3)) {
        // compare needs exactly a string, not a number, and pushes compare's result as a number.
        return err.message(KILN_FERROR("compare"));
    }
    lua_pushnumber(L, self->compare(lua_tostring(L, 2)));
    return 1;
})

// No script type is "const CCObject": only nil passes, and it equals nothing.
KILN_STRING_METHOD(stringIsEqual, "isEqual", {
    if (!lua_isnil(L, 2) || !noMore(L, 3)) {
        // Any non-nil value, a CCString included, is refused.
        return err.message(KILN_FERROR("isEqual"));
    }
    lua_pushboolean(L, 0);
    return 1;
})

#define KILN_STRING_CREATOR(fn, name, body)                                       \
    int fn(lua_State* L) {                                                        \
        return guarded(L, [&](BindError& err) -> int {                            \
            tolua_Error e;                                                        \
            if (!tolua_isusertable(L, 1, kString, 0, &e)) {                       \
                return err.message(KILN_FERROR(name));                            \
            }                                                                     \
            body                                                                  \
        });                                                                       \
    }

void pushString(lua_State* L, __String* string) {
    // Pushes the result typed as CCString.
    object_to_luaval<__String>(L, kString, string);
}

// Takes the whole script string with its length from lua_tolstring, so embedded NUL bytes reach
// __String::create.
KILN_STRING_CREATOR(stringCreate, "create", {
    if (lua_type(L, 2) != LUA_TSTRING || !noMore(L, 3)) {
        return err.message(KILN_FERROR("create"));
    }
    size_t n = 0;
    const char* text = lua_tolstring(L, 2, &n);
    pushString(L, __String::create(std::string(text, n)));
    return 1;
})

KILN_STRING_CREATOR(stringCreateWithData, "createWithData", {
    if (lua_type(L, 2) != LUA_TSTRING || !isNumber(L, 3) || !noMore(L, 4)) {
        // Needs a string and then a byte count, and nothing more.
        return err.message(KILN_FERROR("createWithData"));
    }
    size_t available = 0;
    const char* bytes = lua_tolstring(L, 2, &available);
    lua_Number wanted = lua_tonumber(L, 3);
    // Never past the script's string.
    size_t length = !(wanted > 0) ? 0 : (wanted >= static_cast<lua_Number>(available) ? available
                                                                                       : static_cast<size_t>(wanted));
    const void* zero = std::memchr(bytes, '\0', length);
    if (zero) {
        // Data stops at the first NUL within the clamped length. For "ab\0cd" and a count of 10,
        // the count is clamped to 5 and then cut to 2. A count of 0, a negative one or NaN gives
        // 0, and 1.5 gives 1.
        length = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
    }
    pushString(L, __String::createWithData(reinterpret_cast<const unsigned char*>(bytes),
                                           static_cast<unsigned long>(length)));
    return 1;
})

KILN_STRING_CREATOR(stringCreateWithContentsOfFile, "createWithContentsOfFile", {
    if (lua_type(L, 2) != LUA_TSTRING || !noMore(L, 3)) {
        // The path must be a string value, not a number.
        return err.message(KILN_FERROR("createWithContentsOfFile"));
    }
    pushString(L, __String::createWithContentsOfFile(lua_tostring(L, 2)));
    return 1;
})

const luaL_Reg kStringFunctions[] = {
    {"intValue", stringIntValue},
    {"uintValue", stringUintValue},
    {"floatValue", stringFloatValue},
    {"doubleValue", stringDoubleValue},
    {"boolValue", stringBoolValue},
    {"getCString", stringGetCString},
    {"length", stringLength},
    {"compare", stringCompare},
    {"isEqual", stringIsEqual},
    {"create", stringCreate},
    {"createWithData", stringCreateWithData},
    {"createWithContentsOfFile", stringCreateWithContentsOfFile},
    {nullptr, nullptr},
};

// --- kmGL ---

int glPushMatrix(lua_State* L) {
    // The kmGL functions are plain functions without self, so for this one even position 1 must be
    // empty.
    return guarded(L, [&](BindError& err) -> int {
        if (!noMore(L, 1)) {
            return err.message(KILN_FERROR("kmGLPushMatrix"));
        }
        // Pushes the modelview stack. kmGLPopMatrix pops the same stack.
        Director::getInstance()->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        return 0;
    });
}

int glPopMatrix(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        if (!noMore(L, 1)) {
            return err.message(KILN_FERROR("kmGLPopMatrix"));
        }
        // Pops the modelview stack of the current director.
        Director::getInstance()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        return 0;
    });
}

int glTranslatef(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        // Exactly three numbers, x, y and z, at positions 1 to 3.
        if (!isNumber(L, 1) || !isNumber(L, 2) || !isNumber(L, 3) || !noMore(L, 4)) {
            return err.message(KILN_FERROR("kmGLTranslatef"));
        }
        Mat4 translation;
        Mat4::createTranslation(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                                static_cast<float>(lua_tonumber(L, 3)), &translation);
        // The translation is multiplied into the current modelview top rather than replacing it.
        Director::getInstance()->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
        return 0;
    });
}

// Elements 1 to the table's length in storage order over the identity; a
// matrix has 16, so a longer table is refused like a non-number element.
int glLoadMatrix(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        if (!lua_istable(L, 1) || !noMore(L, 2)) {
            return err.message(KILN_FERROR("kmGLLoadMatrix"));
        }
        // lua_objlen gives the table's border length, so elements after a hole are not read.
        const size_t n = lua_objlen(L, 1);
        if (n > 16) {
            return err.message(KILN_FERROR("kmGLLoadMatrix"));
        }
        // Starting from identity, a shorter table keeps the rest: with 12 numbers, m[12] to m[14]
        // stay 0 and m[15] stays 1.
        Mat4 matrix = Mat4::IDENTITY;
        for (size_t i = 1; i <= n; ++i) {
            // Raw reads ignore any __index metamethod on the table.
            lua_rawgeti(L, 1, static_cast<int>(i));
            bool number = lua_type(L, -1) == LUA_TNUMBER;
            matrix.m[i - 1] = number ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
            // Popped before the check, so the stack is balanced on both paths.
            lua_pop(L, 1);
            if (!number) {
                // Any non-number element, a numeric string included, refuses the whole call, and
                // nothing is loaded.
                return err.message(KILN_FERROR("kmGLLoadMatrix"));
            }
        }
        // Replaces the modelview top with the assembled matrix.
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, matrix);
        return 0;
    });
}

// --- tolua.cast ---

// Whether the Lua type `type` is `target` or derives from it.
bool isA(lua_State* L, const char* type, const char* target) {
    // A type always counts as itself, even when it is not registered.
    if (std::strcmp(type, target) == 0) {
        return true;
    }
    const int top = lua_gettop(L);
    bool result = false;
    // The registry's tolua_super table maps a class metatable to the set of its base type names.
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    luaL_getmetatable(L, type);
    // Without either table, the answer stays false.
    if (lua_istable(L, -2) && lua_istable(L, -1)) {
        // The metatable on top is the key. The rawget replaces it with that class's set of bases.
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, target);
            lua_rawget(L, -2);
            // A base listed with a true value makes the answer true.
            result = lua_toboolean(L, -1) != 0;
        }
    }
    // The top is restored on every path.
    lua_settop(L, top);
    return result;
}

bool excludedFromStripping(const std::string& name) {
    // A substring match: "CCArray" and any name containing one of these keep their "CC" prefix.
    for (const char* kept : {"CCBAnimationManager", "CCString", "CCPoint", "CCRect", "CCSize", "CCArray"}) {
        if (name.find(kept) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string castTarget(const std::string& name) {
    // A name with no g_typeCast entry is used as the Lua type as it stands.
    auto it = g_typeCast.find(name);
    return it != g_typeCast.end() ? it->second : name;
}

// tolua.cast(value, typeName): the object under that type when it is one.
// Raw pointers (light userdata) are refused: nothing says what they point at.
int castDeprecated(lua_State* L) {
    // A missing type name gives nil rather than an error. A number passes lua_isstring and is read
    // as its text.
    if (!lua_isstring(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    std::string name = lua_tostring(L, 2);
    // Older names drop a leading "CC": "CCNode" becomes "Node", while "CCArray" is kept whole.
    if (name.size() >= 2 && name.compare(0, 2, "CC") == 0 && !excludedFromStripping(name)) {
        name = name.substr(2);
        // The bare name "CC" strips to nothing and gives nil.
        if (name.empty()) {
            lua_pushnil(L);
            return 1;
        }
    }
    std::string target = castTarget(name);
    // Tables, numbers and other non-userdata values give nil. Only light userdata is also logged.
    if (lua_type(L, 1) != LUA_TUSERDATA) {
        if (lua_islightuserdata(L, 1)) {
            log("tolua.cast: refusing a raw pointer as '%s'", target.c_str());
        }
        lua_pushnil(L);
        return 1;
    }
    void* stored = tolua_tousertype(L, 1, nullptr);
    // A userdata whose stored pointer is null gives nil.
    if (!stored) {
        lua_pushnil(L);
        return 1;
    }
    // The value's own type must be the target or derive from it.
    const char* ownType = tolua_typename(L, 1);
    std::string own = ownType ? ownType : "";
    // tolua_typename leaves the name on the stack, so it is popped once copied into own.
    lua_pop(L, 1);  // tolua_typename pushes the name
    // The target must name a registered metatable, or the cast gives nil.
    luaL_getmetatable(L, target.c_str());
    bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!known) {
        lua_pushnil(L);
        return 1;
    }
    // Objects of the engine are pushed under their most derived type.
    if (isType(L, 1, "cc.Ref")) {
        // Read as a Ref* only after the cc.Ref check has passed.
        Ref* ref = static_cast<Ref*>(stored);
        // The most derived type comes from the object itself, with the userdata's type name given
        // as the second argument.
        const char* mostDerived = getLuaTypeName<Ref>(ref, own.c_str());
        // An object pushed under a base type still casts to its own derived type. A cast to an
        // unrelated type gives nil and a log line.
        if (!mostDerived || !isA(L, mostDerived, target.c_str())) {
            log("tolua.cast: a '%s' is no '%s'", mostDerived ? mostDerived : own.c_str(), target.c_str());
            lua_pushnil(L);
            return 1;
        }
        // The same object is pushed again, typed as the target.
        object_to_luaval<Ref>(L, target.c_str(), ref);
        return 1;
    }
    // For a value that is not a cc.Ref, only the type it was pushed with counts.
    if (!isA(L, own.c_str(), target.c_str())) {
        log("tolua.cast: a '%s' is no '%s'", own.c_str(), target.c_str());
        lua_pushnil(L);
        return 1;
    }
    // The userdata is returned as it is, and its type is not changed.
    lua_pushvalue(L, 1);
    return 1;
}

// The class table and the Lua type share the name, and the class has no base.
void registerValueClass(lua_State* L, const char* name, lua_CFunction make, lua_CFunction collector) {
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, "", collector);
    tolua_beginmodule(L, name);
    // Each is registered twice in the older interface; the second wins.
    for (int round = 0; round < 2; ++round) {
        tolua_function(L, "new", make);
        tolua_function(L, "new_local", make);
        // .call is what tolua runs when the class table itself is called, so CCPoint(1, 2) works
        // like CCPoint:new(1, 2).
        tolua_function(L, ".call", make);
    }
    tolua_endmodule(L);
}

// `functions` must be non-null and end with a null name. Unlike registerClass, nothing is recorded
// in g_luaType.
void registerTable(lua_State* L, const char* name, const char* base, const luaL_Reg* functions) {
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, base, nullptr);
    tolua_beginmodule(L, name);
    for (const luaL_Reg* f = functions; f->name; ++f) {
        tolua_function(L, f->name, f->func);
    }
    tolua_endmodule(L);
}

} // namespace
} // namespace kiln::deprecated

int register_all_kiln_deprecated(lua_State* L) {
    // A null state registers nothing.
    if (!L) {
        return 0;
    }
    using namespace kiln::deprecated;
    // The top is saved so that the registration leaves the stack as it found it.
    const int top = lua_gettop(L);
    tolua_open(L);
    // The null module is the global table, so these classes and functions become globals.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Only CCPoint gets a collector.
    registerValueClass(L, "CCPoint", newPoint, collectPoint);
    registerValueClass(L, "CCRect", newRect, nullptr);
    registerValueClass(L, "CCSize", newSize, nullptr);
    // CCArray names CCObject as its base, while CCString names cc.Ref.
    registerTable(L, "CCArray", "CCObject", kArrayFunctions);
    registerTable(L, "CCString", "cc.Ref", kStringFunctions);
    // The old label classes are registered with the labels they stand on.
    tolua_function(L, "kmGLPushMatrix", glPushMatrix);
    tolua_function(L, "kmGLTranslatef", glTranslatef);
    tolua_function(L, "kmGLPopMatrix", glPopMatrix);
    tolua_function(L, "kmGLLoadMatrix", glLoadMatrix);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 0;
}

int register_all_kiln_manual_deprecated(lua_State* L) {
    if (!L) {
        return 0;
    }
    // tolua.cast is replaced only when a global tolua table exists. Otherwise nothing changes.
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, kiln::deprecated::castDeprecated);
        lua_setfield(L, -2, "cast");
    }
    // Pops the tolua table, or the value found in its place.
    lua_pop(L, 1);
    return 0;
}
