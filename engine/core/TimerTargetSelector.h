#pragma once

#include "core/Scheduler.h"
#include "core/Timer.h"

namespace kiln {

// A timer that calls a member function of its target with the elapsed time.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger() override;
    void cancel() override;

private:
    Ref* _target = nullptr;  // not retained
    SEL_SCHEDULE _selector = nullptr;
};

}  // namespace kiln
