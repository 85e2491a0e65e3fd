// CCArray of the deprecated script API, over the legacy array. Indexes are
// checked against the array (inserting may use the count itself).
#include "core/Ref.h"
#include "platform/LegacyArray.h"
#include "scripting/lua-bindings/manual/deprecated/LuaDeprecatedShared.h"

namespace kiln::deprecated {
namespace {

using bind::BindError;

// Type name checked for self and for array arguments, and used when arrays are pushed back to Lua.
constexpr const char* kArray = "CCArray";

// Native array at argument 1, or null when that argument is not a CCArray or holds no object.
// KILN_ARRAY_METHOD turns that null into the invalid-self error.
LegacyArray* arraySelf(lua_State* L) {
    if (!isType(L, 1, kArray)) {
        return nullptr;
    }
    return luaconv::toNative<LegacyArray>(tolua_tousertype(L, 1, nullptr));
}

// Argument at index as a cc.Ref, or null on a type mismatch. Every caller treats null as a wrong
// argument, so nil never reaches an array member.
Ref* refArg(lua_State* L, int index) {
    if (!isType(L, index, "cc.Ref")) {
        return nullptr;
    }
    return bind::objectArgument<Ref>(L, index, "cc.Ref");
}

// Same as refArg for a second array argument. Null means the call is refused.
LegacyArray* arrayArg(lua_State* L, int index) {
    if (!isType(L, index, kArray)) {
        return nullptr;
    }
    return bind::objectArgument<LegacyArray>(L, index, kArray);
}

// An index within [0, limit); false for anything else (NaN, negative, too large).
bool indexArg(lua_State* L, int index, ssize_t limit, ssize_t* out) {
    if (!isNumber(L, index)) {
        return false;
    }
    lua_Number x = lua_tonumber(L, index);
    // The negated comparison also rejects NaN, and the cast drops any fraction. With limit 3, 2.7
    // gives 2, while 3 and -0.5 both fail.
    if (!(x >= 0) || x >= static_cast<lua_Number>(limit)) {
        return false;
    }
    *out = static_cast<ssize_t>(x);
    return true;
}

// The optional "release" flag (default true).
bool releaseArg(lua_State* L, int index, bool* out) {
    // Absent and nil both mean release. Any other non-boolean, such as 0 or a string, is refused
    // rather than read as truthy.
    if (lua_isnoneornil(L, index)) {
        *out = true;
        return true;
    }
    if (!lua_isboolean(L, index)) {
        return false;
    }
    *out = lua_toboolean(L, index) != 0;
    return true;
}

void pushArray(lua_State* L, LegacyArray* array) {
    object_to_luaval<LegacyArray>(L, kArray, array);
}

// Every element taken from an array is pushed under the cc.Ref type name given here.
void pushRef(lua_State* L, Ref* object) {
    object_to_luaval<Ref>(L, "cc.Ref", object);
}

// An entry of CCArray: the body gets the array (checked) and the error. A
// gone argument's message names the binding as the generated ones do.
#define KILN_ARRAY_METHOD(fn, name, body)                                         \
    int fn(lua_State* L) {                                                        \
        return framed(L, "lua_kiln_CCArray_" name, [&](BindError& err) -> int {  \
            if (!isType(L, 1, kArray)) {                                          \
                return err.message(KILN_FERROR(name));                            \
            }                                                                     \
            LegacyArray* self = arraySelf(L);                                         \
            if (!self) {                                                          \
                return err.badSelf(name);                                         \
            }                                                                     \
            body                                                                  \
        });                                                                       \
    }

// A creator called on the class table.
#define KILN_ARRAY_CREATOR(fn, name, body)                                        \
    int fn(lua_State* L) {                                                        \
        return framed(L, "lua_kiln_CCArray_" name, [&](BindError& err) -> int {  \
            tolua_Error e;                                                        \
            if (!tolua_isusertable(L, 1, kArray, 0, &e)) {                        \
                return err.message(KILN_FERROR(name));                            \
            }                                                                     \
            body                                                                  \
        });                                                                       \
    }

// Creators take the class table as argument 1, so the script form is CCArray:create() with nothing
// after it.
KILN_ARRAY_CREATOR(arrayCreate, "create", {
    if (!noMore(L, 2)) {
        return err.message(KILN_FERROR("create"));
    }
    pushArray(L, LegacyArray::create());
    return 1;
})

KILN_ARRAY_CREATOR(arrayCreateWithObject, "createWithObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        return err.message(KILN_FERROR("createWithObject"));
    }
    pushArray(L, LegacyArray::createWithObject(object));
    return 1;
})

KILN_ARRAY_CREATOR(arrayCreateWithArray, "createWithArray", {
    LegacyArray* other = arrayArg(L, 2);
    if (!other || !noMore(L, 3)) {
        return err.message(KILN_FERROR("createWithArray"));
    }
    LegacyArray* copy = LegacyArray::createWithArray(other);
    if (copy) {
        // Only this creator autoreleases its result here. A null copy is pushed unchanged.
        copy->autorelease();
    }
    pushArray(L, copy);
    return 1;
})

KILN_ARRAY_CREATOR(arrayCreateWithCapacity, "createWithCapacity", {
    if (!isNumber(L, 2) || !noMore(L, 3)) {
        return err.message(KILN_FERROR("createWithCapacity"));
    }
    lua_Number n = lua_tonumber(L, 2);
    // A capacity is only room: beyond a sane size it is refused.
    if (!(n >= 0) || n > 1e8) {
        // Negative values, NaN and anything above 1e8 all land here. An accepted fraction is
        // truncated, so 10.9 gives capacity 10.
        return err.message(KILN_FERROR("createWithCapacity"));
    }
    pushArray(L, LegacyArray::createWithCapacity(static_cast<ssize_t>(n)));
    return 1;
})

KILN_ARRAY_CREATOR(arrayCreateWithContentsOfFile, "createWithContentsOfFile", {
    if (lua_type(L, 2) != LUA_TSTRING || !noMore(L, 3)) {
        return err.message(KILN_FERROR("createWithContentsOfFile"));
    }
    pushArray(L, LegacyArray::createWithContentsOfFile(lua_tostring(L, 2)));
    return 1;
})

KILN_ARRAY_METHOD(arrayCount, "count", {
    if (!noMore(L, 2)) {
        return err.message(KILN_FERROR("count"));
    }
    lua_pushnumber(L, static_cast<lua_Number>(self->count()));
    return 1;
})

KILN_ARRAY_METHOD(arrayCapacity, "capacity", {
    if (!noMore(L, 2)) {
        return err.message(KILN_FERROR("capacity"));
    }
    lua_pushnumber(L, static_cast<lua_Number>(self->capacity()));
    return 1;
})

KILN_ARRAY_METHOD(arrayIndexOfObject, "indexOfObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        // Reached for a missing or non-Ref object or an extra argument. Otherwise the index is
        // pushed, and an absent object reads as 4294967295 in Lua.
        return err.message(KILN_FERROR("indexOfObject"));
    }
    // Absent: the unsigned form of -1.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(self->getIndexOfObject(object))));
    return 1;
})

KILN_ARRAY_METHOD(arrayObjectAtIndex, "objectAtIndex", {
    ssize_t index = 0;
    if (!indexArg(L, 2, self->count(), &index) || !noMore(L, 3)) {
        // On an empty array every index fails here, because the limit is a count of 0.
        return err.message(KILN_FERROR("objectAtIndex"));
    }
    pushRef(L, self->getObjectAtIndex(index));
    return 1;
})

KILN_ARRAY_METHOD(arrayLastObject, "lastObject", {
    if (!noMore(L, 2)) {
        return err.message(KILN_FERROR("lastObject"));
    }
    pushRef(L, self->getLastObject());
    return 1;
})

KILN_ARRAY_METHOD(arrayRandomObject, "randomObject", {
    if (!noMore(L, 2)) {
        return err.message(KILN_FERROR("randomObject"));
    }
    pushRef(L, self->getRandomObject());
    return 1;
})

KILN_ARRAY_METHOD(arrayIsEqualToArray, "isEqualToArray", {
    LegacyArray* other = arrayArg(L, 2);
    if (!other || !noMore(L, 3)) {
        // The other array must be a CCArray; nil is refused rather than compared.
        return err.message(KILN_FERROR("isEqualToArray"));
    }
    lua_pushboolean(L, self->isEqualToArray(other));
    return 1;
})

KILN_ARRAY_METHOD(arrayContainsObject, "containsObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        return err.message(KILN_FERROR("containsObject"));
    }
    lua_pushboolean(L, self->containsObject(object));
    return 1;
})

KILN_ARRAY_METHOD(arrayAddObject, "addObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        // Nil is refused as well as non-Ref values, since refArg returns null for both.
        return err.message(KILN_FERROR("addObject"));
    }
    self->addObject(object);
    return 0;
})

KILN_ARRAY_METHOD(arrayAddObjectsFromArray, "addObjectsFromArray", {
    LegacyArray* other = arrayArg(L, 2);
    if (!other || !noMore(L, 3)) {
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
        // With 3 elements, index 3 appends and 4 is refused. A missing object is refused before
        // the index is even checked.
        return err.message(KILN_FERROR("insertObject"));
    }
    self->insertObject(object, index);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveLastObject, "removeLastObject", {
    bool release = true;
    if (!releaseArg(L, 2, &release) || !noMore(L, 3)) {
        // An explicit false is passed on to the array. Only a flag that is neither boolean nor
        // nil, or an extra argument, is refused.
        return err.message(KILN_FERROR("removeLastObject"));
    }
    self->removeLastObject(release);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveObject, "removeObject", {
    Ref* object = refArg(L, 2);
    bool release = true;
    if (!object || !releaseArg(L, 3, &release) || !noMore(L, 4)) {
        return err.message(KILN_FERROR("removeObject"));
    }
    self->removeObject(object, release);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveObjectAtIndex, "removeObjectAtIndex", {
    ssize_t index = 0;
    bool release = true;
    if (!indexArg(L, 2, self->count(), &index) || !releaseArg(L, 3, &release) || !noMore(L, 4)) {
        // The index is checked against the current count before the flag, so on an empty array any
        // index fails.
        return err.message(KILN_FERROR("removeObjectAtIndex"));
    }
    self->removeObjectAtIndex(index, release);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveObjectsInArray, "removeObjectsInArray", {
    LegacyArray* other = arrayArg(L, 2);
    if (!other || !noMore(L, 3)) {
        return err.message(KILN_FERROR("removeObjectsInArray"));
    }
    self->removeObjectsInArray(other);
    return 0;
})

KILN_ARRAY_METHOD(arrayRemoveAllObjects, "removeAllObjects", {
    if (!noMore(L, 2)) {
        return err.message(KILN_FERROR("removeAllObjects"));
    }
    self->removeAllObjects();
    return 0;
})

KILN_ARRAY_METHOD(arrayFastRemoveObject, "fastRemoveObject", {
    Ref* object = refArg(L, 2);
    if (!object || !noMore(L, 3)) {
        return err.message(KILN_FERROR("fastRemoveObject"));
    }
    self->fastRemoveObject(object);
    return 0;
})

KILN_ARRAY_METHOD(arrayFastRemoveObjectAtIndex, "fastRemoveObjectAtIndex", {
    ssize_t index = 0;
    if (!indexArg(L, 2, self->count(), &index) || !noMore(L, 3)) {
        return err.message(KILN_FERROR("fastRemoveObjectAtIndex"));
    }
    self->fastRemoveObjectAtIndex(index);
    return 0;
})

KILN_ARRAY_METHOD(arrayExchangeObject, "exchangeObject", {
    Ref* a = refArg(L, 2);
    Ref* b = refArg(L, 3);
    if (!a || !b || !noMore(L, 4)) {
        // Both arguments must be Refs. Whether they are actually in the array is left to the
        // array's own exchangeObject.
        return err.message(KILN_FERROR("exchangeObject"));
    }
    self->exchangeObject(a, b);
    return 0;
})

KILN_ARRAY_METHOD(arrayExchangeObjectAtIndex, "exchangeObjectAtIndex", {
    ssize_t a = 0;
    ssize_t b = 0;
    if (!indexArg(L, 2, self->count(), &a) || !indexArg(L, 3, self->count(), &b) || !noMore(L, 4)) {
        // Each index is checked against the count on its own, and equal indexes pass.
        return err.message(KILN_FERROR("exchangeObjectAtIndex"));
    }
    self->exchangeObjectAtIndex(a, b);
    return 0;
})

KILN_ARRAY_METHOD(arrayReverseObjects, "reverseObjects", {
    if (!noMore(L, 2)) {
        return err.message(KILN_FERROR("reverseObjects"));
    }
    self->reverseObjects();
    return 0;
})

KILN_ARRAY_METHOD(arrayReduceMemoryFootprint, "reduceMemoryFootprint", {
    if (!noMore(L, 2)) {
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
        // The flag is still parsed, so a non-boolean fourth argument fails here even though its
        // value is not used below.
        return err.message(KILN_FERROR("replaceObjectAtIndex"));
    }
    // The element that was there is released whatever the flag says.
    self->replaceObjectAtIndex(index, object, true);
    return 0;
})

} // namespace

// Registration list for CCArray, handed to registerTable, which stops at the null entry. It is
// static, so the returned pointer stays valid after the call.
const luaL_Reg* arrayFunctions() {
    static const luaL_Reg kArrayFunctions[] = {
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
    return kArrayFunctions;
}

} // namespace kiln::deprecated
