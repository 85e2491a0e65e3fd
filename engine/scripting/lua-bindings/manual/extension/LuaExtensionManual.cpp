// The extension controls and views from scripts: control event handlers, the
// scroll view's delegate, the table view's delegate, data source and create,
// and the module registration that installs them after the generated classes.
#include <new>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "extensions/Control.h"
#include "extensions/ScrollView.h"
#include "extensions/TableView.h"
#include "platform/LegacyDictionary.h"
#include "scripting/lua-bindings/manual/extension/LuaAssetsManagerManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {

using extension::Control;
using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace extbind {

// Handlers are kept under the object as scripts see it: its Ref.
void* handlerKey(Ref* object) { return object; }

// 0 when the object has no function stored for that kind.
int handlerFor(Ref* object, HandlerType type) {
    return ScriptHandlerMgr::getInstance()->getObjectHandler(handlerKey(object), type);
}

// The mask loops cover bits 0 to 8 only; higher bits of a mask reach no kind.
constexpr int kControlEventBits = 9;

// Assumes the event kinds are consecutive from CONTROL_EVENT_BIT0. Example: bit 3 gives the kind
// CONTROL_EVENT_BIT0 + 3.
HandlerType controlEventKind(int bit) {
    return static_cast<HandlerType>(static_cast<int>(HandlerType::CONTROL_EVENT_BIT0) + bit);
}


// Scrolling and zooming of a plain scroll view, to the handlers of kinds 21
// and 22 registered on it (they receive one empty string).
class LuaScrollViewDelegate : public Ref, public extension::ScrollViewDelegate {
public:
    // Null when allocation fails. The starting reference belongs to the caller, which releases it
    // once the view holds the delegate.
    static LuaScrollViewDelegate* make() { return new (std::nothrow) LuaScrollViewDelegate(); }

    void scrollViewDidScroll(ScrollView* view) override { notify(view, HandlerType::SCROLL_VIEW_SCROLL); }
    void scrollViewDidZoom(ScrollView* view) override { notify(view, HandlerType::SCROLL_VIEW_ZOOM); }

private:
    // The handler is looked up under the view itself, not under the delegate. It is sent as a
    // common event whose data carries the id and an empty string.
    static void notify(ScrollView* view, HandlerType type) {
        LuaEngine* engine = LuaEngine::peekInstance();
        int handler = view && engine ? handlerFor(view, type) : 0;
        if (!handler) {
            return;
        }
        CommonScriptData data(handler, "");
        ScriptEvent event(kCommonEvent, &data);
        engine->sendEvent(&event);
    }
};

// A table view's scrolling and cell events, to the handlers of kinds 21 to 26
// registered on the table view.
class LUA_TableViewDelegate : public Ref, public extension::TableViewDelegate {
public:
    static LUA_TableViewDelegate* make() { return new (std::nothrow) LUA_TableViewDelegate(); }

    // Scroll events carry no cell, so the payload's cell is null for them.
    void scrollViewDidScroll(ScrollView* view) override { notify(view, nullptr, HandlerType::SCROLL_VIEW_SCROLL); }
    void scrollViewDidZoom(ScrollView* view) override { notify(view, nullptr, HandlerType::SCROLL_VIEW_ZOOM); }
    void tableCellTouched(TableView* table, TableViewCell* cell) override {
        notifyCell(table, cell, HandlerType::TABLE_CELL_TOUCHED);
    }
    void tableCellHighlight(TableView* table, TableViewCell* cell) override {
        notifyCell(table, cell, HandlerType::TABLE_CELL_HIGHLIGHT);
    }
    void tableCellUnhighlight(TableView* table, TableViewCell* cell) override {
        notifyCell(table, cell, HandlerType::TABLE_CELL_UNHIGHLIGHT);
    }
    void tableCellWillRecycle(TableView* table, TableViewCell* cell) override {
        notifyCell(table, cell, HandlerType::TABLE_CELL_WILL_RECYCLE);
    }

private:
    // A cell event without a cell never reaches the script.
    static void notifyCell(TableView* table, TableViewCell* cell, HandlerType type) {
        if (cell) {
            notify(table, cell, type);
        }
    }
    // Only checks that a handler exists. handleEvent finds the function again from the view's key
    // and the kind, and the payload carries the cell (or null).
    static void notify(ScrollView* view, Ref* cell, HandlerType type) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!view || !engine || !handlerFor(view, type)) {
            return;
        }
        TableViewPayload payload{cell};
        ObjectScriptData data(handlerKey(view), &payload);
        engine->handleEvent(type, &data);
    }
};

// A table view's cells from the handlers of kinds 27 to 29; each answers its
// neutral value (no size, no cell, no cells) without a handler or when the
// handler fails.
class LUA_TableViewDataSource : public Ref, public extension::TableViewDataSource {
public:
    static LUA_TableViewDataSource* make() { return new (std::nothrow) LUA_TableViewDataSource(); }

    // The handler's two results are read as height first (at -2), then width (at -1); a non-number
    // gives 0. Example: returning 40, 320 yields height 40 and width 320.
    Size tableCellSizeForIndex(TableView* table, ssize_t idx) override {
        Size size = Size::ZERO;
        ask(table, idx, HandlerType::TABLE_CELL_SIZE_FOR_INDEX, 2, [&](lua_State* L, int results) {
            size.height = lua_isnumber(L, -2) ? static_cast<float>(lua_tonumber(L, -2)) : 0.0f;
            size.width = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
            lua_pop(L, results);
        });
        return size;
    }

    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* cell = nullptr;
        ask(table, idx, HandlerType::TABLE_CELL_AT_INDEX, 1, [&](lua_State* L, int results) {
            // Only a live cell counts: any other value (or a destroyed cell) is no cell.
            tolua_Error err;
            // tolua_isusertype with the class name accepts only a cc.TableViewCell value, so
            // numbers, strings or other userdata leave cell null.
            if (tolua_isusertype(L, -1, "cc.TableViewCell", 0, &err)) {
                cell = luaconv::toNative<TableViewCell>(tolua_tousertype(L, -1, nullptr));
            } else if (!lua_isnil(L, -1)) {
                log("tableCellAtIndex: the script's answer is not a cc.TableViewCell; no cell");
            }
            lua_pop(L, results);
        });
        return cell;
    }

    // A non-number, zero or negative answer gives 0 cells; a fraction is truncated, so 3.7 gives
    // 3.
    ssize_t numberOfCellsInTableView(TableView* table) override {
        ssize_t count = 0;
        ask(table, 0, HandlerType::TABLE_NUMBER_OF_CELLS, 1, [&](lua_State* L, int results) {
            if (lua_isnumber(L, -1)) {
                double n = lua_tonumber(L, -1);
                count = n > 0 ? static_cast<ssize_t>(n) : 0;
            }
            lua_pop(L, results);
        });
        return count;
    }

private:
    // The index is copied into a local long whose address goes into the payload. It lives only for
    // the duration of handleEvent. `results` is how many values read takes, and read pops them
    // itself. The defaults set before ask stay when read never runs.
    template <class Read>
    static void ask(TableView* table, ssize_t idx, HandlerType type, int results, Read read) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!table || !engine || !handlerFor(table, type)) {
            return;
        }
        long index = static_cast<long>(idx);
        TableViewPayload payload{&index};
        ObjectScriptData data(handlerKey(table), &payload);
        engine->handleEvent(type, &data, results, read);
    }
};


using bind::BindError;

// Count-error formats: the function name, the count given, then the count expected. They differ
// only in the class named.
const char* const kControlRegisterCount =
    "%s function of Control has wrong number of arguments: %d, was expecting %d\n";
const char* const kControlUnregisterCount =
    "%s function of Control  has wrong number of arguments: %d, was expecting %d\n";
const char* const kScrollRegisterCount =
    "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n";
const char* const kScrollUnregisterCount =
    "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n";
const char* const kScrollNamedCount = "'%s' function of ScrollView wrong number of arguments: %d, was expecting %d\n";
const char* const kTableNamedCount = "'%s' function of TableView wrong number of arguments: %d, was expecting %d\n";

// Frees a referenced function id; does nothing for id 0 or without an engine.
void releaseFunction(int handler) {
    if (LuaEngine* engine = LuaEngine::peekInstance(); engine && handler) {
        engine->removeScriptHandler(handler);
    }
}

// The function at position 2 is referenced before the mask at position 3 is read. The mask is
// clamped to int32, and each set bit among the low nine stores the same id under its own kind.
// Example: mask 5 stores it under bit 0 and bit 2.
int registerControlEventHandler(lua_State* L) {
    return bind::withSelf<Control>(
        L, "cc.Control", "tolua_kiln_Control_registerControlEventHandler", [&](Control* control, int argc, BindError& err) {
            if (argc != 2) {
                return err.count("cc.Control:registerControlEventHandler", argc, 2, kControlRegisterCount);
            }
            int handler = toluafix_ref_function(L, 2, 0);
            int mask = kiln::luaconv::clampToInt32(tolua_tonumber(L, 3, 0));
            bool stored = false;
            for (int bit = 0; bit < kControlEventBits; ++bit) {
                if (mask & (1 << bit)) {
                    ScriptHandlerMgr::getInstance()->addObjectHandler(handlerKey(control), handler,
                                                                      controlEventKind(bit));
                    stored = true;
                }
            }
            // No event bit named: nothing keeps the function.
            if (!stored) {
                releaseFunction(handler);
            }
            return 0;
        });
}

// Every event bit of the mask loses its handler; a function goes once no
// bit of the control names it any more.
int unregisterControlEventHandler(lua_State* L) {
    // Example: mask 3 removes the handlers of bit 0 and bit 1. Bits with no handler are passed to
    // removeObjectHandler all the same.
    return bind::withSelf<Control>(L, "cc.Control", "tolua_kiln_Control_unregisterControlEventHandler",
                                   [&](Control* control, int argc, BindError& err) {
                                       if (argc != 1) {
                                           return err.count("cc.Control:unregisterControlEventHandler", argc, 1,
                                                            kControlUnregisterCount);
                                       }
                                       int mask = kiln::luaconv::clampToInt32(tolua_tonumber(L, 2, 0));
                                       for (int bit = 0; bit < kControlEventBits; ++bit) {
                                           if (mask & (1 << bit)) {
                                               ScriptHandlerMgr::getInstance()->removeObjectHandler(
                                                   handlerKey(control), controlEventKind(bit));
                                           }
                                       }
                                       return 0;
                                   });
}

// Kinds 21 + n for n from the script; other numbers reach no callback. A
// number that takes the sum past the fixed kinds is refused: false.
bool viewKind(lua_State* L, int index, HandlerType* out) {
    // The base is SCROLL_VIEW_SCROLL and the limit is CUSTOM_FIRST. The script number n is added
    // to the base, and a sum at or past the limit is refused.
    return ScriptHandlerMgr::kindFromScript(tolua_tonumber(L, index, 0),
                                            static_cast<int>(HandlerType::SCROLL_VIEW_SCROLL),
                                            static_cast<int>(HandlerType::CUSTOM_FIRST), out);
}

// Each call makes a new delegate, which replaces the view's user object; the user object keeps it
// alive after release.
int scrollViewSetDelegate(lua_State* L) {
    return bind::withSelf<ScrollView>(L, "cc.ScrollView", "tolua_kiln_ScrollView_setDelegate",
                                      [&](ScrollView* view, int argc, BindError& err) {
                                          if (argc != 0) {
                                              return err.count("setDelegate", argc, 0, kScrollNamedCount);
                                          }
                                          LuaScrollViewDelegate* delegate = LuaScrollViewDelegate::make();
                                          if (!delegate) {
                                              return 0;
                                          }
                                          view->setUserObject(delegate);
                                          view->setDelegate(delegate);
                                          delegate->release();
                                          return 0;
                                      });
}

// Shared by scroll and table views: the function is at position 2 and the kind number at position
// 3.
template <class View>
int viewRegisterHandler(lua_State* L, const char* type, const char* function, const char* label, const char* format) {
    return bind::withSelf<View>(L, type, function, [&](View* view, int argc, BindError& err) {
        if (argc != 2) {
            return err.count(label, argc, 2, format);
        }
        // Checked before the function is referenced: a refused kind leaves no id behind.
        HandlerType kind{};
        if (!viewKind(L, 3, &kind)) {
            return err.argument(3, "handler kind out of range");
        }
        // Reached only with an accepted kind, so every referenced id is stored.
        int handler = toluafix_ref_function(L, 2, 0);
        ScriptHandlerMgr::getInstance()->addObjectHandler(handlerKey(view), handler, kind);
        return 0;
    });
}

// Only the kind at position 2 is needed; whichever function was stored under it is dropped.
template <class View>
int viewUnregisterHandler(lua_State* L, const char* type, const char* function, const char* label,
                          const char* format) {
    return bind::withSelf<View>(L, type, function, [&](View* view, int argc, BindError& err) {
        if (argc != 1) {
            return err.count(label, argc, 1, format);
        }
        HandlerType kind{};
        if (!viewKind(L, 2, &kind)) {
            return err.argument(2, "handler kind out of range");
        }
        ScriptHandlerMgr::getInstance()->removeObjectHandler(handlerKey(view), kind);
        return 0;
    });
}

int scrollViewRegisterScriptHandler(lua_State* L) {
    return viewRegisterHandler<ScrollView>(L, "cc.ScrollView", "tolua_kiln_ScrollView_registerScriptHandler",
                                           "cc.ScrollView:registerScriptHandler", kScrollRegisterCount);
}

int scrollViewUnregisterScriptHandler(lua_State* L) {
    return viewUnregisterHandler<ScrollView>(L, "cc.ScrollView", "tolua_kiln_ScrollView_unregisterScriptHandler",
                                             "cc.ScrollView:unregisterScriptHandler", kScrollUnregisterCount);
}

int tableViewRegisterScriptHandler(lua_State* L) {
    return viewRegisterHandler<TableView>(L, "cc.TableView", "tolua_kiln_TableView_registerScriptHandler",
                                          "cc.TableView:registerScriptHandler", bind::kCountManual);
}

int tableViewUnregisterScriptHandler(lua_State* L) {
    return viewUnregisterHandler<TableView>(L, "cc.TableView", "tolua_kiln_TableView_unregisterScriptHandler",
                                            "cc.TableView:unregisterScriptHandler", bind::kCountManual);
}

// The dictionary a table view keeps its script delegate and data source in,
// as its user object. Another object a script put there gives way to it.
LegacyDictionary* tableDictionary(TableView* table) {
    // An existing dictionary is reused, so a delegate and a data source set one after the other
    // sit side by side under their own keys.
    if (auto* dict = dynamic_cast<LegacyDictionary*>(table->getUserObject())) {
        return dict;
    }
    if (table->getUserObject()) {
        log("TableView: its user object is replaced by the dictionary of its script delegate and data source");
    }
    LegacyDictionary* dict = LegacyDictionary::create();
    table->setUserObject(dict);
    return dict;
}

int tableViewSetDelegate(lua_State* L) {
    return bind::withSelf<TableView>(L, "cc.TableView", "tolua_kiln_TableView_setDelegate",
                                     [&](TableView* table, int argc, BindError& err) {
                                         if (argc != 0) {
                                             return err.count("setDelegate", argc, 0, kTableNamedCount);
                                         }
                                         LUA_TableViewDelegate* delegate = LUA_TableViewDelegate::make();
                                         if (!delegate) {
                                             return 0;
                                         }
                                         // The dictionary takes the delegate before release drops
                                         // the creation reference; swapping these steps would
                                         // release an object nothing holds.
                                         tableDictionary(table)->setObject(delegate, "TableViewDelegate");
                                         table->setDelegate(delegate);
                                         delegate->release();
                                         return 0;
                                     });
}

// A second call replaces the entry under "TableViewDataSource" and the view's data source with a
// new object.
int tableViewSetDataSource(lua_State* L) {
    return bind::withSelf<TableView>(L, "cc.TableView", "tolua_kiln_TableView_setDataSource",
                                     [&](TableView* table, int argc, BindError& err) {
                                         if (argc != 0) {
                                             return err.count("setDataSource", argc, 0, kTableNamedCount);
                                         }
                                         LUA_TableViewDataSource* source = LUA_TableViewDataSource::make();
                                         if (!source) {
                                             return 0;
                                         }
                                         tableDictionary(table)->setObject(source, "TableViewDataSource");
                                         table->setDataSource(source);
                                         source->release();
                                         return 0;
                                     });
}

// Takes the size at position 2 and an optional container at position 3. A non-table or
// unconvertible size falls back to Size::ZERO instead of raising an error.
int tableViewCreate(lua_State* L) {
    return bind::run(L, "tolua_kiln_TableView_create", [&](BindError& err) -> int {
        int argc = lua_gettop(L) - 1;
        if (argc != 1 && argc != 2) {
            return err.count("create", argc, 1, kTableNamedCount);
        }
        Size size = Size::ZERO;
        if (lua_istable(L, 2) && !bind::arg(L, 2, &size)) {
            size = Size::ZERO;
        }
        Node* container = argc == 2 ? bind::objectArgument<Node>(L, 3, "cc.Node") : nullptr;
        if (bind::goneArgumentNotedHere(L)) {
            return 0;  // the frame raises it before a view is made
        }
        LUA_TableViewDataSource* source = LUA_TableViewDataSource::make();
        if (!source) {
            return 0;
        }
        // With one argument the view is made without a container.
        TableView* table = argc == 1 ? TableView::create(source, size) : TableView::create(source, size, container);
        if (!table) {
            // Creation failed: the source's only reference is dropped and nothing is pushed.
            source->release();
            return 0;
        }
        table->reloadData();
        // A new view gets a new dictionary holding its source before the creation reference is
        // released, matching what tableDictionary later finds.
        LegacyDictionary* dict = LegacyDictionary::create();
        dict->setObject(source, "TableViewDataSource");
        table->setUserObject(dict);
        source->release();
        bind::pushObject<TableView>(L, "cc.TableView", table);
        return 1;
    });
}

} // namespace extbind

} // namespace kiln

// A null state registers nothing. The rows are added to class tables made by the generated
// registration, and then the updater additions are set.
int register_all_kiln_extension_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    static const luaL_Reg control[] = {
        {"registerControlEventHandler", kiln::extbind::registerControlEventHandler},
        {"unregisterControlEventHandler", kiln::extbind::unregisterControlEventHandler},
        {nullptr, nullptr},
    };
    static const luaL_Reg scrollView[] = {
        {"setDelegate", kiln::extbind::scrollViewSetDelegate},
        {"registerScriptHandler", kiln::extbind::scrollViewRegisterScriptHandler},
        {"unregisterScriptHandler", kiln::extbind::scrollViewUnregisterScriptHandler},
        {nullptr, nullptr},
    };
    static const luaL_Reg tableView[] = {
        {"setDelegate", kiln::extbind::tableViewSetDelegate},
        {"setDataSource", kiln::extbind::tableViewSetDataSource},
        {"create", kiln::extbind::tableViewCreate},
        {"registerScriptHandler", kiln::extbind::tableViewRegisterScriptHandler},
        {"unregisterScriptHandler", kiln::extbind::tableViewUnregisterScriptHandler},
        {nullptr, nullptr},
    };
    kiln::bind::addFunctions(L, "cc.Control", control);
    kiln::bind::addFunctions(L, "cc.ScrollView", scrollView);
    kiln::bind::addFunctions(L, "cc.TableView", tableView);
    register_all_kiln_assetsmanager_manual(L);
    return 0;
}

// The generated classes are registered first because the manual rows are set on the class tables
// those registrations make; nothing is registered when _G is not a table.
int register_extension_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_kiln_extension(L);
        register_all_kiln_assetsmanager(L);
        register_all_kiln_extension_manual(L);
    }
    lua_pop(L, 1);
    return 1;
}
