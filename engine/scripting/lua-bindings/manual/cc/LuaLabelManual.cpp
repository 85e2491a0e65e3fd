// TrueType labels from scripts: cc.Label:createWithTTF in its two forms.
#include "scripting/lua-bindings/manual/cc/LuaLabelManual.h"

#include <string>

#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "text/Label.h"
#include "text/TTFConfig.h"

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

namespace {

using kiln::Label;
using kiln::bind::BindError;

bool numberOrAbsent(lua_State* L, int index) { return lua_isnone(L, index) || lua_isnumber(L, index); }

// (config, text [, alignment [, maximum line width]]).
int createWithConfig(lua_State* L, int argc, BindError& err) {
    if (argc < 2 || argc > 4) {
        return err.count("cc.Label:createWithTTF", argc, 2, kiln::bind::kCountStatic);
    }
    Label* label = nullptr;
    {
        // The record's lookups may raise while its font name is alive: the
        // read is guarded, and the record is gone before the label is pushed.
        kiln::TTFConfig config("", 12, kiln::GlyphCollection::DYNAMIC, nullptr, false, 0);
        std::string text;
        if (!kiln::bind::argGuarded(L, err, 2, [&config](lua_State* s, int at) {
                return luaval_to_ttfconfig(s, at, &config, "cc.Label:createWithTTF");
            })) {
            return err.nothingUnlessRaised();
        }
        if (!kiln::bind::arg(L, 3, &text)) {
            return 0;
        }
        const int alignment = argc >= 3 ? static_cast<int>(tolua_tonumber(L, 4, 1)) : 1;
        const int maxLineWidth = argc >= 4 ? static_cast<int>(tolua_tonumber(L, 5, 0)) : 0;
        label = Label::createWithTTF(config, text, static_cast<kiln::TextHAlignment>(alignment), maxLineWidth);
    }
    kiln::bind::pushObject<Label>(L, "cc.Label", label);
    return 1;
}

int createWithTTF(lua_State* L) {
    return kiln::bind::framed(L, [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        tolua_Error terr;
        const bool textForm = tolua_isusertable(L, 1, "cc.Label", 0, &terr) && argc >= 3 && argc <= 6 &&
                              lua_isstring(L, 2) && lua_isstring(L, 3) && lua_isnumber(L, 4) &&
                              (lua_isnone(L, 5) || lua_istable(L, 5)) && numberOrAbsent(L, 6) &&
                              numberOrAbsent(L, 7);
        if (!textForm) {
            return createWithConfig(L, argc, err);
        }
        // The size's lookups may raise: it is read before the texts are
        // copied, and the texts are gone before the label is pushed.
        kiln::Size dimensions = kiln::Size::ZERO;
        if (lua_istable(L, 5)) {
            luaval_to_size(L, 5, &dimensions, "cc.Label:createWithTTF");
        }
        const auto fontSize = static_cast<float>(lua_tonumber(L, 4));
        const int hAlignment = static_cast<int>(tolua_tonumber(L, 6, 0));
        const int vAlignment = static_cast<int>(tolua_tonumber(L, 7, 0));
        Label* label = nullptr;
        {
            const std::string text = lua_tostring(L, 2);
            const std::string fontFile = lua_tostring(L, 3);
            label = Label::createWithTTF(text, fontFile, fontSize, dimensions,
                                         static_cast<kiln::TextHAlignment>(hAlignment),
                                         static_cast<kiln::TextVAlignment>(vAlignment));
        }
        kiln::bind::pushObject<Label>(L, "cc.Label", label);
        return 1;
    });
}

const luaL_Reg kLabelAdditions[] = {{"createWithTTF", createWithTTF}, {nullptr, nullptr}};

} // namespace

namespace kiln::manual {

void registerLabelAdditions(lua_State* L) { bind::addFunctions(L, "cc.Label", kLabelAdditions); }

} // namespace kiln::manual
