#pragma once

#include <string>

#include "core/Event.h"

namespace kiln {

// An event routed by name: the name is the listener id it is dispatched under.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    const std::string& getEventName() const { return _eventName; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getDataString() const { return _dataString; }
    void setDataString(const std::string& data) { _dataString = data; }

protected:
    void* _userData = nullptr;  // not owned
    std::string _eventName;
    std::string _dataString;
};

} // namespace kiln
