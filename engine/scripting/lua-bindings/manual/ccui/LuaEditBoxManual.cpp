// The edit box's script handler from scripts: the function gets the edit
// box's events by name ("began", "changed", "ended", "return") with the box.
// The class table "ccui.EditBox" belongs to the widget module; these two
// entries replace the generated ones that take a handler id as a number.
extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "ui/EditBox.h"

namespace kiln::editboxbind {

using bind::BindError;
using ui::EditBox;

const char* const kEditBoxCount = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n";

int registerScriptEditBoxHandler(lua_State* L) {
    return bind::withSelf<EditBox>(L, "ccui.EditBox", "tolua_kiln_EditBox_registerScriptEditBoxHandler",
                                   [&](EditBox* box, int argc, BindError& err) {
                                       if (argc != 1) {
                                           return err.count("ccui.EditBox:registerScriptEditBoxHandler", argc, 1,
                                                            kEditBoxCount);
                                       }
                                       // The box releases the function it held before.
                                       box->registerScriptEditBoxHandler(toluafix_ref_function(L, 2, 0));
                                       return 0;
                                   });
}

int unregisterScriptEditBoxHandler(lua_State* L) {
    return bind::withSelf<EditBox>(L, "ccui.EditBox", "tolua_kiln_EditBox_unregisterScriptEditBoxHandler",
                                   [&](EditBox* box, int argc, BindError& err) {
                                       if (argc != 0) {
                                           return err.count("ccui.EditBox:unregisterScriptEditBoxHandler", argc, 0,
                                                            kEditBoxCount);
                                       }
                                       box->unregisterScriptEditBoxHandler();
                                       return 0;
                                   });
}

} // namespace kiln::editboxbind

int register_all_kiln_ui_editbox_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    static const luaL_Reg editBox[] = {
        {"registerScriptEditBoxHandler", kiln::editboxbind::registerScriptEditBoxHandler},
        {"unregisterScriptEditBoxHandler", kiln::editboxbind::unregisterScriptEditBoxHandler},
        {nullptr, nullptr},
    };
    kiln::bind::addFunctions(L, "ccui.EditBox", editBox);
    return 0;
}
