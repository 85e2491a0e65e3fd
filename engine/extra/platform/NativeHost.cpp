#include "extra/platform/NativeHost.h"

extern "C" {
#include <lua.h>
}

#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "extra/platform/NativeAlertDialog.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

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
    ++_alertSerial;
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
    bool again = _alert->shown;
    _alert->shown = true;
    if (!again) {
        present();
    }
}

void NativeHost::showAlertViewWithDelegate(AlertViewDelegate* delegate) {
    if (!_alert) {
        return;
    }
    _delegate = delegate;
    removeAlertViewLuaListener();
    bool again = _alert->shown;
    _alert->shown = true;
    if (!again) {
        present();
    }
}

void NativeHost::present() {
    if (const auto& hook = hooks().alert) {
        int answer = hook(*_alert);
        if (answer >= 0) {
            answerLater(answer);
        }
        return;
    }
    if (NativeAlertDialog::canShow()) {
        // The dialog waits for the user; it opens from the next frame's
        // update, so the script that showed it finishes first.
        std::weak_ptr<char> alive = _alive;
        int serial = _alertSerial;
        Director::getInstance()->getScheduler()->performFunctionInKilnThread([this, alive, serial] {
            if (alive.expired() || !_alert || _alertSerial != serial) {
                return;
            }
            Alert shown = *_alert;
            int chosen = NativeAlertDialog::show(shown.title, shown.message, shown.buttons, shown.hasCancelButton);
            if (alive.expired() || !_alert || _alertSerial != serial) {
                return;
            }
            if (chosen < 0 && shown.hasCancelButton) {
                chosen = 0;  // closed: as the cancel button
            }
            if (chosen >= 0) {
                clickButton(chosen);
            } else {
                log("Native: the alert \"%s\" was closed without a choice", shown.title.c_str());
                removeAlertView();
            }
        });
        return;
    }
    std::string buttons;
    for (const std::string& b : _alert->buttons) {
        buttons += (buttons.empty() ? "[" : "] [") + b;
    }
    if (!buttons.empty()) {
        buttons += "]";
    }
    log("Native: alert \"%s\": \"%s\" %s", _alert->title.c_str(), _alert->message.c_str(), buttons.c_str());
}

void NativeHost::answerLater(int buttonIndex) {
    std::weak_ptr<char> alive = _alive;
    int serial = _alertSerial;
    Director::getInstance()->getScheduler()->performFunctionInKilnThread([this, alive, serial, buttonIndex] {
        if (!alive.expired() && _alert && _alertSerial == serial) {
            clickButton(buttonIndex);
        }
    });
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
