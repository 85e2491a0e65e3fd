#include "actions/Repeat.h"

#include <cmath>
#include <new>

#include "actions/ActionInstant.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"

namespace kiln {

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    if (!action) {
        log("Repeat::create: no action to repeat");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) Repeat(), [&](Repeat* repeat) {
        return repeat->initWithAction(action, times);
    });
}

Repeat::~Repeat() { KILN_SAFE_RELEASE(_innerAction); }

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    if (!action) {
        return false;
    }
    initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    // An instant inner action runs every one of its repetitions on the step
    // that reaches the end, so it counts like an interval one: n times.
    _effectiveTimes = times;
    _total = 0;
    setInnerAction(action);
    return true;
}

void Repeat::setInnerAction(FiniteTimeAction* action) {
    if (action != _innerAction) {
        KILN_SAFE_RETAIN(action);
        KILN_SAFE_RELEASE(_innerAction);
        _innerAction = action;
    }
}

Repeat* Repeat::clone() const { return create(_innerAction->clone(), _times); }

Repeat* Repeat::reverse() const { return create(_innerAction->reverse(), _times); }

bool Repeat::isDone() const { return _total == _effectiveTimes; }

void Repeat::startWithTarget(Node* target) {
    _total = 0;
    _nextDt = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::appendParts(std::vector<Action*>& parts) const { parts.push_back(_innerAction); }

// The inner action may stop this repeat (or start it anew): after each call
// into it the run is checked, and a run that has left ends the step there.
void Repeat::update(float t) {
    const unsigned int run = _runSerial;
    float share = _innerAction->getDuration() / _duration;
    if (!(_nextDt <= t)) {
        _innerAction->update(std::fmod(static_cast<float>(_effectiveTimes) * t, 1.0f));
        return;
    }
    if (_nextDt < t) {
        while (_total < _effectiveTimes) {
            _innerAction->update(1.0f);
            if (runLeft(run)) {
                return;
            }
            _total++;
            _innerAction->stop();
            if (runLeft(run)) {
                return;
            }
            // An instant action that acts in its start must not act once more
            // after its last repetition.
            if (!_actionInstant || _total < _effectiveTimes) {
                _innerAction->startWithTarget(_target);
                if (runLeft(run)) {
                    return;
                }
            }
            _nextDt = share * static_cast<float>(_total + 1);
            if (!(_nextDt < t)) {
                break;
            }
        }
    }
    if (t >= 1.0f && _total < _effectiveTimes) {
        _total++;
    }
    if (_actionInstant) {
        return;
    }
    if (_total == _effectiveTimes) {
        _innerAction->update(1.0f);
        if (runLeft(run)) {
            return;
        }
        _innerAction->stop();
    } else {
        _innerAction->update(t - (_nextDt - share));
    }
}

}  // namespace kiln
