#pragma once

#include <string>

namespace kiln {

class PlatformValue;
class SDKPlatform;

// The scripts' door to the store channel: class methods reached through the
// class-method bridge ("PlatformManager"), forwarded to the one SDKPlatform.
class PlatformManager {
public:
    // Makes the class and its methods known to the class-method bridge.
    static void registerClass();

    static void platformInit(const PlatformValue& args);
    static void platformLogin(const PlatformValue& args);
    static void platformLogout(const PlatformValue& args);
    static void platformPay(const PlatformValue& args);
    static void platformSetRoleData(const PlatformValue& args);
    static void platformSetData(const PlatformValue& args);

    // Hands `dictionary` as pretty-printed JSON to the script function
    // `functionId`; releases the id afterwards when `release` is true.
    static void callbackToLua(int functionId, const PlatformValue& dictionary, bool release);
    static void destroyLuaFunction(int functionId);
    // The JSON text callbackToLua hands over.
    static std::string toJson(const PlatformValue& dictionary);

    // URLs opened into the application. The first two answer NO before
    // platformInit; the third is not taken by the SDK and answers YES.
    static bool handleOpenURL(const std::string& url);
    static bool openURLWithSourceApplication(const std::string& url, const std::string& sourceApplication);
    static bool openURLWithOptions(const std::string& url);

    // Disposes of the SDKPlatform object.
    static void destroy();
    // The SDKPlatform object, or null before platformInit.
    static SDKPlatform* getSDKPlatform();
};

} // namespace kiln
