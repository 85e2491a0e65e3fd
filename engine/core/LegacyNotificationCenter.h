#pragma once

#include <string>
#include <vector>

namespace kiln {

class Ref;

// What remains of the named-notification centre: scripts register a handler
// under a notification name, and the script host looks it up by name.
class LegacyNotificationCenter {
public:
    struct Observer {
        Ref* target;
        std::string name;
        int handler;
    };

    static LegacyNotificationCenter* getInstance();
    static void destroyInstance();

    // Appends an observer record; the target is not retained.
    void registerScriptObserver(Ref* target, int handler, const std::string& name);
    // Drops every record of that target under that name.
    void unregisterScriptObserver(Ref* target, const std::string& name);

    // The handler of the first observer, in registration order, whose name
    // equals `name`; 0 for an empty name or when none matches.
    int getObserverHandlerByName(const std::string& name) const;

private:
    LegacyNotificationCenter() = default;

    std::vector<Observer> _observers;
};

} // namespace kiln
