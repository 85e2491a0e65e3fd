#include "extra/platform/NativeHost.h"

extern "C" {
#include <lua.h>
}

#include "core/ScriptEngineManager.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaStack.h"

namespace kiln::extra {
namespace {

NativeHost* s_host = nullptr;

NativeHost::Hooks& hookStore() {
    static NativeHost::Hooks hooks;
    return hooks;
}

} // namespace

NativeHost* NativeHost::sharedInstance() {
    if (!s_host) {
        s_host = new NativeHost();
    }
    return s_host;
}

void NativeHost::purgeSharedInstance() {
    delete s_host;
    s_host = nullptr;
}

NativeHost::~NativeHost() {
    hideActivityIndicator();
    removeAlertView();
}

void NativeHost::showActivityIndicator(int style) {
    if (_indicatorShown) {
        return;
    }
    _indicatorShown = true;
    _indicatorStyle = style;
}

void NativeHost::hideActivityIndicator() {
    _indicatorShown = false;
}

bool NativeHost::createAlertView(const std::string& title, const std::string& message, const char* cancelButtonTitle) {
    if (_alert) {
        return false;
    }
    _alert = std::make_unique<Alert>();
    _alert->title = title;
    _alert->message = message;
    if (cancelButtonTitle) {
        _alert->buttons.emplace_back(cancelButtonTitle);
        _alert->hasCancelButton = true;
    }
    return true;
}

int NativeHost::addAlertButton(const std::string& title) {
    if (!_alert) {
        return 0;
    }
    _alert->buttons.push_back(title);
    return static_cast<int>(_alert->buttons.size()) - 1;
}

void NativeHost::showAlertViewWithLuaListener(int listener) {
    if (!_alert) {
        return;
    }
    removeAlertViewLuaListener();
    _luaListener = listener;
    _delegate = nullptr;
    _alert->shown = true;
}

void NativeHost::showAlertViewWithDelegate(AlertViewDelegate* delegate) {
    if (!_alert) {
        return;
    }
    _delegate = delegate;
    removeAlertViewLuaListener();
    _alert->shown = true;
}

void NativeHost::cancelAlertView() {
    if (_alert) {
        removeAlertView();
    }
}

void NativeHost::removeAlertView() {
    if (!_alert) {
        return;
    }
    _alert.reset();
    removeAlertViewLuaListener();
    _delegate = nullptr;
}

void NativeHost::removeAlertViewLuaListener() {
    if (_luaListener != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptHandler(_luaListener);
        }
        _luaListener = 0;
    }
}

bool NativeHost::clickButton(int buttonIndex) {
    if (!_alert || !_alert->shown || buttonIndex < 0 || buttonIndex >= static_cast<int>(_alert->buttons.size())) {
        return false;
    }
    if (_delegate) {
        _delegate->alertViewClickedButtonAtIndex(buttonIndex);
    }
    if (_luaListener != 0) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (LuaStack* stack = engine ? engine->getLuaStack() : nullptr) {
            lua_State* L = stack->getLuaState();
            stack->clean();
            lua_newtable(L);
            lua_pushstring(L, "clicked");
            lua_setfield(L, -2, "action");
            lua_pushinteger(L, buttonIndex + 1);
            lua_setfield(L, -2, "buttonIndex");
            stack->executeFunctionByHandler(_luaListener, 1);
        }
    }
    // A listener serves one alert only.
    removeAlertView();
    return true;
}

void NativeHost::setHooks(const Hooks& hooks) {
    hookStore() = hooks;
}

void NativeHost::resetHooks() {
    hookStore() = Hooks();
}

const NativeHost::Hooks& NativeHost::hooks() {
    return hookStore();
}

} // namespace kiln::extra
