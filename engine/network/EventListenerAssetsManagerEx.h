#pragma once

#include <functional>
#include <string>

#include "core/EventListenerCustom.h"

namespace kiln::extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

// Hears the events of one manifest-driven updater: its id is LISTENER_ID
// followed by the updater's address, which is that updater's event name.
class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    static const std::string LISTENER_ID;

    static EventListenerAssetsManagerEx* create(AssetsManagerEx* manager,
                                                const std::function<void(EventAssetsManagerEx*)>& callback);

    EventListenerAssetsManagerEx();
    bool init(const AssetsManagerEx* manager, const std::function<void(EventAssetsManagerEx*)>& callback);
    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

    // LISTENER_ID followed by the address formatted with "%p".
    static std::string idFor(const AssetsManagerEx* manager);

private:
    std::function<void(EventAssetsManagerEx*)> _onAssetsManagerExEvent;
    const AssetsManagerEx* _AssetsManagerEx = nullptr;
};

} // namespace kiln::extension
