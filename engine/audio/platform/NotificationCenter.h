#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace KilnAudio::platform {

// The platform's default notification centre, as the audio classes use it:
// named notifications without an object, delivered synchronously on the
// posting thread to every observer of the name, in the order they were added.
// Observers must be removed before they are destroyed.
class NotificationCenter {
public:
    using Handler = std::function<void()>;

    static NotificationCenter* defaultCenter();

    void addObserver(const void* observer, const std::string& name, Handler handler);
    // Every registration of the observer.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    // Any thread.
    void postNotification(const std::string& name);

    size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        const void* observer;
        std::string name;
        Handler handler;
    };

    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
};

} // namespace KilnAudio::platform
