#include "actions/Sequence.h"

#include <new>
#include <vector>

#include "actions/ActionChain.h"
#include "actions/ExtraAction.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"

namespace kiln {

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        log("Sequence: a part is missing");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) Sequence(), [&](Sequence* sequence) {
        return sequence->initWithTwoActions(first, second);
    });
}

Sequence* Sequence::create(FiniteTimeAction* action1, ...) {
    va_list args;
    va_start(args, action1);
    Sequence* sequence = createWithVariableList(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args) {
    return chainVariableList<Sequence>(action1, args);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) { return chainVector<Sequence>(actions); }

// Long sequences are deep chains of pairs: releasing them part by part from
// each destructor would recurse once per action (and overflow the stack at
// a hundred thousand). A pair about to die hands its parts to this loop
// instead.
Sequence::~Sequence() {
    std::vector<FiniteTimeAction*> pending{_actions[0], _actions[1]};
    _actions[0] = _actions[1] = nullptr;
    while (!pending.empty()) {
        FiniteTimeAction* action = pending.back();
        pending.pop_back();
        if (action == nullptr) {
            continue;
        }
        if (action->getReferenceCount() == 1) {
            if (auto* pair = dynamic_cast<Sequence*>(action)) {
                pending.push_back(pair->_actions[0]);
                pending.push_back(pair->_actions[1]);
                pair->_actions[0] = pair->_actions[1] = nullptr;
            }
        }
        action->release();
    }
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        return false;
    }
    initWithDuration(first->getDuration() + second->getDuration());
    first->retain();
    second->retain();
    KILN_SAFE_RELEASE(_actions[0]);
    KILN_SAFE_RELEASE(_actions[1]);
    _actions[0] = first;
    _actions[1] = second;
    return true;
}

Sequence* Sequence::clone() const {
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const {
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    if (_last != -1) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

void Sequence::appendParts(std::vector<Action*>& parts) const {
    parts.push_back(_actions[0]);
    parts.push_back(_actions[1]);
}

// A part may stop this sequence (or start it anew): after each call into a
// part the run is checked, and a run that has left ends the step there.
void Sequence::update(float t) {
    const unsigned int run = _runSerial;
    int found;
    float local;
    if (t < _split) {
        found = 0;
        local = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Running backwards: undo the second part first.
            _actions[1]->update(0.0f);
            if (runLeft(run)) {
                return;
            }
            _actions[1]->stop();
            if (runLeft(run)) {
                return;
            }
        }
    } else {
        found = 1;
        local = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // The first part was skipped over: play it through at once.
            _actions[0]->startWithTarget(_target);
            if (runLeft(run)) {
                return;
            }
            _actions[0]->update(1.0f);
            if (runLeft(run)) {
                return;
            }
            _actions[0]->stop();
            if (runLeft(run)) {
                return;
            }
        } else if (_last == 0) {
            _actions[0]->update(1.0f);
            if (runLeft(run)) {
                return;
            }
            _actions[0]->stop();
            if (runLeft(run)) {
                return;
            }
        }
    }
    // Keeps an instant part from acting twice.
    if (found == _last && _actions[found]->isDone()) {
        return;
    }
    if (found != _last) {
        _actions[found]->startWithTarget(_target);
        if (runLeft(run)) {
            return;
        }
    }
    _actions[found]->update(local);
    if (runLeft(run)) {
        return;
    }
    _last = found;
}

}  // namespace kiln
