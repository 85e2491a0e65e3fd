/*
 * Timer that calls a member function of its target with the elapsed time, and cancels by asking
 * its scheduler to unschedule that selector and target.
 */
#include "core/TimerTargetSelector.h"

namespace kiln {

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger() {
    // If either is null the firing is skipped, but update still counts it.
    if (_target && _selector) {
        (_target->*_selector)(_elapsed);
    }
}

void TimerTargetSelector::cancel() {
    if (_scheduler) {
        _scheduler->unschedule(_selector, _target);
    }
}

}  // namespace kiln
