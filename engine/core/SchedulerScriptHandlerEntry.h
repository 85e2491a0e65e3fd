#pragma once

#include "core/ScriptHandlerEntry.h"

namespace kiln {

class TimerScriptHandler;

// A script timer of the scheduler: its timer, and the flags the scheduler
// reads each update.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry {
public:
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    bool init(float interval, bool paused);

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void markedForDeletion() { _markedForDeletion = true; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }

private:
    explicit SchedulerScriptHandlerEntry(int handler);

    TimerScriptHandler* _timer = nullptr;  // owned
    bool _paused = false;
    bool _markedForDeletion = false;
};

}  // namespace kiln
