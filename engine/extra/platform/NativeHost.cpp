/*
 * Holds the one modal alert: createAlertView and addAlertButton fill it, the first show presents
 * it to the alert hook or to the log plus an overlay, and a later show only swaps who hears the
 * click. Answers from the hook or the overlay go through answerLater to a later frame, where
 * clickButton tells the delegate, then the Lua listener, and removes the alert. Each new alert
 * bumps _alertSerial, and deferred work holds a weak copy of _alive, so an answer for a replaced
 * alert or a deleted host is dropped. Hooks live in one function-local static shared by every
 * host.
 */
#include "extra/platform/NativeHost.h"

extern "C" {
#include <lua.h>
}

#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "extra/platform/AlertOverlay.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

namespace kiln::extra {
namespace {

// Created lazily by sharedInstance and deleted by purgeSharedInstance.
NativeHost* s_host = nullptr;

NativeHost::Hooks& hookStore() {
    // A function-local static, so the hooks exist on first use no matter when other statics are
    // initialized.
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
    // Removing the alert also dismisses the overlay; destroying the object then expires _alive, so
    // queued answers find it gone.
    hideActivityIndicator();
    removeAlertView();
}

void NativeHost::showActivityIndicator(int style) {
    // A second show while shown keeps the first style.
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
    // Only one alert at a time: the existing one keeps its texts and buttons.
    if (_alert) {
        return false;
    }
    _alert = std::make_unique<Alert>();
    // A new serial per alert: an answer queued for serial 3 is ignored once alert 4 exists.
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
    // The index is the button's position: after a cancel button "Cancel", adding "OK" answers 1.
    return static_cast<int>(_alert->buttons.size()) - 1;
}

void NativeHost::showAlertViewWithLuaListener(int listener) {
    if (!_alert) {
        return;
    }
    // Only one Lua handler is kept, so any earlier one is released before being replaced, and the
    // delegate is cleared.
    removeAlertViewLuaListener();
    _luaListener = listener;
    _delegate = nullptr;
    // Only the first show presents the alert; showing again changes the receiver without a second
    // overlay or hook call.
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
        // A non-negative hook answer is pressed in a later frame; -1 leaves the alert up for
        // someone to press.
        if (answer >= 0) {
            answerLater(answer);
        }
        return;
    }
    std::string buttons;
    for (const std::string& b : _alert->buttons) {
        // Titles are joined as "[Cancel] [OK]" for the log line.
        buttons += (buttons.empty() ? "[" : "] [") + b;
    }
    if (!buttons.empty()) {
        buttons += "]";
    }
    log("Native: alert \"%s\": \"%s\" %s", _alert->title.c_str(), _alert->message.c_str(), buttons.c_str());
    showOverlay();
}

bool NativeHost::showOverlay() {
    removeOverlay();
    if (!AlertOverlay::canShow()) {
        return false;
    }
    // The weak copy and the serial let the overlay's callback do nothing once this host is deleted
    // or another alert has replaced this one.
    std::weak_ptr<char> alive = _alive;
    int serial = _alertSerial;
    // The choice is the click of a later frame: the overlay is in the middle
    // of the player's event then, and the listener may end it.
    _overlay = AlertOverlay::present(_alert->title, _alert->message, _alert->buttons, _alert->hasCancelButton,
                                     [this, alive, serial](int buttonIndex) {
                                         if (!alive.expired() && _alert && _alertSerial == serial) {
                                             answerLater(buttonIndex);
                                         }
                                     });
    if (!_overlay) {
        log("Native: the alert \"%s\" cannot be drawn; it stays up until the game removes it",
            _alert->title.c_str());
        return false;
    }
    return true;
}

Node* NativeHost::getOverlay() const {
    Director* director = Director::peekInstance();
    // The director owns the overlay and may be gone or have dropped it, so the pointer is only
    // handed out while the director still has it.
    return director && director->hasOverlay(_overlay) ? _overlay : nullptr;
}

void NativeHost::removeOverlay() {
    // Called with a null or already removed overlay too; the pointer is cleared either way.
    AlertOverlay::dismiss(_overlay);
    _overlay = nullptr;
}

void NativeHost::answerLater(int buttonIndex) {
    std::weak_ptr<char> alive = _alive;
    int serial = _alertSerial;
    // Queued for a later frame on the main thread; by then the host or alert may have changed, so
    // the checks run again there.
    Director::getInstance()->getScheduler()->performFunctionInKilnThread([this, alive, serial, buttonIndex] {
        if (!alive.expired() && _alert && _alertSerial == serial) {
            clickButton(buttonIndex);
        }
    });
}

void NativeHost::cancelAlertView() {
    if (_alert) {
        // Cancelling removes the alert without any click, so neither the delegate nor the Lua
        // listener hears about it.
        removeAlertView();
    }
}

void NativeHost::removeAlertView() {
    if (!_alert) {
        return;
    }
    _alert.reset();
    removeOverlay();
    removeAlertViewLuaListener();
    _delegate = nullptr;
}

void NativeHost::removeAlertViewLuaListener() {
    if (_luaListener != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            // The handler is released only when a script engine exists, but the stored id is
            // cleared in both cases.
            engine->removeScriptHandler(_luaListener);
        }
        _luaListener = 0;
    }
}

bool NativeHost::clickButton(int buttonIndex) {
    // An alert that was created but not yet shown takes no clicks.
    if (!_alert || !_alert->shown || buttonIndex < 0 || buttonIndex >= static_cast<int>(_alert->buttons.size())) {
        return false;
    }
    // The delegate and the listener may remove the alert, end this host or
    // show the next alert: nothing of this one is used after them unchecked.
    std::weak_ptr<char> alive = _alive;
    const int serial = _alertSerial;
    // alive is a local copy, so reading it stays valid even if a callback deletes this host; the
    // check covers deletion, removal and a newer alert.
    auto sameAlert = [this, &alive, serial] { return !alive.expired() && _alert && _alertSerial == serial; };
    if (_delegate) {
        // The delegate hears first; the Lua listener runs only if the delegate left the same alert
        // in place.
        _delegate->alertViewClickedButtonAtIndex(buttonIndex);
    }
    if (sameAlert() && _luaListener != 0) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (LuaStack* stack = engine ? engine->getLuaStack() : nullptr) {
            lua_State* L = stack->getLuaState();
            // Lua gets a table {action="clicked", buttonIndex=...} with a 1-based index: a click
            // on button 0 arrives as 1.
            stack->enter([&] {
                stack->clean();
                lua_newtable(L);
                lua_pushstring(L, "clicked");
                lua_setfield(L, -2, "action");
                lua_pushinteger(L, buttonIndex + 1);
                lua_setfield(L, -2, "buttonIndex");
                return stack->executeFunctionByHandler(_luaListener, 1);
            });
        }
    }
    // A listener serves one alert only.
    if (sameAlert()) {
        // Removal only when the alert is still this one, so an alert the receiver showed next
        // stays up.
        removeAlertView();
    }
    return true;
}

void NativeHost::setHooks(const Hooks& hooks) {
    // All hooks are replaced at once; empty ones bring back the built-in behaviour.
    hookStore() = hooks;
}

void NativeHost::resetHooks() {
    hookStore() = Hooks();
}

const NativeHost::Hooks& NativeHost::hooks() {
    return hookStore();
}

} // namespace kiln::extra
