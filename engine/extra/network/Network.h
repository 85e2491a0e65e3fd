#pragma once

#include "extra/network/HTTPRequest.h"

namespace kiln::extra {

enum {
    kCCNetworkStatusNotReachable = 0,
    kCCNetworkStatusReachableViaWiFi = 1,
    kCCNetworkStatusReachableViaWWAN = 2,
};

// Reachability queries and a create-and-start shortcut for scripts.
class Network {
public:
    static bool isLocalWiFiAvailable();
    static bool isInternetConnectionAvailable();
    static bool isHostNameReachable(const char* hostName);
    // 0 not reachable, 1 over Wi-Fi, 2 over the cellular network only.
    static int getInternetConnectionStatus();
    static HTTPRequest* createHTTPRequestLua(int listener, const char* url, int method);
};

} // namespace kiln::extra
