#pragma once

#include <string>

#include "core/Scheduler.h"
#include "core/Timer.h"

namespace kiln {

// A timer that calls a function object, found again by its key and target.
class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback() = default;

    bool initWithCallback(Scheduler* scheduler, const ccSchedulerFunc& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);

    const ccSchedulerFunc& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }
    void* getTarget() const { return _target; }

    void trigger() override;
    void cancel() override;

private:
    void* _target = nullptr;
    ccSchedulerFunc _callback;
    std::string _key;
};

}  // namespace kiln
