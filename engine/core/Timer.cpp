/*
 * Shared stepping for interval timers: setupTimerWithInterval stores the schedule, and each update
 * adds dt, calls the subclass's trigger when the delay or interval is reached, and calls its
 * cancel once a limited count is spent.
 */
#include "core/Timer.h"

#include "core/Scheduler.h"

namespace kiln {

Timer::Timer() = default;

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == Scheduler::REPEAT_FOREVER;
}

void Timer::update(float dt) {
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;
    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            trigger();
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            // The overshoot past the first delay carries into the next interval.
            _elapsed -= _delay;
            _timesExecuted += 1;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0.0f;
        _timesExecuted += 1;
    }

    // A limited timer fires repeat + 1 times: with repeat 2 it cancels right after the third
    // firing.
    if (!_runForever && _timesExecuted > _repeat) {
        cancel();
    }
}

}  // namespace kiln
