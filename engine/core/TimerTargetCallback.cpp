/*
 * Timer that calls a stored function object with the elapsed time, and on cancel asks its
 * scheduler to unschedule the entry by key and target.
 */
#include "core/TimerTargetCallback.h"

namespace kiln {

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const ccSchedulerFunc& callback,
                                           void* target, const std::string& key, float seconds,
                                           unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger() {
    if (_callback) {
        _callback(_elapsed);
    }
}

void TimerTargetCallback::cancel() {
    // With no scheduler, a spent limited timer stays put and cancel runs again on every later
    // update.
    if (_scheduler) {
        _scheduler->unschedule(_key, _target);
    }
}

}  // namespace kiln
