/*
 * Plays a skeletal animation on a 3D sprite by sampling each bone's curves at a fraction of the
 * animation and handing the values, with a blend weight, to the bone. Three static maps keyed by
 * sprite record which action runs, which fades in and which fades out. startWithTarget fills the
 * maps, update moves an action from fading in to running or drops it from fading out, and
 * removeFromMap clears whatever still names the action on stop and destruction. Speed scales the
 * time given to the base step, and a window of the animation is kept as a start fraction and a
 * length fraction.
 */
#include "3d/Animate3D.h"

#include <cmath>
#include <new>

#include "3d/Bone3D.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

// Transition time in seconds, shared by every cross-fade: at 0.1, a fade ends once 0.1 s of the
// action's own time has passed.
float Animate3D::_transTime = 0.1f;
// Each sprite has at most one entry per map, and the shown code never retains the stored actions,
// so removeFromMap has to run before an action goes away.
std::unordered_map<const Sprite3D*, Animate3D*> Animate3D::s_runningAnimates;
std::unordered_map<const Sprite3D*, Animate3D*> Animate3D::s_fadeInAnimates;
std::unordered_map<const Sprite3D*, Animate3D*> Animate3D::s_fadeOutAnimates;

namespace {

Animate3D* lookUp(const std::unordered_map<const Sprite3D*, Animate3D*>& map, const Sprite3D* sprite) {
    auto it = map.find(sprite);
    return it == map.end() ? nullptr : it->second;
}

// Erases the sprite's entry only when it names this action.
void eraseIfNamed(std::unordered_map<const Sprite3D*, Animate3D*>& map, const Sprite3D* sprite,
                  const Animate3D* action) {
    auto it = map.find(sprite);
    if (it != map.end() && it->second == action) {
        map.erase(it);
    }
}

} // namespace

Animate3D* Animate3D::create(Animation3D* animation) {
    return createAutoreleased(new (std::nothrow) Animate3D(), &Animate3D::initWithAnimation, animation);
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration) {
    Animate3D* action = create(animation);
    if (!action) {
        return nullptr;
    }
    // The window becomes fractions of the full duration. For example, full 2 s, fromTime 0.5 and
    // duration 3 give played = min(3, 1.5) = 1.5, so _start is 0.25, _last is 0.75 and the action
    // lasts 1.5 s. With a zero full duration the fractions keep their defaults of 0 and 1.
    const float full = animation->getDuration();
    const float played = std::fmin(duration, full - fromTime);
    if (full > 0.0f) {
        action->_start = fromTime / full;
        action->_last = played / full;
    }
    action->setDuration(played);
    action->_originInterval = played;
    return action;
}

Animate3D* Animate3D::createWithFrames(Animation3D* animation, int startFrame, int endFrame,
                                       float frameRate) {
    // At 30 fps, frames 15 to 45 become fromTime 0.5 s and duration 1 s; a zero frame rate gives a
    // zero-length window at time 0.
    const float perFrame = frameRate != 0.0f ? 1.0f / frameRate : 0.0f;
    return create(animation, startFrame * perFrame, (endFrame - startFrame) * perFrame);
}

bool Animate3D::initWithAnimation(Animation3D* animation) {
    if (!animation || !initWithDuration(animation->getDuration())) {
        return false;
    }
    _animation = animation;
    // Held until the destructor releases it, so the curves in _boneCurves stay valid while the
    // action lives.
    _animation->retain();
    _originInterval = animation->getDuration();
    return true;
}

Animate3D::~Animate3D() {
    removeFromMap();
    KILN_SAFE_RELEASE(_animation);
}

float Animate3D::getSpeed() const { return _playReverse ? -_absSpeed : _absSpeed; }

// Speed is kept as a magnitude plus a reverse flag: -2 is stored as 2 with reverse set, and
// getSpeed reads it back as -2.
void Animate3D::setSpeed(float speed) {
    _absSpeed = std::fabs(speed);
    _playReverse = speed < 0.0f;
}

void Animate3D::setWeight(float weight) { _weight = std::fabs(weight); }

void Animate3D::setOriginInterval(float interval) { _originInterval = interval; }

// Copies the playback settings and the window, but not the play state, the fade bookkeeping or the
// bone curves; startWithTarget rebuilds the curves for the new target.
Animate3D* Animate3D::clone() const {
    Animate3D* copy = create(_animation);
    if (!copy) {
        return nullptr;
    }
    copy->_absSpeed = _absSpeed;
    copy->_weight = _weight;
    copy->_elapsed = _elapsed;
    copy->_start = _start;
    copy->_last = _last;
    copy->_playReverse = _playReverse;
    copy->_originInterval = _originInterval;
    copy->setDuration(getDuration());
    return copy;
}

Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    if (copy) {
        // Only the direction flips; the window stays, so the same stretch of the animation plays
        // backwards.
        copy->_playReverse = !copy->_playReverse;
    }
    return copy;
}

Animate3D* Animate3D::getRunningAnimate(const Sprite3D* sprite) { return lookUp(s_runningAnimates, sprite); }
Animate3D* Animate3D::getFadeInAnimate(const Sprite3D* sprite) { return lookUp(s_fadeInAnimates, sprite); }
Animate3D* Animate3D::getFadeOutAnimate(const Sprite3D* sprite) { return lookUp(s_fadeOutAnimates, sprite); }

void Animate3D::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Curves are matched to the new target's bones by name; bones the animation has no curve for
    // are never posed by update.
    _boneCurves.clear();
    // Anything but a 3D sprite with a skeleton is played silently.
    auto* sprite = dynamic_cast<Sprite3D*>(target);
    if (!sprite) {
        return;
    }
    if (Skeleton3D* skeleton = sprite->getSkeleton()) {
        for (unsigned int i = 0; i < static_cast<unsigned int>(skeleton->getBoneCount()); ++i) {
            Bone3D* bone = skeleton->getBoneByIndex(i);
            if (Animation3D::Curve* curve = _animation->getBoneCurveByName(bone->getName())) {
                _boneCurves[bone] = curve;
            }
        }
    }
    // If nothing runs on the sprite, this action runs at full weight. If another action runs, it
    // starts fading out from weight 1 while this one fades in from 0, and the running map keeps
    // naming the old action until this fade-in ends. Starting again on a sprite this action
    // already runs leaves the maps and the state as they are.
    Animate3D* running = lookUp(s_runningAnimates, sprite);
    if (!running) {
        s_runningAnimates[sprite] = this;
        _state = PlayState::RUNNING;
        _weight = 1.0f;
    } else if (running != this) {
        s_fadeOutAnimates[sprite] = running;
        running->_state = PlayState::FADING_OUT;
        running->_accTransTime = 0.0f;
        running->_weight = 1.0f;
        running->_lastTime = 0.0f;
        running->_fadeCounting = false;
        s_fadeInAnimates[sprite] = this;
        _accTransTime = 0.0f;
        _state = PlayState::FADING_IN;
        _weight = 0.0f;
        _lastTime = 0.0f;
        _fadeCounting = false;
    }
}

void Animate3D::stop() {
    // Leaving the maps first means lookups for the sprite never return a stopped action.
    removeFromMap();
    ActionInterval::stop();
}

// Speed scales the time fed to the base class: at speed 2, a 1 s action ends after 0.5 s of
// frames.
void Animate3D::step(float dt) { ActionInterval::step(dt * _absSpeed); }

void Animate3D::update(float t) {
    if (!_target) {
        return;
    }
    const auto* sprite = dynamic_cast<const Sprite3D*>(_target);
    // The fade counts from the second update after it began (the first one
    // gives the time to count from).
    if (_state == PlayState::FADING_IN && _fadeCounting) {
        // The change in progress times the duration gives seconds of action time. For example, a 2
        // s action whose t moves by 0.02 adds 0.04 s, which raises the weight by 0.4 when the
        // transition is 0.1 s.
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = _accTransTime / _transTime;
        if (_weight >= 1.0f) {
            _accTransTime = _transTime;
            _weight = 1.0f;
            _state = PlayState::RUNNING;
            // Once the fade-in is done, the running entry for the sprite names this action,
            // replacing the one that was fading out.
            eraseIfNamed(s_fadeInAnimates, sprite, this);
            s_runningAnimates[sprite] = this;
        }
    } else if (_state == PlayState::FADING_OUT && _fadeCounting) {
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = 1.0f - _accTransTime / _transTime;
        // Once faded out, the weight stays at 0, so later updates return before posing any bone;
        // the state stays FADING_OUT.
        if (_weight <= 0.0f) {
            _accTransTime = _transTime;
            _weight = 0.0f;
            eraseIfNamed(s_fadeOutAnimates, sprite, this);
        }
    }
    _lastTime = t;
    _fadeCounting = true;

    // A zero weight poses nothing. This happens on the first update of a fade-in and after a
    // finished fade-out.
    if (_weight <= 0.0f) {
        return;
    }
    // p is a fraction of the whole animation. With _start 0.25 and _last 0.75, t going from 0 to 1
    // sweeps p from 0.25 to 1, and when reversed from 1 down to 0.25.
    const float p = _start + (_playReverse ? 1.0f - t : t) * _last;
    for (const auto& entry : _boneCurves) {
        Animation3D::Curve* curve = entry.second;
        // These are the identity pose, but a channel the curve lacks is passed to the bone as null
        // rather than as these values.
        float translation[3] = {0.0f, 0.0f, 0.0f};
        float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float scale[3] = {1.0f, 1.0f, 1.0f};
        float* trans = nullptr;
        float* rot = nullptr;
        float* scl = nullptr;
        if (curve->translateCurve) {
            curve->translateCurve->evaluate(p, translation, EvaluateType::LINEAR);
            trans = translation;
        }
        if (curve->rotCurve) {
            curve->rotCurve->evaluate(p, rotation, EvaluateType::QUATERNION_SLERP);
            rot = rotation;
        }
        if (curve->scaleCurve) {
            curve->scaleCurve->evaluate(p, scale, EvaluateType::LINEAR);
            scl = scale;
        }
        entry.first->setAnimationValue(trans, rot, scl, this, _weight);
    }
}

void Animate3D::removeFromMap() {
    // Every entry that names this action goes, whatever the state: an entry
    // left behind would outlive the action.
    for (auto* map : {&s_runningAnimates, &s_fadeInAnimates, &s_fadeOutAnimates}) {
        // erase returns the following iterator, which keeps the walk valid while entries are
        // removed.
        for (auto it = map->begin(); it != map->end();) {
            if (it->second == this) {
                it = map->erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace kiln
