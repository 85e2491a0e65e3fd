// The old label classes of the older script interface, cc.LabelBMFont and
// cc.LabelTTF, over the engine's LabelBMFont and LabelTTF. They check only the
// argument count: a count outside a function's range raises the count error,
// an argument that does not convert makes the call do nothing (the creates
// raise the count error then too). Errors go through the binding frame.
// Each class is a table of rows: an entry's Lua name, the member it calls and
// the kinds of its arguments, from which its counts follow.
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/Types.h"
#include "scene/Sprite.h"
#include "scripting/lua-bindings/manual/deprecated/LuaDeprecatedShared.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "text/LabelBMFont.h"
#include "text/LabelTTF.h"

namespace kiln::deprecated {
namespace {

using bind::BindError;

// The frame of an instance method: the object at position 1 (a dead or
// foreign one raises "invalid 'self'"), then the count within [least, most]
// or the count error naming `expected`; body(self, argc, err) does the rest.
template <class T, class Body>
int method(lua_State* L, const char* luaType, const char* function, const char* label, int least, int most,
           int expected, Body body) {
    return bind::run(L, function, [&](BindError& err) -> int {
        T* self = bind::self<T>(L, luaType);
        if (!self) {
            return err.badSelf(function);
        }
        const int argc = lua_gettop(L) - 1;
        if (argc < least || argc > most) {
            return err.count(label, argc, expected, bind::kCountInstance);
        }
        return body(self, argc, err);
    });
}

// setBlendFunc takes one value without converting it as a typed argument: a
// table with numeric "src" and "dst" (what getBlendFunc gives) is applied,
// anything else applies the premultiplied-alpha blend the labels start with.
BlendFunc blendFrom(lua_State* L, int index) {
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    if (lua_istable(L, index)) {
        lua_getfield(L, index, "src");
        lua_getfield(L, index, "dst");
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TNUMBER) {
            blend.src = static_cast<unsigned int>(lua_tonumber(L, -2));
            blend.dst = static_cast<unsigned int>(lua_tonumber(L, -1));
        }
        lua_pop(L, 2);
    }
    return blend;
}

template <class T>
int pushLabel(lua_State* L, BindError& err, const char* luaType, T* label) {
    return bind::resultBy<true>(L, err, [&](lua_State* s) { object_to_luaval<T>(s, luaType, label); });
}

// --- Argument kinds: how an entry reads each of its arguments ---

// Numbers, flags, texts and alignments, read directly. An entry names them by
// their type (`float`); the other kinds below wrap one.
template <class V>
struct Arg {
    using Value = V;
    static constexpr bool kOptional = false;
    static Value fallback() { return Value(); }
    static bool read(lua_State* L, BindError&, int at, Value* out) { return bind::arg(L, at, out); }
};

// Table kinds (points, sizes, colours, font definitions) read fields, which
// may run metamethods: read in a protected call, as texts may be alive.
template <class V>
struct Table : Arg<V> {
    static bool read(lua_State* L, BindError& err, int at, V* out) {
        return bind::argGuarded(L, err, at, [out](lua_State* s, int i) { return bind::arg(s, i, out); });
    }
};

// A blend function through blendFrom: any value reads.
struct Blend : Arg<BlendFunc> {
    static bool read(lua_State* L, BindError&, int at, BlendFunc* out) {
        *out = blendFrom(L, at);
        return true;
    }
};

template <class K, class = void>
struct KindOf {
    using type = Arg<K>;
};
template <class K>
struct KindOf<K, std::void_t<typename K::Value>> {
    using type = K;
};
template <class K>
using Kind = typename KindOf<K>::type;

// A trailing argument that may be left out: it is then `fallback` (given) or
// the value type's zero.
template <class K, auto... kFallback>
struct Opt : Kind<K> {
    static constexpr bool kOptional = true;
    static typename Kind<K>::Value fallback() { return typename Kind<K>::Value(kFallback...); }
};

// "update" (redraw the texture at once) is an optional flag, true when left out.
using Update = Opt<bool, true>;

// The arguments of an entry, at positions 2 on. The counts it takes follow
// from the kinds: every one up to the optional ones is needed.
template <class... Ks>
struct Args {
    static constexpr int kMost = sizeof...(Ks);
    static constexpr int kLeast = (0 + ... + (Kind<Ks>::kOptional ? 0 : 1));
    using Values = std::tuple<typename Kind<Ks>::Value...>;

    static Values fallbacks() { return Values(Kind<Ks>::fallback()...); }

    // Reads the arguments passed (the rest keep their fallbacks) up to the
    // first that does not convert: false then.
    static bool read(lua_State* L, BindError& err, int argc, Values& values) {
        return readEach(L, err, argc, values, std::index_sequence_for<Ks...>{});
    }

    template <size_t... I>
    static bool readEach([[maybe_unused]] lua_State* L, [[maybe_unused]] BindError& err, [[maybe_unused]] int argc,
                         [[maybe_unused]] Values& values, std::index_sequence<I...>) {
        return ((static_cast<int>(I) >= argc ||
                 Kind<Ks>::read(L, err, static_cast<int>(I) + 2, &std::get<I>(values))) &&
                ...);
    }
};

// The parameter types of a factory taking the values (for picking the
// create overload).
template <class V>
using ParamOf = std::conditional_t<std::is_class_v<V>, const V&, V>;

template <class R>
int pushResult(lua_State* L, BindError& err, R&& value) {
    if constexpr (std::is_same_v<std::decay_t<R>, Sprite*>) {
        object_to_luaval<Sprite>(L, "cc.Sprite", value);
        return 1;
    } else {
        return bind::result<false>(L, err, std::forward<R>(value));
    }
}

// --- Entry frames: each takes the class's Lua type and the names its errors give ---

// An instance method calling `member` with its arguments of kinds `Ks`: an
// argument that does not convert makes the call do nothing; a result is pushed.
template <class T, auto member, class... Ks>
int memberEntry(lua_State* L, const char* luaType, const char* function, const char* label) {
    using A = Args<Ks...>;
    return method<T>(L, luaType, function, label, A::kLeast, A::kMost, A::kLeast,
                     [&](T* self, int argc, BindError& err) -> int {
                         typename A::Values values = A::fallbacks();
                         const bool ok = A::read(L, err, argc, values);
                         if (err.kind == BindError::Rethrow) {
                             return -1;
                         }
                         if (!ok) {
                             return 0;
                         }
                         auto invoke = [self](auto&... v) -> decltype(auto) { return (self->*member)(v...); };
                         if constexpr (std::is_void_v<decltype(std::apply(invoke, values))>) {
                             std::apply(invoke, values);
                             return 0;
                         } else {
                             return pushResult(L, err, std::apply(invoke, values));
                         }
                     });
}

// "new": an empty label, no arguments taken.
template <class T>
int newEntry(lua_State* L, const char* luaType, const char* function, const char* label) {
    return bind::run(L, function, [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count(label, argc, 0, bind::kCountInstance);
        }
        return pushLabel(L, err, luaType, T::create());
    });
}

// "create": an empty label without arguments, else the create overload taking
// arguments of kinds `Ks`; a count outside them, or an argument that does not
// convert, raises the count error.
template <class T, class... Ks>
int createEntry(lua_State* L, const char* luaType, const char* function, const char* label) {
    using A = Args<Ks...>;
    return bind::run(L, function, [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc == 0) {
            return pushLabel(L, err, luaType, T::create());
        }
        typename A::Values values = A::fallbacks();
        const bool ok = argc >= A::kLeast && argc <= A::kMost && A::read(L, err, argc, values);
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        if (!ok) {
            return err.count(label, argc, A::kLeast, bind::kCountOverloaded);
        }
        using Factory = T* (*)(ParamOf<typename Kind<Ks>::Value>...);
        return pushLabel(L, err, luaType, std::apply(static_cast<Factory>(&T::create), values));
    });
}

int createWithDefinitionEntry(lua_State* L, const char* luaType, const char* function, const char* label) {
    return bind::run(L, function, [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 2) {
            return err.count(label, argc, 2, bind::kCountStatic);
        }
        using A = Args<std::string, Table<FontDefinition>>;
        A::Values values = A::fallbacks();
        const bool ok = A::read(L, err, argc, values);
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        if (!ok) {
            return 0;
        }
        return pushLabel(L, err, luaType, LabelTTF::createWithFontDefinition(std::get<0>(values), std::get<1>(values)));
    });
}

// One row of a class's table: the Lua name and the frame that serves it.
#define KILN_OLD_LABEL(Class, name, ...)                                                          \
    {                                                                                             \
        name, [](lua_State* L) {                                                                  \
            return __VA_ARGS__(L, "cc." #Class, "lua_kiln_" #Class "_" name, "cc." #Class ":" name); \
        }                                                                                         \
    }
#define KILN_BMFONT(name, ...) KILN_OLD_LABEL(LabelBMFont, name, memberEntry<LabelBMFont, &LabelBMFont::__VA_ARGS__>)
#define KILN_TTF(name, ...) KILN_OLD_LABEL(LabelTTF, name, memberEntry<LabelTTF, &LabelTTF::__VA_ARGS__>)

const luaL_Reg kBMFontFunctions[] = {
    KILN_OLD_LABEL(LabelBMFont, "new", newEntry<LabelBMFont>),
    KILN_BMFONT("setLineBreakWithoutSpace", setLineBreakWithoutSpace, bool),
    KILN_BMFONT("getBlendFunc", getBlendFunc),
    KILN_BMFONT("isOpacityModifyRGB", isOpacityModifyRGB),
    KILN_BMFONT("getLetter", getLetter, int),
    KILN_BMFONT("getString", getString),
    KILN_BMFONT("setBlendFunc", setBlendFunc, Blend),
    KILN_BMFONT("setString", setString, std::string),
    KILN_BMFONT("initWithString", initWithString, std::string, std::string, Opt<float>, Opt<TextHAlignment>,
                Opt<Table<Vec2>>),
    KILN_BMFONT("setOpacityModifyRGB", setOpacityModifyRGB, bool),
    KILN_BMFONT("getFntFile", getFntFile),
    KILN_BMFONT("setFntFile", setFntFile, std::string, Opt<Table<Vec2>>),
    KILN_BMFONT("setAlignment", setAlignment, TextHAlignment),
    KILN_BMFONT("setWidth", setWidth, float),
    KILN_OLD_LABEL(LabelBMFont, "create",
                   createEntry<LabelBMFont, std::string, std::string, Opt<float>, Opt<TextHAlignment>,
                               Opt<Table<Vec2>>>),
    {nullptr, nullptr},
};

const luaL_Reg kTTFFunctions[] = {
    KILN_OLD_LABEL(LabelTTF, "new", newEntry<LabelTTF>),
    KILN_TTF("enableShadow", enableShadow, Table<Size>, float, float, Update),
    KILN_TTF("setDimensions", setDimensions, Table<Size>),
    KILN_TTF("getFontSize", getFontSize),
    KILN_TTF("getString", getString),
    KILN_TTF("setFlippedY", setFlippedY, bool),
    KILN_TTF("setFlippedX", setFlippedX, bool),
    KILN_TTF("setTextDefinition", setTextDefinition, Table<FontDefinition>),
    KILN_TTF("setFontName", setFontName, std::string),
    KILN_TTF("getHorizontalAlignment", getHorizontalAlignment),
    KILN_TTF("initWithStringAndTextDefinition", initWithStringAndTextDefinition, std::string, Table<FontDefinition>),
    KILN_TTF("setString", setString, std::string),
    KILN_TTF("initWithString", initWithString, std::string, std::string, float, Opt<Table<Size>>,
             Opt<TextHAlignment>, Opt<TextVAlignment>),
    KILN_TTF("setFontFillColor", setFontFillColor, Table<Color3B>, Update),
    KILN_TTF("getBlendFunc", getBlendFunc),
    KILN_TTF("enableStroke", enableStroke, Table<Color3B>, float, Update),
    KILN_TTF("getDimensions", getDimensions),
    KILN_TTF("setVerticalAlignment", setVerticalAlignment, TextVAlignment),
    KILN_TTF("setFontSize", setFontSize, float),
    KILN_TTF("getVerticalAlignment", getVerticalAlignment),
    KILN_TTF("getTextDefinition", getTextDefinition),
    KILN_TTF("setBlendFunc", setBlendFunc, Blend),
    KILN_TTF("getFontName", getFontName),
    KILN_TTF("setHorizontalAlignment", setHorizontalAlignment, TextHAlignment),
    KILN_TTF("disableShadow", disableShadow, Update),
    KILN_TTF("disableStroke", disableStroke, Update),
    KILN_OLD_LABEL(LabelTTF, "create",
                   createEntry<LabelTTF, std::string, std::string, float, Opt<Table<Size>>,
                          Opt<TextHAlignment, TextHAlignment::CENTER>, Opt<TextVAlignment>>),
    KILN_OLD_LABEL(LabelTTF, "createWithFontDefinition", createWithDefinitionEntry),
    {nullptr, nullptr},
};

#undef KILN_TTF
#undef KILN_BMFONT
#undef KILN_OLD_LABEL

} // namespace

void registerLegacyLabels(lua_State* L) {
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    bind::registerClass(L, "LabelBMFont", "cc.LabelBMFont", "cc.Node", kBMFontFunctions, typeid(LabelBMFont).name());
    bind::registerClass(L, "LabelTTF", "cc.LabelTTF", "cc.Node", kTTFFunctions, typeid(LabelTTF).name());
    tolua_endmodule(L);
}

} // namespace kiln::deprecated
