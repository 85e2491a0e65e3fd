/*
 * Creates and frees event definitions and their keyed occurrences. Each record owns its own name
 * or string copy, and an event only points at its definition.
 */
#include "editor-support/spine/Event.h"

#include "editor-support/spine/Extension.h"

namespace spine {

spEventData* spEventData_create(const char* name) {
    spEventData* data = SP_NEW(spEventData);
    data->name = SP_COPY_TEXT(name);
    return data;
}

void spEventData_dispose(spEventData* data) {
    if (!data) {
        return;
    }
    SP_FREE(data->name);
    SP_FREE(data->stringValue);
    SP_FREE(data);
}

spEvent* spEvent_create(const spEventData* data) {
    spEvent* event = SP_NEW(spEvent);
    event->data = data;
    return event;
}

void spEvent_dispose(spEvent* event) {
    if (!event) {
        return;
    }
    SP_FREE(event->stringValue);
    SP_FREE(event);
}

} // namespace spine
