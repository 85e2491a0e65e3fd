/*
 * Runs two actions in parallel. initWithTwoActions gives the spawn the longer of the two durations
 * and pads the shorter part into a Sequence with a DelayTime, so both parts cover the same span
 * and follow one progress value. Longer lists go to chain helpers, and start, stop and update
 * forward to both parts. Both parts stay retained until the spawn is destroyed.
 */
#include "actions/Spawn.h"

#include <new>

#include "actions/ActionChain.h"
#include "actions/DelayTime.h"
#include "actions/ExtraAction.h"
#include "actions/Sequence.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"

namespace kiln {

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        log("Spawn: a part is missing");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) Spawn(), [&](Spawn* spawn) {
        return spawn->initWithTwoActions(first, second);
    });
}

Spawn* Spawn::create(FiniteTimeAction* action1, ...) {
    va_list args;
    va_start(args, action1);
    Spawn* spawn = createWithVariableList(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args) {
    return chainVariableList<Spawn>(action1, args);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) { return chainVector<Spawn>(actions); }

Spawn::~Spawn() {
    KILN_SAFE_RELEASE(_one);
    KILN_SAFE_RELEASE(_two);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        return false;
    }
    float d1 = first->getDuration();
    float d2 = second->getDuration();
    // Example: parts of 2 s and 3 s give a 3 s spawn, and the first part becomes Sequence(first,
    // DelayTime(1 s)).
    initWithDuration(d1 < d2 ? d2 : d1);
    FiniteTimeAction* one = first;
    FiniteTimeAction* two = second;
    if (d1 > d2) {
        two = Sequence::createWithTwoActions(second, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(first, DelayTime::create(d2 - d1));
    }
    // If the padding Sequence cannot be made, the old parts stay in place and init reports
    // failure.
    if (!one || !two) {
        return false;
    }
    // The new parts are retained before the old ones are released, so passing in the current parts
    // again cannot free them in between.
    one->retain();
    two->retain();
    KILN_SAFE_RELEASE(_one);
    KILN_SAFE_RELEASE(_two);
    _one = one;
    _two = two;
    return true;
}

// Each clone gets cloned parts, padding included, so their durations already match and no further
// delay is added.
Spawn* Spawn::clone() const { return createWithTwoActions(_one->clone(), _two->clone()); }

Spawn* Spawn::reverse() const { return createWithTwoActions(_one->reverse(), _two->reverse()); }

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    _one->stop();
    _two->stop();
    // The parts stop before the base class, the reverse of startWithTarget, where the base starts
    // first.
    ActionInterval::stop();
}

void Spawn::appendParts(std::vector<Action*>& parts) const {
    parts.push_back(_one);
    parts.push_back(_two);
}

void Spawn::update(float t) {
    const unsigned int run = _runSerial;
    _one->update(t);
    // The first part may have stopped this spawn.
    if (runLeft(run)) {
        return;
    }
    _two->update(t);
}

}  // namespace kiln
