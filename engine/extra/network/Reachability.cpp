/*
 * Answers reachability questions from system probes unless a hook installed through setHooks
 * replaces them. Hooks are written and read under one mutex, and each query copies its hook out
 * before calling it, so a hook runs without the lock held. Local Wi-Fi and internet status both
 * come from a single check for an up, non-loopback interface with an IPv4 or IPv6 address. Host
 * status resolves the name only, and never opens a connection.
 */
#include "extra/network/Reachability.h"

#include <cstring>
#include <mutex>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kiln::extra {
namespace {

std::mutex s_hooksMutex;
Reachability::Hooks s_hooks;

// A network interface other than loopback that is up and has an address.
bool hasLocalLink() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    // Stops at the first interface that qualifies; entries with no address, down or loopback are
    // skipped.
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        int family = i->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

Reachability::Status linkStatus() {
    // Any local link counts as Wi-Fi, so these probes never report WWAN, and a link with no route
    // out still reads as reachable.
    return hasLocalLink() ? Reachability::Status::ReachableViaWiFi : Reachability::Status::NotReachable;
}

bool isLoopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

Reachability::Status probeHost(const std::string& hostName) {
    if (hostName.empty()) {
        return Reachability::Status::NotReachable;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup or an empty result list is NotReachable.
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return Reachability::Status::NotReachable;
    }
    bool local = false;
    for (addrinfo* a = found; a && !local; a = a->ai_next) {
        local = a->ai_addr && isLoopback(a->ai_addr);
    }
    freeaddrinfo(found);
    // A name resolving to loopback, such as localhost, is reachable even with every other
    // interface down; any other resolved name is as reachable as the local link.
    return local ? Reachability::Status::ReachableViaWiFi : linkStatus();
}

template <class F>
F hook(F Reachability::Hooks::*member) {
    std::lock_guard<std::mutex> lock(s_hooksMutex);
    return s_hooks.*member;
}

} // namespace

Reachability::Status Reachability::localWiFiStatus() {
    auto probe = hook(&Hooks::localWiFi);
    return probe ? probe() : linkStatus();
}

Reachability::Status Reachability::internetStatus() {
    auto probe = hook(&Hooks::internet);
    return probe ? probe() : linkStatus();
}

Reachability::Status Reachability::hostStatus(const std::string& hostName) {
    auto probe = hook(&Hooks::host);
    // An empty host hook falls back to the system probe, which also maps an empty name to
    // NotReachable.
    return probe ? probe(hostName) : probeHost(hostName);
}

void Reachability::setHooks(const Hooks& hooks) {
    std::lock_guard<std::mutex> lock(s_hooksMutex);
    s_hooks = hooks;
}

void Reachability::resetHooks() {
    std::lock_guard<std::mutex> lock(s_hooksMutex);
    s_hooks = Hooks();
}

} // namespace kiln::extra
