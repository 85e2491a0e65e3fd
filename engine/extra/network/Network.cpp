/*
 * Answers script-facing network questions by turning Reachability's three-way statuses into
 * booleans or the kCCNetworkStatus codes, and gives Lua a request that is created and started in
 * one call.
 */
#include "extra/network/Network.h"

#include "extra/network/Reachability.h"

namespace kiln::extra {

bool Network::isLocalWiFiAvailable() {
    return Reachability::localWiFiStatus() != Reachability::Status::NotReachable;
}

bool Network::isInternetConnectionAvailable() {
    return Reachability::internetStatus() != Reachability::Status::NotReachable;
}

bool Network::isHostNameReachable(const char* hostName) {
    // A null name is reported unreachable without running any probe.
    return hostName && Reachability::hostStatus(hostName) != Reachability::Status::NotReachable;
}

int Network::getInternetConnectionStatus() {
    // WWAN passes through as its own code, but the system probes never produce it, so without a
    // hook the answer is 0 or 1.
    switch (Reachability::internetStatus()) {
    case Reachability::Status::ReachableViaWiFi:
        return kCCNetworkStatusReachableViaWiFi;
    case Reachability::Status::ReachableViaWWAN:
        return kCCNetworkStatusReachableViaWWAN;
    case Reachability::Status::NotReachable:
        break;
    }
    return kCCNetworkStatusNotReachable;
}

// The request comes back already started, or null when creation failed; start's own result is not
// checked.
HTTPRequest* Network::createHTTPRequestLua(int listener, const char* url, int method) {
    HTTPRequest* request = HTTPRequest::createWithUrlLua(listener, url, method);
    if (request) {
        request->start();
    }
    return request;
}

} // namespace kiln::extra
