/*
 * Builds the scheduler's record for one script timer. create() constructs the entry without
 * throwing and passes it to createAutoreleased with init. init makes the owned timer from the base
 * class's handler and stores the paused flag, and the destructor releases that timer.
 */
#include "core/SchedulerScriptHandlerEntry.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/TimerScriptHandler.h"

namespace kiln {

SchedulerScriptHandlerEntry::SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval,
                                                                 bool paused) {
    return createAutoreleased(
        new (std::nothrow) SchedulerScriptHandlerEntry(handler),
        [&](SchedulerScriptHandlerEntry* entry) { return entry->init(interval, paused); });
}

// Fails only when the timer cannot be allocated; the paused flag is then never set.
bool SchedulerScriptHandlerEntry::init(float interval, bool paused) {
    _timer = new (std::nothrow) TimerScriptHandler();
    if (!_timer) {
        return false;
    }
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry() {
    if (_timer) {
        _timer->release();
        _timer = nullptr;
    }
}

}  // namespace kiln
