/*
 * Creates listeners that hear one updater's reports. init registers under an id made from
 * LISTENER_ID and the updater's address, so only events dispatched under that exact name arrive.
 * Each event is passed to the stored callback only when it really is an EventAssetsManagerEx.
 */
#include "network/EventListenerAssetsManagerEx.h"

#include <cstdio>
#include <new>

#include "core/CreateAutoreleased.h"
#include "network/EventAssetsManagerEx.h"

namespace kiln::extension {

const std::string EventListenerAssetsManagerEx::LISTENER_ID = "__cc_assets_manager_";

// Two listeners made for the same updater get the same id, and so hear the same events.
std::string EventListenerAssetsManagerEx::idFor(const AssetsManagerEx* manager) {
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(manager));
    return LISTENER_ID + address;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(
    AssetsManagerEx* manager, const std::function<void(EventAssetsManagerEx*)>& callback) {
    return createAutoreleased(new (std::nothrow) EventListenerAssetsManagerEx(),
                              [&](EventListenerAssetsManagerEx* listener) {
                                  return listener->init(manager, callback);
                              });
}

EventListenerAssetsManagerEx::EventListenerAssetsManagerEx() = default;

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager,
                                        const std::function<void(EventAssetsManagerEx*)>& callback) {
    _AssetsManagerEx = manager;
    _onAssetsManagerExEvent = callback;
    auto forward = [this](EventCustom* event) {
        // Another custom event sent under the same name is no update report.
        auto* report = dynamic_cast<EventAssetsManagerEx*>(event);
        if (report && _onAssetsManagerExEvent) {
            _onAssetsManagerExEvent(report);
        }
    };
    return EventListenerCustom::init(idFor(manager), forward);
}

bool EventListenerAssetsManagerEx::checkAvailable() {
    // A listener with no updater or no callback counts as unavailable, even when the base listener
    // would accept it.
    return EventListenerCustom::checkAvailable() && _AssetsManagerEx != nullptr &&
           static_cast<bool>(_onAssetsManagerExEvent);
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
    // The copy is built through init with the same updater and callback, so it registers under the
    // same id.
    return createAutoreleased(new (std::nothrow) EventListenerAssetsManagerEx(),
                              [this](EventListenerAssetsManagerEx* copy) {
                                  return copy->init(_AssetsManagerEx, _onAssetsManagerExEvent);
                              });
}

} // namespace kiln::extension
