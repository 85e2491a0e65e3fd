#pragma once

#include <functional>
#include <string>

#include "core/EventListener.h"

namespace kiln {

class EventCustom;

// Listens for custom events of one name; the name is its listener id.
class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const CustomCallback& callback);

    EventListenerCustom();
    ~EventListenerCustom() override;
    bool init(const ListenerID& listenerId, const CustomCallback& callback);

    EventListenerCustom* clone() override;
    bool checkAvailable() override;

    const CustomCallback& getCustomCallback() const { return _onCustomEvent; }

protected:
    CustomCallback _onCustomEvent;
};

} // namespace kiln
