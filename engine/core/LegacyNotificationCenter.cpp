/*
 * Keeps a flat list of script observers and a lazily made singleton. Registration appends without
 * checking for duplicates, unregistration removes matching records, and lookup scans in insertion
 * order.
 */
#include "core/LegacyNotificationCenter.h"

#include <algorithm>
#include <new>

namespace kiln {

namespace {
LegacyNotificationCenter* s_sharedCenter = nullptr;
} // namespace

LegacyNotificationCenter* LegacyNotificationCenter::getInstance()
{
    if (s_sharedCenter == nullptr) {
        // A failed allocation leaves the pointer null, so the next call tries again.
        s_sharedCenter = new (std::nothrow) LegacyNotificationCenter();
    }
    return s_sharedCenter;
}

void LegacyNotificationCenter::destroyInstance()
{
    delete s_sharedCenter;
    // Resetting the pointer lets a later getInstance build a fresh, empty centre.
    s_sharedCenter = nullptr;
}

void LegacyNotificationCenter::registerScriptObserver(Ref* target, int handler, const std::string& name)
{
    // Registering the same target and name twice keeps two records; one unregister call drops
    // both.
    _observers.push_back(Observer{target, name, handler});
}

void LegacyNotificationCenter::unregisterScriptObserver(Ref* target, const std::string& name)
{
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [&](const Observer& o) { return o.target == target && o.name == name; }),
                     _observers.end());
}

int LegacyNotificationCenter::getObserverHandlerByName(const std::string& name) const
{
    if (name.empty()) {
        return 0;
    }
    for (const Observer& o : _observers) {
        if (o.name == name) {
            return o.handler;
        }
    }
    return 0;
}

} // namespace kiln
