// Menus and script timers from scripts: menu items and menus from argument
// lists, tap handlers, row and column alignment, and scheduler entries that
// call Lua functions.
#include <string>

#include "core/Scheduler.h"
#include "menus/Menu.h"
#include "menus/MenuItem.h"
#include "menus/MenuItemFont.h"
#include "menus/MenuItemImage.h"
#include "menus/MenuItemLabel.h"
#include "menus/MenuItemSprite.h"
#include "menus/MenuItemToggle.h"
#include "scripting/lua-bindings/manual/cc/LuaActionsManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace {

using kiln::MenuItem;
using kiln::Node;
using kiln::ScriptHandlerMgr;
using kiln::bind::BindError;
using kiln::bind::kCountManual;
using kiln::bind::staticCall;
using kiln::bind::textOrEmpty;
using kiln::bind::withSelf;

// The engine object of a class at a stack position; null for anything else.
template <class T>
T* objectAt(lua_State* L, int index) {
    return kiln::bind::objectArgument<T>(L, index);
}

// The items at positions 2 to argc + 1 that are menu items, in order; false
// when the creator must make nothing (see objectArgumentsGuarded).
bool readItems(lua_State* L, int argc, kiln::Vector<MenuItem*>* items, BindError& err) {
    // argc counts the values after position 1, which holds the class table, so argc 3 reads
    // positions 2, 3 and 4.
    return kiln::bind::objectArgumentsGuarded(L, 2, argc + 1, items, err);
}

// Lua method item:registerScriptTapHandler(fn) takes exactly one argument, the function. It is
// stored in the shared ScriptHandlerMgr under MENU_ITEM_TAP for this item, and the method returns
// no values.
int registerScriptTapHandler(lua_State* L) {
    return withSelf<MenuItem>(L, "cc.MenuItem", "tolua_kiln_MenuItem_registerScriptTapHandler",
                              [&](MenuItem* item, int argc, BindError& err) {
                                  if (argc != 1) {
                                      return err.count("cc.MenuItem:registerScriptTapHandler", argc, 1, kCountManual);
                                  }
                                  // toluafix_ref_function turns the Lua function at position 2
                                  // into an integer handler id, and that id is what the manager is
                                  // given.
                                  int handler = toluafix_ref_function(L, 2, 0);
                                  ScriptHandlerMgr::getInstance()->addObjectHandler(
                                      item, handler, ScriptHandlerMgr::HandlerType::MENU_ITEM_TAP);
                                  return 0;
                              });
}

// item:unregisterScriptTapHandler() takes no arguments and drops the MENU_ITEM_TAP handler that
// registerScriptTapHandler attached to this item.
int unregisterScriptTapHandler(lua_State* L) {
    return withSelf<MenuItem>(L, "cc.MenuItem", "tolua_kiln_MenuItem_unregisterScriptTapHandler",
                              [&](MenuItem* item, int argc, BindError& err) {
                                  if (argc != 0) {
                                      return err.count("cc.MenuItem:unregisterScriptTapHandler", argc, 0, kCountManual);
                                  }
                                  ScriptHandlerMgr::getInstance()->removeObjectHandler(
                                      item, ScriptHandlerMgr::HandlerType::MENU_ITEM_TAP);
                                  return 0;
                              });
}

// MenuItemImage.create takes 0, 2 or 3 arguments. None makes an empty item; otherwise each
// argument at positions 2 to 4 is read as text and passed in order to the matching create
// overload.
int menuItemImageCreate(lua_State* L) {
    return staticCall(L, [&](int argc, BindError& err) {
        kiln::MenuItemImage* item = nullptr;
        if (argc == 0) {
            item = kiln::MenuItemImage::create();
        } else if (argc == 2) {
            item = kiln::MenuItemImage::create(textOrEmpty(L, 2), textOrEmpty(L, 3));
        } else if (argc == 3) {
            item = kiln::MenuItemImage::create(textOrEmpty(L, 2), textOrEmpty(L, 3), textOrEmpty(L, 4));
        } else {
            // One argument, or four or more, land here, and the message states 0 as the expected
            // count.
            return err.count("cc.MenuItemImage:create", argc, 0, kCountManual);
        }
        // The item is pushed under the name cc.MenuItemImage, whichever branch made it.
        kiln::bind::pushObject<kiln::MenuItemImage>(L, "cc.MenuItemImage", item);
        return 1;
    });
}

// MenuItemLabel.create(label) needs exactly one argument. objectAt yields null for a value that is
// not a Node, and then a null item is pushed without calling create.
int menuItemLabelCreate(lua_State* L) {
    return staticCall(L, "lua_kiln_MenuItemLabel_create", [&](int argc, BindError& err) {
        if (argc != 1) {
            return err.count("cc.MenuItemLabel:create", argc, 1, kCountManual);
        }
        // A value that is no node makes no item.
        Node* label = objectAt<Node>(L, 2);
        kiln::bind::pushObject<kiln::MenuItemLabel>(L, "cc.MenuItemLabel",
                                                    label ? kiln::MenuItemLabel::create(label) : nullptr);
        return 1;
    });
}

// MenuItemFont.create(text) needs exactly one argument, read as text at position 2.
int menuItemFontCreate(lua_State* L) {
    return staticCall(L, [&](int argc, BindError& err) {
        if (argc != 1) {
            return err.count("cc.MenuItemFont:create", argc, 1, kCountManual);
        }
        kiln::bind::pushObject<kiln::MenuItemFont>(L, "cc.MenuItemFont", kiln::MenuItemFont::create(textOrEmpty(L, 2)));
        return 1;
    });
}

int menuItemSpriteCreate(lua_State* L) {
    return staticCall(L, "lua_kiln_MenuItemSprite_create", [&](int argc, BindError& err) {
        // MenuItemSprite.create(normal, selected[, disabled]) accepts two or three nodes; the
        // error for any other count states 3.
        if (argc != 2 && argc != 3) {
            return err.count("cc.MenuItemSprite:create", argc, 3, kCountManual);
        }
        Node* normal = objectAt<Node>(L, 2);
        Node* selected = objectAt<Node>(L, 3);
        // With two arguments the disabled node stays null, so create gets (normal, selected,
        // nullptr).
        Node* disabled = argc == 3 ? objectAt<Node>(L, 4) : nullptr;
        if (kiln::bind::goneArgumentNotedHere(L)) {
            return 0;  // the frame raises it before an item takes the others
        }
        kiln::bind::pushObject<kiln::MenuItemSprite>(L, "cc.MenuItemSprite",
                                                     kiln::MenuItemSprite::create(normal, selected, disabled));
        return 1;
    });
}

// MenuItemToggle.create(item, ...) builds an empty toggle, adds each menu item read from positions
// 2 to argc + 1 as a sub-item in order, then selects index 0. For create(a, b), item a is the one
// selected.
int menuItemToggleCreate(lua_State* L) {
    return staticCall(L, "lua_kiln_MenuItemToggle_create", [&](int argc, BindError& err) {
        if (argc < 1) {
            return err.count("cc.MenuItemToggle:create", argc, 1, kCountManual);
        }
        kiln::MenuItemToggle* toggle = nullptr;
        {
            // The list is gone before the toggle is pushed.
            kiln::Vector<MenuItem*> items;
            if (!readItems(L, argc, &items, err)) {
                // Returns -1 for a Lua error raised inside a read (kind Rethrow) and 0 for any
                // other refusal; either way no toggle is made.
                return err.kind == BindError::Rethrow ? -1 : 0;
            }
            toggle = kiln::MenuItemToggle::create();
            // A failed create returns 0 values, so the Lua caller gets nothing.
            if (!toggle) {
                return 0;
            }
            for (MenuItem* item : items) {
                toggle->addSubItem(item);
            }
            // Runs after the loop, so index 0 names the first item read.
            toggle->setSelectedIndex(0);
        }
        kiln::bind::pushObject<kiln::MenuItemToggle>(L, "cc.MenuItemToggle", toggle);
        return 1;
    });
}

// Menu.create() makes an empty menu. Menu.create(a, b, ...) makes one from the menu items read at
// positions 2 onward, in argument order.
int menuCreate(lua_State* L) {
    return staticCall(L, "lua_kiln_Menu_create", [&](int argc, BindError& err) {
        // argc is the stack size minus the class table, so an empty stack gives -1.
        if (argc < 0) {
            // Called with no value at all, not even the class table.
            return err.count("", argc, 0, "%screate wrong number of arguments: %d, was expecting %d\n");
        }
        kiln::Menu* menu = nullptr;
        if (argc == 0) {
            menu = kiln::Menu::create();
        } else {
            // The list is gone before the menu is pushed.
            kiln::Vector<MenuItem*> items;
            if (!readItems(L, argc, &items, err)) {
                // Same return rule as the toggle: -1 after a Lua error inside a read, otherwise 0
                // and no menu.
                return err.kind == BindError::Rethrow ? -1 : 0;
            }
            menu = kiln::Menu::createWithArray(items);
        }
        kiln::bind::pushObject<kiln::Menu>(L, "cc.Menu", menu);
        return 1;
    });
}

// The counts of an alignment, read while the list is alive: guarded reads.
// False after a Lua error inside a read (recorded in err).
bool readCounts(lua_State* L, int argc, kiln::ValueVector* counts, BindError& err) {
    // Positions 2 to argc + 1 are appended one by one, so menu:alignItemsInRows(2, 3) yields
    // counts [2, 3].
    for (int i = 2; i <= argc + 1; ++i) {
        kiln::bind::argGuarded(L, err, i, [&](lua_State* s, int at) { return luaval_append_ccvalue(s, at, counts); });
        // Only a Rethrow error stops the loop early; other outcomes of a read move on to the next
        // argument.
        if (err.kind == BindError::Rethrow) {
            return false;
        }
    }
    return true;
}

// menu:alignItemsInRows(n, ...) needs at least one count. All counts go to
// alignItemsInRowsWithArray in argument order.
int menuAlignItemsInRows(lua_State* L) {
    return withSelf<kiln::Menu>(L, "cc.Menu", "tolua_kiln_Menu_alignItemsInRows", [&](kiln::Menu* menu, int argc, BindError& err) {
        if (argc < 1) {
            return err.count("", argc, 1,
                             "%s'alignItemsInRows' has wrong number of arguments in tolua_kiln_Menu_alignItemsInRows: "
                             "%d, was expecting %d\n");
        }
        kiln::ValueVector counts;
        if (!readCounts(L, argc, &counts, err)) {
            // readCounts is false only after a Lua error, so -1 is returned and the menu is not
            // aligned.
            return -1;
        }
        menu->alignItemsInRowsWithArray(counts);
        return 0;
    });
}

// Works like alignItemsInRows but for columns: at least one count, read in order and passed to
// alignItemsInColumnsWithArray.
int menuAlignItemsInColumns(lua_State* L) {
    return withSelf<kiln::Menu>(L, "cc.Menu", "tolua_kiln_Menu_alignItemsInColumns", [&](kiln::Menu* menu, int argc, BindError& err) {
        if (argc < 1) {
            return err.count("", argc, 1,
                             "%s'alignItemsInColumns' has wrong number of arguments in "
                             "tolua_kiln_Menu_alignItemsInColumns: %d, was expecting %d\n");
        }
        kiln::ValueVector counts;
        if (!readCounts(L, argc, &counts, err)) {
            return -1;
        }
        menu->alignItemsInColumnsWithArray(counts);
        return 0;
    });
}

// scheduler:scheduleScriptFunc(fn, interval, paused) takes exactly three arguments. It returns the
// entry id as a number, which unscheduleScriptEntry takes later.
int scheduleScriptFunc(lua_State* L) {
    return withSelf<kiln::Scheduler>(L, "cc.Scheduler", "tolua_kiln_Scheduler_scheduleScriptFunc",
                                     [&](kiln::Scheduler* scheduler, int argc, BindError& err) {
                                         if (argc != 3) {
                                             return err.count("cc.Scheduler:scheduleScriptFunc", argc, 3, kCountManual);
                                         }
                                         int handler = toluafix_ref_function(L, 2, 0);
                                         // interval is narrowed to float. paused is true only for
                                         // a value tolua_toboolean treats as true, so nil gives
                                         // false.
                                         auto interval = static_cast<float>(tolua_tonumber(L, 3, 0));
                                         bool paused = tolua_toboolean(L, 4, 0) != 0;
                                         unsigned int id = scheduler->scheduleScriptFunc(
                                             static_cast<unsigned int>(handler), interval, paused);
                                         lua_pushnumber(L, id);
                                         return 1;
                                     });
}

// scheduler:unscheduleScriptEntry(id) takes exactly one argument and returns no values, whether or
// not an entry was removed.
int unscheduleScriptEntry(lua_State* L) {
    return withSelf<kiln::Scheduler>(L, "cc.Scheduler", "tolua_kiln_Scheduler_unscheduleScriptEntry",
                                     [&](kiln::Scheduler* scheduler, int argc, BindError& err) {
                                         if (argc != 1) {
                                             return err.count("cc.Scheduler:unscheduleScriptEntry", argc, 1, kCountManual);
                                         }
                                         double id = tolua_tonumber(L, 2, 0);
                                         // Ids are positive: anything else names no entry.
                                         if (id >= 1 && id <= 4294967295.0) {
                                             scheduler->unscheduleScriptEntry(static_cast<unsigned int>(id));
                                         }
                                         return 0;
                                     });
}

// Each table ends with a null pair, the luaL_Reg end marker.
const luaL_Reg kMenuItemAdditions[] = {
    {"registerScriptTapHandler", registerScriptTapHandler},
    {"unregisterScriptTapHandler", unregisterScriptTapHandler},
    {nullptr, nullptr},
};
const luaL_Reg kMenuItemImageAdditions[] = {{"create", menuItemImageCreate}, {nullptr, nullptr}};
const luaL_Reg kMenuItemLabelAdditions[] = {{"create", menuItemLabelCreate}, {nullptr, nullptr}};
const luaL_Reg kMenuItemFontAdditions[] = {{"create", menuItemFontCreate}, {nullptr, nullptr}};
const luaL_Reg kMenuItemSpriteAdditions[] = {{"create", menuItemSpriteCreate}, {nullptr, nullptr}};
const luaL_Reg kMenuItemToggleAdditions[] = {{"create", menuItemToggleCreate}, {nullptr, nullptr}};
const luaL_Reg kMenuAdditions[] = {
    {"create", menuCreate},
    {"alignItemsInRows", menuAlignItemsInRows},
    {"alignItemsInColumns", menuAlignItemsInColumns},
    {nullptr, nullptr},
};
const luaL_Reg kSchedulerAdditions[] = {
    {"scheduleScriptFunc", scheduleScriptFunc},
    {"unscheduleScriptEntry", unscheduleScriptEntry},
    {nullptr, nullptr},
};

} // namespace

namespace kiln::manual {

// Adds the functions above to the named Lua classes; the Scheduler functions are added separately
// through registerSchedulerAdditions.
void registerMenuAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.MenuItem", kMenuItemAdditions);
    bind::addFunctions(L, "cc.MenuItemImage", kMenuItemImageAdditions);
    bind::addFunctions(L, "cc.MenuItemLabel", kMenuItemLabelAdditions);
    bind::addFunctions(L, "cc.MenuItemFont", kMenuItemFontAdditions);
    bind::addFunctions(L, "cc.MenuItemSprite", kMenuItemSpriteAdditions);
    bind::addFunctions(L, "cc.MenuItemToggle", kMenuItemToggleAdditions);
    bind::addFunctions(L, "cc.Menu", kMenuAdditions);
}

void registerSchedulerAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.Scheduler", kSchedulerAdditions);
}

} // namespace kiln::manual
