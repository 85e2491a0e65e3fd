#pragma once

#include "editor-support/dragonbones/events/IEventDispatcher.h"

namespace kiln {
class EventDispatcher;
}

namespace dragonBones {

// Raises an armature's events as engine custom events named after their
// type, with the event record as user data, on the armature's own engine
// event dispatcher.
class DBCCEventDispatcher : public IEventDispatcher {
public:
    DBCCEventDispatcher() = default;
    DBCCEventDispatcher(const DBCCEventDispatcher&) = delete;
    DBCCEventDispatcher& operator=(const DBCCEventDispatcher&) = delete;
    ~DBCCEventDispatcher() override;

    void dispose() override;
    void dispatchEvent(EventData* eventData) override;
    // True whenever there is an engine dispatcher, whether or not anything listens.
    bool hasEvent(EventData::EventType eventType) const override;

    kiln::EventDispatcher* eventDispatcher = nullptr;  // owned
};

} // namespace dragonBones
