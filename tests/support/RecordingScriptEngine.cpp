/*
 * Counts every call, a null event included, which ends there; otherwise records the event's kind,
 * a node event as its node and action, a schedule event copied whole, then runs onEvent and
 * returns sendEventResult.
 */
#include "support/RecordingScriptEngine.h"

namespace kiln::test {

int RecordingScriptEngine::sendEvent(ScriptEvent* evt) {
    noteCall();
    if (!evt) {
        return 0;
    }
    eventKinds.push_back(evt->type);
    if (evt->type == kNodeEvent) {
        auto* data = static_cast<ObjectScriptData*>(evt->data);
        nodeEvents.push_back({data->nativeObject, *static_cast<int*>(data->value)});
    } else if (evt->type == kScheduleEvent) {
        scheduleEvents.push_back(*static_cast<ScheduleScriptData*>(evt->data));
    }
    if (onEvent) {
        onEvent(evt);
    }
    return sendEventResult;
}

} // namespace kiln::test
