#pragma once

#include "core/Ref.h"

namespace kiln {

class Scheduler;

// One interval timer: counts elapsed time and fires `trigger` every interval,
// after an optional first delay, a limited or unlimited number of times.
class Timer : public Ref {
public:
    Timer();

    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    virtual void trigger() = 0;
    virtual void cancel() = 0;

    // One step: the first step only starts the clock.
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    float getElapsed() const { return _elapsed; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }
    unsigned int getRepeat() const { return _repeat; }
    float getDelay() const { return _delay; }
    bool isRunForever() const { return _runForever; }

protected:
    Scheduler* _scheduler = nullptr;  // not retained
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

}  // namespace kiln
