#pragma once

#include "editor-support/dragonbones/events/EventData.h"

namespace dragonBones {

// Receives an armature's events after each advance.
class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;
    virtual void dispose() = 0;
    virtual void dispatchEvent(EventData* eventData) = 0;
    virtual bool hasEvent(EventData::EventType eventType) const = 0;
};

} // namespace dragonBones
