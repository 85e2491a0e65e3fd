#pragma once

namespace spine {

// An event definition of the skeleton data.
struct spEventData {
    const char* name;
    int intValue;
    float floatValue;
    const char* stringValue;  // or null
};

spEventData* spEventData_create(const char* name);
void spEventData_dispose(spEventData* data);

// One keyed occurrence of an event, with its own values.
struct spEvent {
    const spEventData* data;
    int intValue;
    float floatValue;
    const char* stringValue;  // the event's own copy, or null
};

// Zero values and no text.
spEvent* spEvent_create(const spEventData* data);
// Frees the text and the event, never the event data.
void spEvent_dispose(spEvent* event);

} // namespace spine
