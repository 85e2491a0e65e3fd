#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/PlatformValue.h"
#include "tarn/platform/StoreChannelDelegate.h"

namespace kiln {

// The one object that drives the store channel's SDK for the scripts and
// receives its callbacks. Script callbacks are kept as bridge function ids
// in `m_data`, beside the role data the scripts set.
class SDKPlatform : public StoreChannelDelegate {
public:
    SDKPlatform();
    ~SDKPlatform() override;

    // Each takes the dictionary the script passed.
    void platformInit(const PlatformValue& args);
    void platformLogin(const PlatformValue& args);
    void platformLogout(const PlatformValue& args);
    void platformPay(const PlatformValue& args);
    void platformSetRoleData(const PlatformValue& args);
    void platformSetData(const PlatformValue& args);

    // Releases the id stored under `key` when it is above 0, then stores `id`.
    void setCallBack(const std::string& key, int id);

    // URLs opened into the application go to the SDK; answers YES.
    bool handleOpenURL(const std::string& url);

    // The stored value under `key`, or null.
    const PlatformValue* dataFor(const std::string& key) const;

    void zqDylibLoadSucceedCallBack() override;
    void zqLoginSuccessCallBack(const std::string& token, const std::function<void(bool)>& completion) override;
    void zqCenterDidCloseCallBack() override;
    void zqCenterDidShowCallBack() override;
    void zqLogOffCallBack() override;
    void zqPayResultCallBack(int code) override;

private:
    int callbackId(const std::string& key) const;
    void remove(const std::string& key);

    std::map<std::string, PlatformValue> m_data;
};

} // namespace kiln
