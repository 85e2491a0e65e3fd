/*
 * Script timer: each firing packs the handler id and elapsed time into a schedule event for the
 * current script engine, and is skipped when either is missing.
 */
#include "core/TimerScriptHandler.h"

#include "core/ScriptEngineManager.h"

namespace kiln {

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds) {
    _scriptHandler = handler;
    // Repeat and delay keep their defaults, so update calls cancel after every firing, which has
    // no effect here.
    _elapsed = -1.0f;
    _interval = seconds;
    return true;
}

void TimerScriptHandler::trigger() {
    if (_scriptHandler == 0) {
        return;
    }
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) {
        return;
    }
    ScheduleScriptData data(_scriptHandler, _elapsed, nullptr);
    ScriptEvent event(kScheduleEvent, &data);
    engine->sendEvent(&event);
}

void TimerScriptHandler::cancel() {}

}  // namespace kiln
