// Additions to the generated "ccui" tables: widget listeners that call Lua
// functions, layout-parameter margins as tables, and the focus listener's
// creation, script handler and cloning. Each Lua function becomes a handler
// id; the widget keeps a native callback holding only that id, so a released
// id calls nothing. The edit box's handler entries come from
// LuaEditBoxManual.cpp; the video module registers right after this one.
#include "scripting/lua-bindings/manual/ccui/LuaUiManual.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/EventListenerFocus.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "ui/CheckBox.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

namespace kiln {

namespace {

// Calls a widget listener's function with the sender and, for touches, the event type.
void callWidgetHandler(int handler, Ref* sender, const int* eventType) {
    if (handler == 0) {
        return;
    }
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (!stack || !stack->getLuaState()) {
        return;
    }
    stack->enter([&] {
        stack->pushObject(sender, "cc.Ref");
        if (eventType) {
            stack->pushInt(*eventType);
        }
        return stack->executeFunctionByHandler(handler, eventType ? 2 : 1);
    });
    stack->clean();
}

} // namespace

void handleUIEvent(int handler, Ref* sender, int eventType) { callWidgetHandler(handler, sender, &eventType); }

void bind::clearListViewEvents(lua_State*, ui::ListView* view, std::nullptr_t) {
    view->addEventListener(ui::ListView::ccListViewCallback());
}

namespace {

using bind::BindError;
using Kind = ScriptHandlerMgr::HandlerType;

constexpr Kind kTouchKind = Kind::CUSTOM_FIRST;
// The click listener's function is stored under a kind of its own, below the
// custom kinds, so that it and the touch listener's never replace each other.
constexpr Kind kClickKind = static_cast<Kind>(static_cast<int>(Kind::CUSTOM_FIRST) - 1);

// Calls a click listener's function with the widget clicked.
void handleUIClick(int handler, Ref* sender) { callWidgetHandler(handler, sender, nullptr); }

// The shared shape of the listener family: the count is checked first (the
// message names the class), then the object; the function's id goes to the
// engine callback that `install` sets, and is stored under the object.
template <class T, class Install>
int listener(lua_State* L, const char* luaType, const char* function, const char* label, bool replaceStored,
             Install install, Kind storedKind = kTouchKind) {
    return bind::run(L, function, [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 1) {
            return err.count(label, argc, 1, bind::kCountManual);
        }
        T* object = bind::self<T>(L, luaType);
        if (!object) {
            return err.badSelf(function);
        }
        const int handler = toluafix_ref_function(L, 2, 0);
        install(object, handler);
        ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
        if (replaceStored) {
            handlers->addObjectHandler(object, handler, storedKind);
        } else {
            // The touch listener's kind is fixed and replaces what it finds
            // there: an event listener must not take that kind, or a later
            // touch listener would release its function. The kind is held
            // (with id 0, which releases nothing) until a touch listener comes.
            if (handlers->getObjectHandler(object, kTouchKind) == 0) {
                handlers->addObjectHandler(object, 0, kTouchKind);
            }
            handlers->addCustomHandler(object, handler);
        }
        return 0;
    });
}

int widgetAddTouchEventListener(lua_State* L) {
    return listener<ui::Widget>(
        L, "ccui.Widget", "addTouchEventListener",
        "'addTouchEventListener' function of Widget", true,
        [](ui::Widget* widget, int handler) {
            widget->addTouchEventListener([handler](Ref* sender, ui::Widget::TouchEventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

// A click listener follows the touch listener's rules under its own kind:
// a second one replaces (and releases) the first.
int widgetAddClickEventListener(lua_State* L) {
    return listener<ui::Widget>(
        L, "ccui.Widget", "addClickEventListener", "'addClickEventListener' function of Widget", true,
        [](ui::Widget* widget, int handler) {
            widget->addClickEventListener([handler](Ref* sender) { handleUIClick(handler, sender); });
        },
        kClickKind);
}

int checkBoxAddEventListener(lua_State* L) {
    return listener<ui::CheckBox>(
        L, "ccui.CheckBox", "addEventListener",
        "'addEventListener' function of CheckBox", false,
        [](ui::CheckBox* box, int handler) {
            box->addEventListener([handler](Ref* sender, ui::CheckBox::EventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

int sliderAddEventListener(lua_State* L) {
    return listener<ui::Slider>(
        L, "ccui.Slider", "addEventListener", "'addEventListener' function of Slider",
        false, [](ui::Slider* slider, int handler) {
            slider->addEventListener([handler](Ref* sender, ui::Slider::EventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

int textFieldAddEventListener(lua_State* L) {
    return listener<ui::TextField>(
        L, "ccui.TextField", "addEventListener",
        "'addEventListener' function of TextField", false,
        [](ui::TextField* field, int handler) {
            field->addEventListener([handler](Ref* sender, ui::TextField::EventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

int pageViewAddEventListener(lua_State* L) {
    return listener<ui::PageView>(
        L, "ccui.PageView", "addEventListener",
        "'addEventListener' function of PageView", false,
        [](ui::PageView* view, int handler) {
            view->addEventListener([handler](Ref* sender, ui::PageView::EventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

// Scroll events, on a scroll view or (through the scroll view's own member)
// on a list view.
void installScrollCallback(ui::ScrollView* view, int handler) {
    view->addEventListener([handler](Ref* sender, ui::ScrollView::EventType type) {
        handleUIEvent(handler, sender, static_cast<int>(type));
    });
}

int scrollViewAddEventListener(lua_State* L) {
    return listener<ui::ScrollView>(L, "ccui.ScrollView", "addEventListener",
                                    "'addEventListener' function of ScrollView",
                                    false, installScrollCallback);
}

int listViewAddEventListener(lua_State* L) {
    return listener<ui::ListView>(
        L, "ccui.ListView", "addEventListener",
        "'addEventListener' function of ListView", false,
        [](ui::ListView* view, int handler) {
            view->addEventListener([handler](Ref* sender, ui::ListView::EventType type) {
                handleUIEvent(handler, sender, static_cast<int>(type));
            });
        });
}

int listViewAddScrollViewEventListener(lua_State* L) {
    return listener<ui::ListView>(
        L, "ccui.ListView", "addScrollViewEventListener",
        "'addScrollViewEventListener' function of ListView", false,
        [](ui::ListView* view, int handler) { installScrollCallback(static_cast<ui::ScrollView*>(view), handler); });
}

// A margin field: nil counts 0, anything else goes through Lua's number
// conversion (0 for what is not a number). The read may run metamethods.
float marginField(lua_State* L, const char* name) {
    lua_getfield(L, 2, name);
    const float value = lua_isnil(L, -1) ? 0.0f : static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

int layoutParameterSetMargin(lua_State* L) {
    return bind::run(L, "setMargin", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 1) {
            return err.count("'setMargin' function of LayoutParameter", argc, 1, bind::kCountManual);
        }
        auto* parameter = bind::self<ui::LayoutParameter>(L, "ccui.LayoutParameter");
        if (!parameter) {
            return err.badSelf("setMargin");
        }
        // A value that cannot be indexed raises Lua's own error here; nothing
        // with a destructor is alive.
        const float left = marginField(L, "left");
        const float top = marginField(L, "top");
        const float right = marginField(L, "right");
        const float bottom = marginField(L, "bottom");
        parameter->setMargin(ui::Margin(left, top, right, bottom));
        return 0;
    });
}

int layoutParameterGetMargin(lua_State* L) {
    return bind::run(L, "getMargin", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count("'getMargin' function of LayoutParameter", argc, 0, bind::kCountManual);
        }
        auto* parameter = bind::self<ui::LayoutParameter>(L, "ccui.LayoutParameter");
        if (!parameter) {
            return err.badSelf("getMargin");
        }
        const ui::Margin& margin = parameter->getMargin();
        lua_newtable(L);
        const struct {
            const char* name;
            float value;
        } fields[] = {{"left", margin.left}, {"top", margin.top}, {"right", margin.right}, {"bottom", margin.bottom}};
        for (const auto& field : fields) {
            lua_pushnumber(L, field.value);
            lua_setfield(L, -2, field.name);
        }
        return 1;
    });
}

// --- the focus listener ---

constexpr const char* kFocusListener = "cc.EventListenerFocus";

void bindFocusCallback(EventListenerFocus* listener, int handler) {
    listener->onFocusChanged = [handler](ui::Widget* lost, ui::Widget* got) {
        if (handler == 0) {
            return;
        }
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        lua_State* L = stack ? stack->getLuaState() : nullptr;
        if (!L) {
            return;
        }
        stack->enter([&] {
            bind::pushObject<ui::Widget>(L, "ccui.Widget", lost);
            bind::pushObject<ui::Widget>(L, "ccui.Widget", got);
            return stack->executeFunctionByHandler(handler, 2);
        });
    };
}

int focusCreate(lua_State* L) {
    return bind::run(L, "create", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count("cc.EventListenerFocus:create", argc, 0, bind::kCountManual);
        }
        EventListenerFocus* listener = EventListenerFocus::create();
        if (!listener) {
            return 0;
        }
        bind::pushObject<EventListenerFocus>(L, kFocusListener, listener);
        return 1;
    });
}

int focusRegisterScriptHandler(lua_State* L) {
    return bind::run(L, "registerScriptHandler", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 1) {
            return err.count("cc.EventListenerFocus:registerScriptHandler", argc, 1, bind::kCountManual);
        }
        auto* listener = bind::self<EventListenerFocus>(L, kFocusListener);
        if (!listener) {
            return err.badSelf("registerScriptHandler");
        }
        const int handler = toluafix_ref_function(L, 2, 0);
        ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, Kind::LISTENER_FOCUS);
        bindFocusCallback(listener, handler);
        return 0;
    });
}

int focusClone(lua_State* L) {
    return bind::run(L, "clone", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count("cc.EventListenerFocus:clone", argc, 0, bind::kCountManual);
        }
        EventListenerFocus* copy = EventListenerFocus::create();
        if (!copy) {
            return 0;
        }
        // A nil or destroyed self gives a listener without a function.
        auto* source = bind::self<EventListenerFocus>(L, kFocusListener);
        const int handler = source ? ScriptHandlerMgr::getInstance()->getObjectHandler(source, Kind::LISTENER_FOCUS)
                                   : 0;
        if (handler != 0) {
            const int second = LuaEngine::getInstance()->reallocateScriptHandler(handler);
            ScriptHandlerMgr::getInstance()->addObjectHandler(copy, second, Kind::LISTENER_FOCUS);
            bindFocusCallback(copy, second);
        }
        bind::pushObject<EventListenerFocus>(L, kFocusListener, copy);
        return 1;
    });
}

} // namespace
} // namespace kiln

int register_all_kiln_ui_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    using namespace kiln;
    static const luaL_Reg widget[] = {{"addTouchEventListener", widgetAddTouchEventListener},
                                      {"addClickEventListener", widgetAddClickEventListener},
                                      {nullptr, nullptr}};
    static const luaL_Reg checkBox[] = {{"addEventListener", checkBoxAddEventListener}, {nullptr, nullptr}};
    static const luaL_Reg slider[] = {{"addEventListener", sliderAddEventListener}, {nullptr, nullptr}};
    static const luaL_Reg textField[] = {{"addEventListener", textFieldAddEventListener}, {nullptr, nullptr}};
    static const luaL_Reg pageView[] = {{"addEventListener", pageViewAddEventListener}, {nullptr, nullptr}};
    static const luaL_Reg scrollView[] = {{"addEventListener", scrollViewAddEventListener}, {nullptr, nullptr}};
    static const luaL_Reg listView[] = {{"addEventListener", listViewAddEventListener},
                                        {"addScrollViewEventListener", listViewAddScrollViewEventListener},
                                        {nullptr, nullptr}};
    static const luaL_Reg layoutParameter[] = {
        {"setMargin", layoutParameterSetMargin}, {"getMargin", layoutParameterGetMargin}, {nullptr, nullptr}};
    bind::addFunctions(L, "ccui.Widget", widget);
    bind::addFunctions(L, "ccui.CheckBox", checkBox);
    bind::addFunctions(L, "ccui.Slider", slider);
    bind::addFunctions(L, "ccui.TextField", textField);
    bind::addFunctions(L, "ccui.PageView", pageView);
    bind::addFunctions(L, "ccui.ScrollView", scrollView);
    bind::addFunctions(L, "ccui.ListView", listView);
    bind::addFunctions(L, "ccui.LayoutParameter", layoutParameter);
    register_all_kiln_ui_editbox_manual(L);
    return 0;
}

int register_ui_moudle(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_kiln_ui(L);
        register_all_kiln_ui_manual(L);
        register_all_kiln_experimental_video(L);
        register_all_kiln_experimental_video_manual(L);
        static const luaL_Reg focus[] = {{"create", kiln::focusCreate},
                                         {"registerScriptHandler", kiln::focusRegisterScriptHandler},
                                         {"clone", kiln::focusClone},
                                         {nullptr, nullptr}};
        kiln::bind::addFunctions(L, kiln::kFocusListener, focus);
    }
    lua_pop(L, 1);
    return 1;
}
