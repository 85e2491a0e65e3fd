#pragma once

#include <functional>
#include <string>

namespace kiln::extra {

// The platform's reachability answers as an in-house layer: the local link,
// the internet connection and a named host, each not reachable, reachable
// over Wi-Fi (any local network here) or over the cellular network (WWAN).
// Tests and embedders replace the probes with hooks.
class Reachability {
public:
    enum class Status { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

    struct Hooks {
        std::function<Status()> localWiFi;
        std::function<Status()> internet;
        std::function<Status(const std::string& hostName)> host;
    };

    static Status localWiFiStatus();
    static Status internetStatus();
    static Status hostStatus(const std::string& hostName);

    // Hooks left empty keep the system probe.
    static void setHooks(const Hooks& hooks);
    static void resetHooks();
};

} // namespace kiln::extra
