/*
 * Holds the store channel SDK as a singleton made on first use. It records each request in _calls
 * and each payment in _payments, and keeps the delegate and the login state. The fire methods act
 * as the SDK's side: each calls the matching delegate callback when a delegate is set. Login
 * success and log-off update the login state first, so the delegate sees the new state.
 */
#include "tarn/platform/StoreChannelSdk.h"

#include "tarn/platform/StoreChannelDelegate.h"

namespace kiln {

namespace {

StoreChannelSdk* s_sdk = nullptr;

} // namespace

StoreChannelSdk* StoreChannelSdk::share() {
    if (!s_sdk) {
        s_sdk = new StoreChannelSdk();
    }
    return s_sdk;
}

// Deletes the singleton; the next share call makes a new object.
void StoreChannelSdk::reset() {
    delete s_sdk;
    s_sdk = nullptr;
}

void StoreChannelSdk::setupWithDelegate(StoreChannelDelegate* delegate, int appId, const std::string& appKey) {
    _delegate = delegate;
    _appId = appId;
    _appKey = appKey;
    _calls.push_back("setup");
}

void StoreChannelSdk::startZQSDK() {
    _calls.push_back("start");
}

void StoreChannelSdk::login() {
    _calls.push_back("login");
}

void StoreChannelSdk::logout() {
    _loginState = 0;
    _calls.push_back("logout");
}

void StoreChannelSdk::exchangeGoods(int price, const std::string& billNo, const std::string& billTitle,
                                    const std::string& roleId, int zoneId) {
    _payments.push_back({price, billNo, billTitle, roleId, zoneId});
    _calls.push_back("pay");
}

void StoreChannelSdk::alixPayResult(const std::string& url) {
    _calls.push_back("url:" + url);
}

void StoreChannelSdk::forgetDelegate(StoreChannelDelegate* delegate) {
    // Only the matching delegate is cleared, so tearing down an older delegate cannot detach a
    // newer one.
    if (_delegate == delegate) {
        _delegate = nullptr;
    }
}

void StoreChannelSdk::fireReady() {
    if (_delegate) {
        _delegate->zqDylibLoadSucceedCallBack();
    }
}

void StoreChannelSdk::fireLoginSuccess(const std::string& token) {
    _loginState = 1;
    if (_delegate) {
        // The completion records the delegate's answer in _loginCompletions.
        _delegate->zqLoginSuccessCallBack(token, [this](bool taken) { _loginCompletions.push_back(taken); });
    }
}

void StoreChannelSdk::fireCenterClosed() {
    if (_delegate) {
        _delegate->zqCenterDidCloseCallBack();
    }
}

void StoreChannelSdk::fireCenterShown() {
    if (_delegate) {
        _delegate->zqCenterDidShowCallBack();
    }
}

void StoreChannelSdk::fireLogOff() {
    _loginState = 0;
    if (_delegate) {
        _delegate->zqLogOffCallBack();
    }
}

void StoreChannelSdk::firePayResult(int code) {
    if (_delegate) {
        _delegate->zqPayResultCallBack(code);
    }
}

} // namespace kiln
