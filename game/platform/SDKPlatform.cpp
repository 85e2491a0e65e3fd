/*
 * Drives the store channel SDK for the scripts and turns its delegate callbacks into script
 * callbacks. All state lives in m_data: script callback ids under the three callback keys, plus
 * any role or free-form data the scripts set. Each request reads a callback id from its argument
 * dictionary, stores it, and then calls the shared StoreChannelSdk. Results come back through the
 * zq callbacks, which look the ids up again and reply through PlatformManager::callbackToLua with
 * a small result dictionary.
 */
#include "tarn/platform/SDKPlatform.h"

#include <cmath>
#include <cstdlib>

#include "core/Log.h"
#include "tarn/common/GameSettings.h"
#include "tarn/platform/PlatformManager.h"
#include "tarn/platform/StoreChannelSdk.h"

namespace kiln {

namespace {

const char* const kInitCallback = "platform_init_callback";
const char* const kLoginCallback = "platform_login_callback";
const char* const kPayCallback = "platform_pay_callback";

// One row for each known payment code: the result text the script receives, and a reason that is
// only logged.
struct PayOutcome {
    int code;
    const char* result;
    const char* reason;
};

// The title of every failure is "购买失败回调"; the reason goes to the log only.
const PayOutcome kPayOutcomes[] = {
    {0, "success", "发放道具吧"},
    {999, "tokenover", "非法访问，可能用户已经下线"},
    {1001, "fail", "该用户禁止访问"},
    {1002, "fail", "该用户不存在"},
    {1003, "fail", "必选参数丢失"},
    {1004, "fail", "ZQ币余额不足"},
    {1005, "fail", "该游戏数据不存在"},
    {1006, "fail", "开发者数据不存在"},
    {1007, "fail", "该区数据不存在"},
    {1008, "fail", "系统错误"},
    {1009, "fail", "购买失败"},
    {1010, "fail", "与开发商服务器通信失败，如果长时间未收到商品请联系渠道客服"},
    {1011, "fail", "开发商服务器未成功处理该订单，如果长时间未收到商品请联系渠道客服"},
};

PlatformValue resultDictionary(const char* key, const char* value) {
    PlatformValue dictionary = PlatformValue::dictionary();
    dictionary.set(key, PlatformValue::string(value));
    return dictionary;
}

// A number as an integer; a text as the leading integer atoi reads.
int asInteger(const PlatformValue& value) {
    if (value.kind() == PlatformValue::Kind::STRING) {
        return std::atoi(value.text().c_str());
    }
    if (value.kind() == PlatformValue::Kind::NUMBER) {
        return static_cast<int>(std::lround(value.doubleValue()));
    }
    return 0;
}

// A number goes through asInteger first, so 7.6 becomes "8"; any other kind gives the empty text.
std::string asText(const PlatformValue& value) {
    if (value.kind() == PlatformValue::Kind::STRING) {
        return value.text();
    }
    if (value.kind() == PlatformValue::Kind::NUMBER) {
        return std::to_string(asInteger(value));
    }
    return std::string();
}

} // namespace

SDKPlatform::SDKPlatform() = default;

SDKPlatform::~SDKPlatform() {
    // Detaches from the SDK so that no later callback reaches a destroyed object; if the SDK holds
    // another delegate, it keeps it.
    StoreChannelSdk::share()->forgetDelegate(this);
}

const PlatformValue* SDKPlatform::dataFor(const std::string& key) const {
    auto it = m_data.find(key);
    return it == m_data.end() ? nullptr : &it->second;
}

int SDKPlatform::callbackId(const std::string& key) const {
    const PlatformValue* value = dataFor(key);
    return value ? asInteger(*value) : 0;
}

void SDKPlatform::remove(const std::string& key) {
    m_data.erase(key);
}

void SDKPlatform::setCallBack(const std::string& key, int id) {
    // Replacing a callback releases the previous positive id, so only one id stays retained for
    // each key.
    int old = callbackId(key);
    if (old > 0) {
        PlatformManager::destroyLuaFunction(old);
    }
    m_data[key] = PlatformValue::integer(id);
}

void SDKPlatform::platformInit(const PlatformValue& args) {
    const PlatformValue* callback = args.get("callback");
    // The init callback is stored directly rather than through setCallBack, and is released once
    // the SDK reports ready.
    m_data[kInitCallback] = PlatformValue::integer(callback ? asInteger(*callback) : 0);
    GameSettings* settings = GameSettings::getInstance();
    StoreChannelSdk* sdk = StoreChannelSdk::share();
    sdk->setupWithDelegate(this, settings->getStoreAppId(), settings->getStoreAppKey());
    sdk->startZQSDK();
}

void SDKPlatform::platformLogin(const PlatformValue& args) {
    const PlatformValue* callback = args.get("callback");
    setCallBack(kLoginCallback, callback ? asInteger(*callback) : 0);
    StoreChannelSdk* sdk = StoreChannelSdk::share();
    // A session that is still open is closed first, so every request starts a fresh login.
    if (sdk->loginState() != 0) {
        sdk->logout();
    }
    sdk->login();
}

void SDKPlatform::platformLogout(const PlatformValue&) {
    StoreChannelSdk::share()->logout();
}

void SDKPlatform::platformPay(const PlatformValue& args) {
    const PlatformValue* price = args.get("price");
    const PlatformValue* order = args.get("order");
    const PlatformValue* name = args.get("name");
    const PlatformValue* callback = args.get("callback");
    setCallBack(kPayCallback, callback ? asInteger(*callback) : 0);
    // The script gives hundredths and the SDK takes whole units: a price that
    // is no whole number of units is refused rather than cut (0.99 would
    // become nothing).
    const int hundredths = price ? asInteger(*price) : 0;
    // A missing price reads as 0, passes this check and reaches the SDK as 0 units; 650 is
    // refused, and 600 is sent as 6.
    if (hundredths % 100 != 0) {
        log("platformPay: the price %d hundredths is not a whole number of units; not paid", hundredths);
        // The pay callback is kept after this reply; the next platformPay replaces it and releases
        // it.
        PlatformManager::callbackToLua(callbackId(kPayCallback), resultDictionary("result", "fail"), false);
        return;
    }
    // Role and zone come from data set earlier through platformSetRoleData or platformSetData;
    // unset values go out as empty text and zone 0.
    const PlatformValue* roleId = dataFor("roleId");
    const PlatformValue* zoneId = dataFor("zoneId");
    StoreChannelSdk::share()->exchangeGoods(hundredths / 100, order ? asText(*order) : std::string(),
                                            name ? asText(*name) : std::string(),
                                            roleId ? asText(*roleId) : std::string(),
                                            zoneId ? asInteger(*zoneId) : 0);
}

void SDKPlatform::platformSetRoleData(const PlatformValue& args) {
    // Each of the five keys is copied when present and erased when absent, so every call replaces
    // the whole role record.
    for (const char* key : {"roleId", "roleName", "roleLv", "zoneId", "zoneName"}) {
        if (const PlatformValue* value = args.get(key)) {
            m_data[key] = *value;
        } else {
            remove(key);
        }
    }
}

void SDKPlatform::platformSetData(const PlatformValue& args) {
    const PlatformValue* key = args.get("key");
    if (!key) {
        return;
    }
    const PlatformValue* value = args.get("value");
    // A numeric key becomes its integer text, so key 5 is stored under "5"; a missing value erases
    // the entry.
    std::string name = asText(*key);
    if (value) {
        m_data[name] = *value;
    } else {
        remove(name);
    }
}

bool SDKPlatform::handleOpenURL(const std::string& url) {
    StoreChannelSdk::share()->alixPayResult(url);
    return true;
}

void SDKPlatform::zqDylibLoadSucceedCallBack() {
    PlatformManager::callbackToLua(callbackId(kInitCallback), resultDictionary("tag", "success"), true);
}

void SDKPlatform::zqLoginSuccessCallBack(const std::string& token, const std::function<void(bool)>& completion) {
    // The SDK hears once that the token was taken, before the scripts see it.
    if (completion) {
        completion(true);
    }
    PlatformValue dictionary = resultDictionary("result", "success");
    dictionary.set("id", PlatformValue::string(token));
    PlatformManager::callbackToLua(callbackId(kLoginCallback), dictionary, false);
}

void SDKPlatform::zqCenterDidCloseCallBack() {
    // Closing the center while still logged out reaches the login callback as a failure; a close
    // after login sends nothing.
    if (StoreChannelSdk::share()->loginState() == 0) {
        PlatformManager::callbackToLua(callbackId(kLoginCallback), resultDictionary("result", "fail"), false);
    }
}

void SDKPlatform::zqCenterDidShowCallBack() {}

void SDKPlatform::zqLogOffCallBack() {
    log("注销回调");
}

void SDKPlatform::zqPayResultCallBack(int code) {
    const char* result = "fail";
    // An unknown code keeps the result "fail" with an empty title and reason, so scripts still
    // hear of a failure; code 999 gives "tokenover".
    const char* title = "";
    const char* reason = "";
    for (const PayOutcome& outcome : kPayOutcomes) {
        if (outcome.code == code) {
            result = outcome.result;
            title = code == 0 ? "购买成功回调" : "购买失败回调";
            reason = outcome.reason;
            break;
        }
    }
    log("%s", title);
    log("%s", reason);
    // The id is not released, so it also serves any later pay result until platformPay stores a
    // new one.
    PlatformManager::callbackToLua(callbackId(kPayCallback), resultDictionary("result", result), false);
}

} // namespace kiln
