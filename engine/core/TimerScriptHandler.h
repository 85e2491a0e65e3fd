#pragma once

#include "core/Timer.h"

namespace kiln {

// The timer behind a script timer entry: sends a schedule event to the
// script engine each time it fires.
class TimerScriptHandler : public Timer {
public:
    TimerScriptHandler() = default;

    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    void trigger() override;
    // Does nothing: a script timer keeps firing until its entry is unscheduled.
    void cancel() override;

private:
    int _scriptHandler = 0;
};

}  // namespace kiln
