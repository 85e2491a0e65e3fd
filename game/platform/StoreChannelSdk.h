#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kiln {

class StoreChannelDelegate;

// In-house stand-in for the store channel's closed login and payment SDK.
// It offers the SDK's calls, records each of them, and lets tests choose
// every outcome by firing the SDK's delegate callbacks themselves. Prices
// are in whole units of the currency.
class StoreChannelSdk {
public:
    struct Payment {
        int price = 0;
        std::string billNo;
        std::string billTitle;
        std::string roleId;
        int zoneId = 0;
    };

    static StoreChannelSdk* share();
    // Forgets the delegate, the state and the record.
    static void reset();

    // The SDK's calls.
    void setupWithDelegate(StoreChannelDelegate* delegate, int appId, const std::string& appKey);
    void startZQSDK();
    int loginState() const { return _loginState; }
    void login();
    void logout();
    void exchangeGoods(int price, const std::string& billNo, const std::string& billTitle,
                       const std::string& roleId, int zoneId);
    void alixPayResult(const std::string& url);
    // A delegate going away stops the callbacks to it.
    void forgetDelegate(StoreChannelDelegate* delegate);

    // What the game did, one entry per call ("setup", "start", "login",
    // "logout", "pay", "url:<url>").
    const std::vector<std::string>& calls() const { return _calls; }
    const std::vector<Payment>& payments() const { return _payments; }
    StoreChannelDelegate* delegate() const { return _delegate; }
    int appId() const { return _appId; }
    // Whether the application key handed over matches `key` (the key itself
    // is not given out).
    bool appKeyEquals(const std::string& key) const { return _appKey == key; }
    // How often the game answered the login completion, and with what.
    const std::vector<bool>& loginCompletions() const { return _loginCompletions; }

    // Outcomes, as the SDK would report them to its delegate.
    void setLoginState(int state) { _loginState = state; }
    void fireReady();
    // Sets the login state to 1 and reports the token.
    void fireLoginSuccess(const std::string& token);
    void fireCenterClosed();
    void fireCenterShown();
    // Sets the login state to 0 and reports the log-off.
    void fireLogOff();
    void firePayResult(int code);

private:
    StoreChannelSdk() = default;

    StoreChannelDelegate* _delegate = nullptr;
    int _appId = 0;
    std::string _appKey;
    int _loginState = 0;
    std::vector<std::string> _calls;
    std::vector<Payment> _payments;
    std::vector<bool> _loginCompletions;
};

} // namespace kiln
