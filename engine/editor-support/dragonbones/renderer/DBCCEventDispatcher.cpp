/*
 * Relays armature events to an engine event dispatcher it owns, as custom events, and tears that
 * dispatcher down once, on dispose or on destruction.
 */
#include "editor-support/dragonbones/renderer/DBCCEventDispatcher.h"

#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "scene/EventDispatcher.h"

namespace dragonBones {

DBCCEventDispatcher::~DBCCEventDispatcher() {
    // Dispose clears the pointer, so running it here after an explicit dispose does nothing.
    DBCCEventDispatcher::dispose();
    objectGone(this);
}

void DBCCEventDispatcher::dispose() {
    if (!eventDispatcher) {
        return;
    }
    eventDispatcher->removeAllEventListeners();
    eventDispatcher->setEnabled(false);
    eventDispatcher->release();
    eventDispatcher = nullptr;
}

void DBCCEventDispatcher::dispatchEvent(EventData* eventData) {
    if (eventDispatcher && eventData) {
        eventDispatcher->dispatchCustomEvent(eventData->getStringType(), eventData);
    }
}

bool DBCCEventDispatcher::hasEvent(EventData::EventType) const { return eventDispatcher != nullptr; }

} // namespace dragonBones
