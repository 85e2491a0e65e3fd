// The old label classes of the older script interface, cc.LabelBMFont and
// cc.LabelTTF, over the engine's LabelBMFont and LabelTTF. They check only the
// argument count: a count outside a function's range raises the count error,
// an argument that does not convert makes the call do nothing (the creates
// raise the count error then too). Errors go through the binding frame.
#include <string>
#include <typeinfo>

#include "core/Types.h"
#include "scene/Sprite.h"
#include "scripting/lua-bindings/manual/deprecated/LuaDeprecatedShared.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "text/LabelBMFont.h"
#include "text/LabelTTF.h"

namespace kiln::deprecated {
namespace {

using bind::BindError;

constexpr const char* kBMFont = "cc.LabelBMFont";
constexpr const char* kTTF = "cc.LabelTTF";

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

// Table kinds (points, sizes, colours, font definitions) read fields, which
// may run metamethods: read in a protected call, as texts may be alive.
template <class V>
bool tableArg(lua_State* L, BindError& err, int index, V* out) {
    return bind::argGuarded(L, err, index, [out](lua_State* s, int at) { return bind::arg(s, at, out); });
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

// --- cc.LabelBMFont ---

#define KILN_BMFONT_METHOD(name, least, most, expected)                                                       \
    method<LabelBMFont>(L, kBMFont, "lua_kiln_LabelBMFont_" name, "cc.LabelBMFont:" name, least, most, expected, \
                        [&](LabelBMFont * self, int argc, BindError & err) -> int

const luaL_Reg kBMFontFunctions[] = {
    {"new",
     [](lua_State* L) {
         return bind::run(L, "lua_kiln_LabelBMFont_new", [&](BindError& err) -> int {
             const int argc = lua_gettop(L) - 1;
             if (argc != 0) {
                 return err.count("cc.LabelBMFont:new", argc, 0, bind::kCountInstance);
             }
             return pushLabel(L, err, kBMFont, LabelBMFont::create());
         });
     }},
    {"setLineBreakWithoutSpace",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("setLineBreakWithoutSpace", 1, 1, 1) {
             bool on = false;
             if (bind::arg(L, 2, &on)) {
                 self->setLineBreakWithoutSpace(on);
             }
             return 0;
         });
     }},
    {"getBlendFunc",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("getBlendFunc", 0, 0, 0) {
             bind::push(L, self->getBlendFunc());
             return 1;
         });
     }},
    {"isOpacityModifyRGB",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("isOpacityModifyRGB", 0, 0, 0) {
             bind::push(L, self->isOpacityModifyRGB());
             return 1;
         });
     }},
    {"getLetter",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("getLetter", 1, 1, 1) {
             int index = 0;
             if (!bind::arg(L, 2, &index)) {
                 return 0;
             }
             object_to_luaval<Sprite>(L, "cc.Sprite", self->getLetter(index));
             return 1;
         });
     }},
    {"getString",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("getString", 0, 0, 0) {
             bind::push(L, self->getString());
             return 1;
         });
     }},
    {"setBlendFunc",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("setBlendFunc", 1, 1, 1) {
             self->setBlendFunc(blendFrom(L, 2));
             return 0;
         });
     }},
    {"setString",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("setString", 1, 1, 1) {
             std::string text;
             if (bind::arg(L, 2, &text)) {
                 self->setString(text);
             }
             return 0;
         });
     }},
    {"initWithString",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("initWithString", 2, 5, 2) {
             std::string text;
             std::string file;
             float width = 0;
             TextHAlignment alignment = TextHAlignment::LEFT;
             Vec2 offset = Vec2::ZERO;
             bool ok = bind::arg(L, 2, &text) && bind::arg(L, 3, &file);
             ok = ok && (argc < 3 || bind::arg(L, 4, &width));
             ok = ok && (argc < 4 || bind::arg(L, 5, &alignment));
             ok = ok && (argc < 5 || tableArg(L, err, 6, &offset));
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (!ok) {
                 return 0;
             }
             bind::push(L, self->initWithString(text, file, width, alignment, offset));
             return 1;
         });
     }},
    {"setOpacityModifyRGB",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("setOpacityModifyRGB", 1, 1, 1) {
             bool on = false;
             if (bind::arg(L, 2, &on)) {
                 self->setOpacityModifyRGB(on);
             }
             return 0;
         });
     }},
    {"getFntFile",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("getFntFile", 0, 0, 0) {
             bind::push(L, self->getFntFile());
             return 1;
         });
     }},
    {"setFntFile",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("setFntFile", 1, 2, 1) {
             std::string file;
             Vec2 offset = Vec2::ZERO;
             bool ok = bind::arg(L, 2, &file) && (argc < 2 || tableArg(L, err, 3, &offset));
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (ok) {
                 self->setFntFile(file, offset);
             }
             return 0;
         });
     }},
    {"setAlignment",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("setAlignment", 1, 1, 1) {
             TextHAlignment alignment = TextHAlignment::LEFT;
             if (bind::arg(L, 2, &alignment)) {
                 self->setAlignment(alignment);
             }
             return 0;
         });
     }},
    {"setWidth",
     [](lua_State* L) {
         return KILN_BMFONT_METHOD("setWidth", 1, 1, 1) {
             float width = 0;
             if (bind::arg(L, 2, &width)) {
                 self->setWidth(width);
             }
             return 0;
         });
     }},
    {"create",
     [](lua_State* L) {
         return bind::run(L, "lua_kiln_LabelBMFont_create", [&](BindError& err) -> int {
             const int argc = lua_gettop(L) - 1;
             if (argc == 0) {
                 return pushLabel(L, err, kBMFont, LabelBMFont::create());
             }
             std::string text;
             std::string file;
             float width = 0;
             TextHAlignment alignment = TextHAlignment::LEFT;
             Vec2 offset = Vec2::ZERO;
             bool ok = argc >= 2 && argc <= 5 && bind::arg(L, 2, &text) && bind::arg(L, 3, &file);
             ok = ok && (argc < 3 || bind::arg(L, 4, &width));
             ok = ok && (argc < 4 || bind::arg(L, 5, &alignment));
             ok = ok && (argc < 5 || tableArg(L, err, 6, &offset));
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (!ok) {
                 return err.count("cc.LabelBMFont:create", argc, 2, bind::kCountOverloaded);
             }
             return pushLabel(L, err, kBMFont, LabelBMFont::create(text, file, width, alignment, offset));
         });
     }},
    {nullptr, nullptr},
};

#undef KILN_BMFONT_METHOD

// --- cc.LabelTTF ---

#define KILN_TTF_METHOD(name, least, most, expected)                                                    \
    method<LabelTTF>(L, kTTF, "lua_kiln_LabelTTF_" name, "cc.LabelTTF:" name, least, most, expected, \
                     [&](LabelTTF * self, int argc, BindError & err) -> int

// "update" (redraw the texture at once) is an optional boolean, true when left out.
bool updateArg(lua_State* L, int argc, int position, bool* update) {
    *update = true;
    return argc + 1 < position || bind::arg(L, position, update);
}

const luaL_Reg kTTFFunctions[] = {
    {"new",
     [](lua_State* L) {
         return bind::run(L, "lua_kiln_LabelTTF_new", [&](BindError& err) -> int {
             const int argc = lua_gettop(L) - 1;
             if (argc != 0) {
                 return err.count("cc.LabelTTF:new", argc, 0, bind::kCountInstance);
             }
             return pushLabel(L, err, kTTF, LabelTTF::create());
         });
     }},
    {"enableShadow",
     [](lua_State* L) {
         return KILN_TTF_METHOD("enableShadow", 3, 4, 3) {
             Size offset;
             float opacity = 0;
             float blur = 0;
             bool update = true;
             bool ok = tableArg(L, err, 2, &offset) && bind::arg(L, 3, &opacity) && bind::arg(L, 4, &blur) &&
                       updateArg(L, argc, 5, &update);
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (ok) {
                 self->enableShadow(offset, opacity, blur, update);
             }
             return 0;
         });
     }},
    {"setDimensions",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setDimensions", 1, 1, 1) {
             Size size;
             bool ok = tableArg(L, err, 2, &size);
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (ok) {
                 self->setDimensions(size);
             }
             return 0;
         });
     }},
    {"getFontSize",
     [](lua_State* L) {
         return KILN_TTF_METHOD("getFontSize", 0, 0, 0) {
             bind::push(L, self->getFontSize());
             return 1;
         });
     }},
    {"getString",
     [](lua_State* L) {
         return KILN_TTF_METHOD("getString", 0, 0, 0) {
             bind::push(L, self->getString());
             return 1;
         });
     }},
    {"setFlippedY",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setFlippedY", 1, 1, 1) {
             bool on = false;
             if (bind::arg(L, 2, &on)) {
                 self->setFlippedY(on);
             }
             return 0;
         });
     }},
    {"setFlippedX",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setFlippedX", 1, 1, 1) {
             bool on = false;
             if (bind::arg(L, 2, &on)) {
                 self->setFlippedX(on);
             }
             return 0;
         });
     }},
    {"setTextDefinition",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setTextDefinition", 1, 1, 1) {
             FontDefinition definition;
             bool ok = tableArg(L, err, 2, &definition);
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (ok) {
                 self->setTextDefinition(definition);
             }
             return 0;
         });
     }},
    {"setFontName",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setFontName", 1, 1, 1) {
             std::string name;
             if (bind::arg(L, 2, &name)) {
                 self->setFontName(name);
             }
             return 0;
         });
     }},
    {"getHorizontalAlignment",
     [](lua_State* L) {
         return KILN_TTF_METHOD("getHorizontalAlignment", 0, 0, 0) {
             bind::push(L, self->getHorizontalAlignment());
             return 1;
         });
     }},
    {"initWithStringAndTextDefinition",
     [](lua_State* L) {
         return KILN_TTF_METHOD("initWithStringAndTextDefinition", 2, 2, 2) {
             std::string text;
             FontDefinition definition;
             bool ok = bind::arg(L, 2, &text) && tableArg(L, err, 3, &definition);
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (!ok) {
                 return 0;
             }
             bind::push(L, self->initWithStringAndTextDefinition(text, definition));
             return 1;
         });
     }},
    {"setString",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setString", 1, 1, 1) {
             std::string text;
             if (bind::arg(L, 2, &text)) {
                 self->setString(text);
             }
             return 0;
         });
     }},
    {"initWithString",
     [](lua_State* L) {
         return KILN_TTF_METHOD("initWithString", 3, 6, 3) {
             std::string text;
             std::string font;
             float size = 0;
             Size dimensions = Size::ZERO;
             TextHAlignment horizontal = TextHAlignment::LEFT;
             TextVAlignment vertical = TextVAlignment::TOP;
             bool ok = bind::arg(L, 2, &text) && bind::arg(L, 3, &font) && bind::arg(L, 4, &size);
             ok = ok && (argc < 4 || tableArg(L, err, 5, &dimensions));
             ok = ok && (argc < 5 || bind::arg(L, 6, &horizontal));
             ok = ok && (argc < 6 || bind::arg(L, 7, &vertical));
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (!ok) {
                 return 0;
             }
             bind::push(L, self->initWithString(text, font, size, dimensions, horizontal, vertical));
             return 1;
         });
     }},
    {"setFontFillColor",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setFontFillColor", 1, 2, 1) {
             Color3B colour;
             bool update = true;
             bool ok = tableArg(L, err, 2, &colour) && updateArg(L, argc, 3, &update);
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (ok) {
                 self->setFontFillColor(colour, update);
             }
             return 0;
         });
     }},
    {"getBlendFunc",
     [](lua_State* L) {
         return KILN_TTF_METHOD("getBlendFunc", 0, 0, 0) {
             bind::push(L, self->getBlendFunc());
             return 1;
         });
     }},
    {"enableStroke",
     [](lua_State* L) {
         return KILN_TTF_METHOD("enableStroke", 2, 3, 2) {
             Color3B colour;
             float size = 0;
             bool update = true;
             bool ok = tableArg(L, err, 2, &colour) && bind::arg(L, 3, &size) && updateArg(L, argc, 4, &update);
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (ok) {
                 self->enableStroke(colour, size, update);
             }
             return 0;
         });
     }},
    {"getDimensions",
     [](lua_State* L) {
         return KILN_TTF_METHOD("getDimensions", 0, 0, 0) {
             bind::push(L, self->getDimensions());
             return 1;
         });
     }},
    {"setVerticalAlignment",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setVerticalAlignment", 1, 1, 1) {
             TextVAlignment alignment = TextVAlignment::TOP;
             if (bind::arg(L, 2, &alignment)) {
                 self->setVerticalAlignment(alignment);
             }
             return 0;
         });
     }},
    {"setFontSize",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setFontSize", 1, 1, 1) {
             float size = 0;
             if (bind::arg(L, 2, &size)) {
                 self->setFontSize(size);
             }
             return 0;
         });
     }},
    {"getVerticalAlignment",
     [](lua_State* L) {
         return KILN_TTF_METHOD("getVerticalAlignment", 0, 0, 0) {
             bind::push(L, self->getVerticalAlignment());
             return 1;
         });
     }},
    {"getTextDefinition",
     [](lua_State* L) {
         return KILN_TTF_METHOD("getTextDefinition", 0, 0, 0) {
             return bind::result<false>(L, err, self->getTextDefinition());
         });
     }},
    {"setBlendFunc",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setBlendFunc", 1, 1, 1) {
             self->setBlendFunc(blendFrom(L, 2));
             return 0;
         });
     }},
    {"getFontName",
     [](lua_State* L) {
         return KILN_TTF_METHOD("getFontName", 0, 0, 0) {
             bind::push(L, self->getFontName());
             return 1;
         });
     }},
    {"setHorizontalAlignment",
     [](lua_State* L) {
         return KILN_TTF_METHOD("setHorizontalAlignment", 1, 1, 1) {
             TextHAlignment alignment = TextHAlignment::LEFT;
             if (bind::arg(L, 2, &alignment)) {
                 self->setHorizontalAlignment(alignment);
             }
             return 0;
         });
     }},
    {"disableShadow",
     [](lua_State* L) {
         return KILN_TTF_METHOD("disableShadow", 0, 1, 0) {
             bool update = true;
             if (updateArg(L, argc, 2, &update)) {
                 self->disableShadow(update);
             }
             return 0;
         });
     }},
    {"disableStroke",
     [](lua_State* L) {
         return KILN_TTF_METHOD("disableStroke", 0, 1, 0) {
             bool update = true;
             if (updateArg(L, argc, 2, &update)) {
                 self->disableStroke(update);
             }
             return 0;
         });
     }},
    {"create",
     [](lua_State* L) {
         return bind::run(L, "lua_kiln_LabelTTF_create", [&](BindError& err) -> int {
             const int argc = lua_gettop(L) - 1;
             if (argc == 0) {
                 return pushLabel(L, err, kTTF, LabelTTF::create());
             }
             std::string text;
             std::string font;
             float size = 0;
             Size dimensions = Size::ZERO;
             TextHAlignment horizontal = TextHAlignment::CENTER;
             TextVAlignment vertical = TextVAlignment::TOP;
             bool ok = argc >= 3 && argc <= 6 && bind::arg(L, 2, &text) && bind::arg(L, 3, &font) &&
                       bind::arg(L, 4, &size);
             ok = ok && (argc < 4 || tableArg(L, err, 5, &dimensions));
             ok = ok && (argc < 5 || bind::arg(L, 6, &horizontal));
             ok = ok && (argc < 6 || bind::arg(L, 7, &vertical));
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (!ok) {
                 return err.count("cc.LabelTTF:create", argc, 3, bind::kCountOverloaded);
             }
             return pushLabel(L, err, kTTF, LabelTTF::create(text, font, size, dimensions, horizontal, vertical));
         });
     }},
    {"createWithFontDefinition",
     [](lua_State* L) {
         return bind::run(L, "lua_kiln_LabelTTF_createWithFontDefinition", [&](BindError& err) -> int {
             const int argc = lua_gettop(L) - 1;
             if (argc != 2) {
                 return err.count("cc.LabelTTF:createWithFontDefinition", argc, 2, bind::kCountStatic);
             }
             std::string text;
             FontDefinition definition;
             bool ok = bind::arg(L, 2, &text) && tableArg(L, err, 3, &definition);
             if (err.kind == BindError::Rethrow) {
                 return -1;
             }
             if (!ok) {
                 return 0;
             }
             return pushLabel(L, err, kTTF, LabelTTF::createWithFontDefinition(text, definition));
         });
     }},
    {nullptr, nullptr},
};

#undef KILN_TTF_METHOD

} // namespace

void registerLegacyLabels(lua_State* L) {
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    bind::registerClass(L, "LabelBMFont", kBMFont, "cc.Node", kBMFontFunctions, typeid(LabelBMFont).name());
    bind::registerClass(L, "LabelTTF", kTTF, "cc.Node", kTTFFunctions, typeid(LabelTTF).name());
    tolua_endmodule(L);
}

} // namespace kiln::deprecated
