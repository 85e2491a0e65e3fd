/*
 * Shake is an interval action that jitters its target around its starting position.
 * startWithTarget records that position, and update moves the target by a fresh random offset at
 * each step. stop puts the target back before the base class stops.
 */
#include "tarn/common/Shake.h"

#include <new>

#include "core/Random.h"
#include "scene/Node.h"

// One strength serves both axes.
Shake* Shake::create(float duration, float strength) { return createWithStrength(duration, strength, strength); }

Shake* Shake::createWithStrength(float duration, float strengthX, float strengthY) {
    auto* action = new (std::nothrow) Shake();
    if (action && action->initWithDuration(duration, strengthX, strengthY)) {
        action->autorelease();
        return action;
    }
    // This also covers a failed init; deleting a null pointer does nothing.
    delete action;
    return nullptr;
}

bool Shake::initWithDuration(float duration, float strengthX, float strengthY) {
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _strengthX = strengthX;
    _strengthY = strengthY;
    return true;
}

void Shake::startWithTarget(kiln::Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        _startPosition = target->getPosition();
    }
}

void Shake::update(float t) {
    float r1 = kiln::random::next01();
    float r2 = kiln::random::next01();
    // A draw becomes an offset scaled by progress t: strength 10, t 0.5 and a draw of 0.75 give
    // (15 - 10) * 0.5 = 2.5.
    float dx = (2 * _strengthX * r1 - _strengthX) * t;
    float dy = (2 * _strengthY * r2 - _strengthY) * t;
    if (_target) {
        _target->setPosition(_startPosition + kiln::Vec2(dx, dy));
    }
}

void Shake::stop() {
    // The position is restored before Action::stop runs, while `_target` is still read here.
    if (_target) {
        _target->setPosition(_startPosition);
    }
    Action::stop();
}
