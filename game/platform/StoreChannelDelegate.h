#pragma once

#include <functional>
#include <string>

namespace kiln {

// The callbacks the store channel's SDK makes into its delegate, all on the
// main thread.
class StoreChannelDelegate {
public:
    virtual ~StoreChannelDelegate() = default;

    // The SDK is set up and ready.
    virtual void zqDylibLoadSucceedCallBack() = 0;
    // Login succeeded with `token`; `completion` tells the SDK the game took it.
    virtual void zqLoginSuccessCallBack(const std::string& token, const std::function<void(bool)>& completion) = 0;
    virtual void zqCenterDidCloseCallBack() = 0;
    virtual void zqCenterDidShowCallBack() = 0;
    virtual void zqLogOffCallBack() = 0;
    // A payment finished with `code` (0 success, 999 token over, 1001... failures).
    virtual void zqPayResultCallBack(int code) = 0;
};

} // namespace kiln
