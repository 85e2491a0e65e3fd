// The older script interface kept for scripts written against it: the value
// classes CCPoint, CCRect and CCSize (plain tables), CCString and the kmGL
// matrix functions here; CCArray, the old labels and the replacement of
// tolua.cast beside. Arguments are checked the tolua++ way; errors name the
// function ("#ferror in function 'count'.", "invalid 'self' in function
// 'count'") and are raised through the binding frame.
#include <cstring>
#include <string>

#include "director/Director.h"
#include "core/Ref.h"
#include "platform/LegacyString.h"
#include "core/math/KilnMath.h"
#include "scripting/lua-bindings/manual/deprecated/LuaDeprecatedShared.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"

namespace kiln::deprecated {
namespace {

using bind::BindError;

// Type name that every CCString entry checks its self or class table against, and under which new
// strings are pushed.
constexpr const char* kString = "CCString";

// --- CCPoint, CCRect, CCSize: plain tables ---

struct ValueClass {
    // The tolua type whose class table must be argument 1 of new, new_local or a call on the
    // class.
    const char* type;
    // Field names in constructor argument order. makeValue reads count entries from it, so it must
    // hold at least count names.
    const char* const* fields;
    // How many numbers a full constructor call takes, and how many fields every result table gets.
    int count;
};

// The order here is the argument order: CCRect.new(t, 1, 2, 3, 4) gives x=1, y=2, width=3,
// height=4.
const char* const kPointFields[] = {"x", "y"};
const char* const kRectFields[] = {"x", "y", "width", "height"};
const char* const kSizeFields[] = {"width", "height"};

// Shared body of the three constructors. Argument 1 is the class table, followed by either nothing
// (every field 0) or exactly count numbers. Any other count, or a non-number among them, raises
// the 'new' error. For CCSize, new(t, 3) fails because one argument is neither 0 nor 2.
int makeValue(lua_State* L, const ValueClass& cls) {
    return framed(L, [&](BindError& err) -> int {
        tolua_Error e;
        if (!tolua_isusertable(L, 1, cls.type, 0, &e)) {
            return err.message(KILN_FERROR("new"));
        }
        // Counts only the arguments after the class table.
        const int given = lua_gettop(L) - 1;
        if (given != 0 && given != cls.count) {
            return err.message(KILN_FERROR("new"));
        }
        for (int i = 0; i < given; ++i) {
            if (!isNumber(L, 2 + i)) {
                return err.message(KILN_FERROR("new"));
            }
        }
        // The result is a fresh plain table, not userdata, preallocated for count named fields and
        // no array part.
        lua_createtable(L, 0, cls.count);
        for (int i = 0; i < cls.count; ++i) {
            // Through a float, as the values are.
            float value = given ? static_cast<float>(lua_tonumber(L, 2 + i)) : 0.0f;
            lua_pushnumber(L, value);
            lua_setfield(L, -2, cls.fields[i]);
        }
        return 1;
    });
}

// Each count passed here equals the length of its field array, which makeValue relies on when it
// indexes fields.
int newPoint(lua_State* L) { return makeValue(L, {"CCPoint", kPointFields, 2}); }
int newRect(lua_State* L) { return makeValue(L, {"CCRect", kRectFields, 4}); }
int newSize(lua_State* L) { return makeValue(L, {"CCSize", kSizeFields, 2}); }

// Collector given to the CCPoint class only: it deletes the Vec2 held by argument 1 and returns
// nothing to Lua.
int collectPoint(lua_State* L) {
    delete static_cast<Vec2*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// --- CCString ---

#define KILN_STRING_METHOD(fn, name, body)                                        \
    int fn(lua_State* L) {                                                        \
        return framed(L, [&](BindError& err) -> int {                             \
            if (!isType(L, 1, kString)) {                                         \
                return err.message(KILN_FERROR(name));                            \
            }                                                                     \
            auto* self = luaconv::toNative<LegacyString>(tolua_tousertype(L, 1, nullptr)); \
            if (!self) {                                                          \
                return err.badSelf(name);                                         \
            }                                                                     \
            body                                                                  \
        });                                                                       \
    }

// A CCString method that takes nothing beyond self. The KILN_STRING_METHOD checks run first: a
// wrong first type gives the function's error, and a null native object gives the invalid-self
// error. noMore(L, 2) then refuses any extra argument, and push leaves the single result that is
// returned.
#define KILN_STRING_GETTER(fn, name, push)                                        \
    KILN_STRING_METHOD(fn, name, {                                                \
        if (!noMore(L, 2)) {                                                      \
            return err.message(KILN_FERROR(name));                                \
        }                                                                         \
        push;                                                                     \
        return 1;                                                                 \
    })

// Every numeric result reaches Lua as lua_Number, so intValue, uintValue and length all come back
// as plain Lua numbers.
KILN_STRING_GETTER(stringIntValue, "intValue", lua_pushnumber(L, self->intValue()))
KILN_STRING_GETTER(stringUintValue, "uintValue", lua_pushnumber(L, self->uintValue()))
KILN_STRING_GETTER(stringFloatValue, "floatValue", lua_pushnumber(L, self->floatValue()))
KILN_STRING_GETTER(stringDoubleValue, "doubleValue", lua_pushnumber(L, self->doubleValue()))
KILN_STRING_GETTER(stringBoolValue, "boolValue", lua_pushboolean(L, self->boolValue()))
KILN_STRING_GETTER(stringGetCString, "getCString", lua_pushstring(L, self->getCString()))
KILN_STRING_GETTER(stringLength, "length", lua_pushnumber(L, self->length()))

KILN_STRING_METHOD(stringCompare, "compare", {
    if (lua_type(L, 2) != LUA_TSTRING || !noMore(L, 3)) {
        // Reached for a non-string second argument or any third one. A Lua number is refused too,
        // because only LUA_TSTRING passes the type test.
        return err.message(KILN_FERROR("compare"));
    }
    lua_pushnumber(L, self->compare(lua_tostring(L, 2)));
    return 1;
})

// No script type is "const CCObject": only nil passes, and it equals nothing.
KILN_STRING_METHOD(stringIsEqual, "isEqual", {
    if (!lua_isnil(L, 2) || !noMore(L, 3)) {
        // Even a CCString argument lands here. Only nil passes, and then the answer is false.
        return err.message(KILN_FERROR("isEqual"));
    }
    lua_pushboolean(L, 0);
    return 1;
})

#define KILN_STRING_CREATOR(fn, name, body)                                       \
    int fn(lua_State* L) {                                                        \
        return framed(L, [&](BindError& err) -> int {                             \
            tolua_Error e;                                                        \
            if (!tolua_isusertable(L, 1, kString, 0, &e)) {                       \
                return err.message(KILN_FERROR(name));                            \
            }                                                                     \
            body                                                                  \
        });                                                                       \
    }

void pushString(lua_State* L, LegacyString* string) {
    // Common push for the three creators. Each result of a LegacyString factory is handed to Lua
    // under the CCString type.
    object_to_luaval<LegacyString>(L, kString, string);
}

// Creators are called on the class table, as in CCString:create('abc'), so argument 1 must be the
// CCString usertable, not an instance. The bytes are copied with the length Lua reports, so
// embedded zero bytes are kept.
KILN_STRING_CREATOR(stringCreate, "create", {
    if (lua_type(L, 2) != LUA_TSTRING || !noMore(L, 3)) {
        return err.message(KILN_FERROR("create"));
    }
    size_t n = 0;
    const char* text = lua_tolstring(L, 2, &n);
    pushString(L, LegacyString::create(std::string(text, n)));
    return 1;
})

KILN_STRING_CREATOR(stringCreateWithData, "createWithData", {
    if (lua_type(L, 2) != LUA_TSTRING || !isNumber(L, 3) || !noMore(L, 4)) {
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
        // The length is first clamped to the script's string: NaN, zero or negative wanted gives
        // 0, and 10 on 'abc' gives 3. It is then cut at the first zero byte within that range, so
        // ('ab\0cd', 5) builds from 2 bytes.
        length = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
    }
    pushString(L, LegacyString::createWithData(reinterpret_cast<const unsigned char*>(bytes),
                                           static_cast<unsigned long>(length)));
    return 1;
})

KILN_STRING_CREATOR(stringCreateWithContentsOfFile, "createWithContentsOfFile", {
    if (lua_type(L, 2) != LUA_TSTRING || !noMore(L, 3)) {
        return err.message(KILN_FERROR("createWithContentsOfFile"));
    }
    pushString(L, LegacyString::createWithContentsOfFile(lua_tostring(L, 2)));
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
    // Takes no arguments. It pushes onto the director's model-view stack, the same stack
    // kmGLPopMatrix pops.
    return framed(L, [&](BindError& err) -> int {
        if (!noMore(L, 1)) {
            return err.message(KILN_FERROR("kmGLPushMatrix"));
        }
        Director::getInstance()->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        return 0;
    });
}

int glPopMatrix(lua_State* L) {
    return framed(L, [&](BindError& err) -> int {
        if (!noMore(L, 1)) {
            return err.message(KILN_FERROR("kmGLPopMatrix"));
        }
        Director::getInstance()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        return 0;
    });
}

// Three numbers, each narrowed to float, build a translation. It is multiplied into the current
// model-view matrix rather than replacing it, so two calls with (1, 0, 0) move by 2.
int glTranslatef(lua_State* L) {
    return framed(L, [&](BindError& err) -> int {
        if (!isNumber(L, 1) || !isNumber(L, 2) || !isNumber(L, 3) || !noMore(L, 4)) {
            return err.message(KILN_FERROR("kmGLTranslatef"));
        }
        Mat4 translation;
        Mat4::createTranslation(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                                static_cast<float>(lua_tonumber(L, 3)), &translation);
        Director::getInstance()->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
        return 0;
    });
}

// Elements 1 to the table's length in storage order over the identity; a
// matrix has 16, so a longer table is refused like a non-number element.
int glLoadMatrix(lua_State* L) {
    return framed(L, [&](BindError& err) -> int {
        if (!lua_istable(L, 1) || !noMore(L, 2)) {
            return err.message(KILN_FERROR("kmGLLoadMatrix"));
        }
        // The length is Lua's raw table length. Elements are read as 1 to n only, so nothing
        // beyond that is looked at.
        const size_t n = lua_objlen(L, 1);
        if (n > 16) {
            return err.message(KILN_FERROR("kmGLLoadMatrix"));
        }
        // Unfilled elements stay as in the identity. For {2, 0, 0}, m[0] becomes 2, m[1] and m[2]
        // become 0, and the other 13 keep their identity values.
        Mat4 matrix = Mat4::IDENTITY;
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, 1, static_cast<int>(i));
            bool number = lua_type(L, -1) == LUA_TNUMBER;
            // The element is written before its type is acted on. On a non-number the call raises
            // on the next lines and the matrix is never loaded, so the write has no effect.
            matrix.m[i - 1] = number ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
            lua_pop(L, 1);
            if (!number) {
                return err.message(KILN_FERROR("kmGLLoadMatrix"));
            }
        }
        // Only a fully checked table reaches the director's loadMatrix on the model-view stack.
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, matrix);
        return 0;
    });
}

// Declares the type as a class with no base and the given collector (null for CCRect and CCSize).
// make is bound under new, new_local and .call, the entry that tolua uses when the class table
// itself is called. All three names therefore reach the same constructor.
void registerValueClass(lua_State* L, const char* name, lua_CFunction make, lua_CFunction collector) {
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, "", collector);
    tolua_beginmodule(L, name);
    // Each is registered twice in the older interface; the second wins.
    for (int round = 0; round < 2; ++round) {
        tolua_function(L, "new", make);
        tolua_function(L, "new_local", make);
        tolua_function(L, ".call", make);
    }
    tolua_endmodule(L);
}

// Declares a class under base, then binds each entry of a luaL_Reg list, stopping at the first
// entry whose name is null.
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

// Registers the whole deprecated interface into the global module and returns 0. A null state
// registers nothing.
int register_all_kiln_deprecated(lua_State* L) {
    if (!L) {
        return 0;
    }
    using namespace kiln::deprecated;
    // The top is saved here and restored at the end, so the caller's stack is left exactly as
    // found whatever the tolua calls leave behind.
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    registerValueClass(L, "CCPoint", newPoint, collectPoint);
    registerValueClass(L, "CCRect", newRect, nullptr);
    registerValueClass(L, "CCSize", newSize, nullptr);
    // CCArray is declared under CCObject and CCString under cc.Ref; the array's entries come from
    // arrayFunctions.
    registerTable(L, "CCArray", "CCObject", arrayFunctions());
    registerTable(L, "CCString", "cc.Ref", kStringFunctions);
    registerLegacyLabels(L);
    // The matrix functions are bound as globals of the root module, not as members of a class.
    tolua_function(L, "kmGLPushMatrix", glPushMatrix);
    tolua_function(L, "kmGLTranslatef", glTranslatef);
    tolua_function(L, "kmGLPopMatrix", glPopMatrix);
    tolua_function(L, "kmGLLoadMatrix", glLoadMatrix);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 0;
}

