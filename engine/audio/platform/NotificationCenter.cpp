/*
 * Keeps one flat list of (observer, name, handler) registrations behind a single mutex. Posting
 * matches on the name alone, copies the matching handlers out of the list, and then runs them on
 * the posting thread in registration order.
 */
#include "audio/platform/NotificationCenter.h"

#include <algorithm>

namespace KilnAudio::platform {

NotificationCenter* NotificationCenter::defaultCenter() {
    static NotificationCenter s_center;
    return &s_center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Duplicates are kept: adding the same observer and name twice runs its handler twice on each
    // post.
    _entries.push_back({observer, name, std::move(handler)});
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [observer](const Entry& e) { return e.observer == observer; }),
                   _entries.end());
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& e) { return e.observer == observer && e.name == name; }),
                   _entries.end());
}

void NotificationCenter::postNotification(const std::string& name) {
    // Handlers run outside the lock: they may add or remove observers.
    std::vector<Handler> handlers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Entry& e : _entries) {
            if (e.name == name) {
                // The handler is copied here. A handler that an earlier one removes during this
                // post still runs in it, and one added during the post waits for the next.
                handlers.push_back(e.handler);
            }
        }
    }
    for (const Handler& handler : handlers) {
        handler();
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    // Counts registrations, not distinct observers.
    return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(),
                                             [&](const Entry& e) { return e.name == name; }));
}

} // namespace KilnAudio::platform
