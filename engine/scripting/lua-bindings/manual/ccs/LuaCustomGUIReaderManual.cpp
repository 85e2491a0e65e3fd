// ccs.CustomGUIReader: a widget class a script defines with two functions,
// one making the widget and one reading its custom properties.
#include <string>
#include <typeinfo>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "scripting/lua-bindings/manual/ccs/CustomGUIReader.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {
namespace {

// The same type name is used to push readers and to register the class, so a pushed reader gets
// this class's methods.
constexpr const char* kCustomReaderType = "ccs.CustomGUIReader";

// ccs.CustomGUIReader:create(className, createFunction, propertiesFunction)
int customReaderCreate(lua_State* L) {
    return bind::run(L, "lua_kiln_editor_studio_CustomGUIReader_create", [&](bind::BindError& err) -> int {
        // Index 1 is the class table, so CustomGUIReader:create("MyWidget", f, g) gives a top of 4
        // and an argc of 3.
        const int argc = lua_gettop(L) - 1;
        // Only the class name's type is checked. A function argument that is not a function gets
        // id 0, which the reader takes to mean no function.
        if (argc != 3 || lua_type(L, 2) != LUA_TSTRING) {
            return err.count("ccs.CustomGUIReader:create", argc, 3, bind::kCountOverloaded);
        }
        size_t length = 0;
        // The length is taken along with the pointer, so a name with embedded zero bytes is passed
        // on whole.
        const char* name = lua_tolstring(L, 2, &length);
        const int createFunc = toluafix_ref_function(L, 3, 0);
        const int propsFunc = toluafix_ref_function(L, 4, 0);
        kilnstudio::CustomGUIReader* reader =
            kilnstudio::CustomGUIReader::create(std::string(name, length), createFunc, propsFunc);
        // Every reader that is made is kept in the reader list for the program's life, so the
        // pushed box never points at a freed reader.
        object_to_luaval<kilnstudio::CustomGUIReader>(L, kCustomReaderType, reader);
        return 1;
    });
}

const luaL_Reg kCustomReaderFunctions[] = {
    {"create", customReaderCreate},
    {nullptr, nullptr},
};

} // namespace
} // namespace kiln

int lua_register_kiln_editor_studio_CustomGUIReader(lua_State* L) {
    if (!L) {
        return 0;
    }
    // The "ccs" table is declared before it is entered, so registering works whether or not the
    // generated bindings made that table.
    tolua_module(L, "ccs", 0);
    tolua_beginmodule(L, "ccs");
    kiln::bind::registerClass(L, "CustomGUIReader", kiln::kCustomReaderType, "cc.Ref", kiln::kCustomReaderFunctions,
                              typeid(kilnstudio::CustomGUIReader).name());
    tolua_endmodule(L);
    return 1;
}
