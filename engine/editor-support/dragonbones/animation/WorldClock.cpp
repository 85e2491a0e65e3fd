/*
 * Advances a list of animatables by one shared time step, multiplied by the clock's time scale. A
 * removal during a pass only nulls the object's entry and sets _dirty, and advanceTime compacts
 * the list after the pass. The instance from getInstance is never deleted. Any other clock is
 * deleted by releaseByOwner if no node holds it, or else by the removeHolder call that drops its
 * last holder.
 */
#include "editor-support/dragonbones/animation/WorldClock.h"

#include <algorithm>
#include <cmath>

#include "editor-support/dragonbones/core/ObjectLifetime.h"

namespace dragonBones {

WorldClock* WorldClock::getInstance() {
    // Never destroyed: nodes may still remove themselves from it while the
    // program's statics are torn down.
    static WorldClock* const clock = new WorldClock();
    return clock;
}

WorldClock::WorldClock(float, float timeScale) { setTimeScale(timeScale); }

WorldClock::~WorldClock() {
    objectGone(this);
    _animatableList.clear();
}

void WorldClock::setTimeScale(float timeScale) {
    // Negative or NaN scales fall back to 1, so -2 becomes 1, while 0 is kept and freezes every
    // object this clock drives.
    _timeScale = (timeScale < 0 || std::isnan(timeScale)) ? 1.f : timeScale;
}

void WorldClock::advanceTime(float passedTime) {
    if (!_isPlaying) {
        return;
    }
    // A negative or NaN step becomes 0, so _time is unchanged but each object is still advanced by
    // 0.
    if (passedTime < 0 || std::isnan(passedTime)) {
        passedTime = 0;
    }
    // A step of 0.016 at scale 0.5 adds 0.008 to _time, and each object gets the same 0.008.
    passedTime *= _timeScale;
    _time += passedTime;
    if (_animatableList.empty()) {
        return;
    }
    // Objects added during the pass wait for the next one; the list is read
    // afresh at every step since an addition may move it.
    size_t count = _animatableList.size();
    for (size_t i = 0; i < count && i < _animatableList.size(); ++i) {
        // Null entries are objects removed during this pass or an earlier one, skipped until the
        // list is compacted.
        if (IAnimatable* animatable = _animatableList[i]) {
            animatable->advanceTime(passedTime);
        }
    }
    // Compacting only after the loop keeps the indices stable while objects are being advanced.
    if (_dirty) {
        _animatableList.erase(std::remove(_animatableList.begin(), _animatableList.end(), nullptr),
                              _animatableList.end());
        _dirty = false;
    }
}

void WorldClock::dispose() { removeAll(); }

bool WorldClock::contains(const IAnimatable* animatable) const {
    return animatable && std::find(_animatableList.begin(), _animatableList.end(), animatable) != _animatableList.end();
}

void WorldClock::add(IAnimatable* animatable) {
    if (animatable && !contains(animatable)) {
        _animatableList.push_back(animatable);
    }
}

void WorldClock::remove(IAnimatable* animatable) {
    if (!animatable) {
        return;
    }
    auto it = std::find(_animatableList.begin(), _animatableList.end(), animatable);
    if (it != _animatableList.end()) {
        *it = nullptr;
        _dirty = true;
    }
}

void WorldClock::removeAll() {
    // Clearing also drops the nulled entries, so nothing is left to compact.
    _animatableList.clear();
    _dirty = false;
}

void WorldClock::removeHolder() {
    if (_holders > 0) {
        --_holders;
    }
    // A clock reaches zero holders without being deleted until its owner has released it.
    if (_holders == 0 && _released) {
        delete this;
    }
}

void WorldClock::releaseByOwner(WorldClock* clock) {
    // A second release is ignored, and the program-wide clock is never deleted this way.
    if (!clock || clock->_released || clock == getInstance()) {
        return;
    }
    // With no holders the clock goes at once; otherwise the flag makes the last removeHolder
    // delete it.
    if (clock->_holders == 0) {
        delete clock;
    } else {
        clock->_released = true;
    }
}

} // namespace dragonBones
