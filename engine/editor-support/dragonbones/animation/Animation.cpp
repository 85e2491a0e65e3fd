/*
 * Plays an armature's animation clips through a list of pooled AnimationState objects, one per
 * clip that is fading in, playing or fading out. gotoAndPlay finds a clip by name and resolves the
 * fade, time-scale and play-count defaults from it. It fades out the states chosen by the fade-out
 * mode, borrows a new state that becomes the last state, and repeats the call on inheriting child
 * armatures. advanceTime drives each state and gives finished ones back to the pool through
 * removeState, which also retargets the last state. dispose and clear return every state to the
 * pool; clear also recurses into child armatures.
 */
#include "editor-support/dragonbones/animation/Animation.h"

#include <algorithm>

#include "core/Log.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/core/AnimationData.h"
#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "editor-support/dragonbones/core/Slot.h"

namespace dragonBones {

// States go back to the pool first; objectGone then announces the address, so script userdata
// holding it can be cut.
Animation::~Animation() {
    dispose();
    objectGone(this);
}

// With no last state getIsComplete is true, so playing needs the flag and at least one unfinished
// state.
bool Animation::getIsPlaying() const { return _isPlaying && !getIsComplete(); }

bool Animation::getIsComplete() const {
    if (!_lastAnimationState) {
        return true;
    }
    if (!_lastAnimationState->getIsComplete()) {
        return false;
    }
    // Complete only when the last state and every listed state are complete.
    for (AnimationState* state : _animationStateList) {
        if (!state->getIsComplete()) {
            return false;
        }
    }
    return true;
}

// A negative scale becomes 1; zero is kept, and it makes advanceTime pass 0 to every state.
void Animation::setTimeScale(float timeScale) { _timeScale = timeScale < 0 ? 1.f : timeScale; }

void Animation::setAnimationDataList(const std::vector<AnimationData*>& animationDataList) {
    // Passing the object's own list skips the copy; the name list is rebuilt either way.
    if (&animationDataList != &_animationDataList) {
        _animationDataList = animationDataList;
    }
    _animationList.clear();
    for (AnimationData* clip : _animationDataList) {
        _animationList.push_back(clip->name);
    }
}

void Animation::dispose() {
    _animationDataList.clear();
    // States return to the pool without being stopped first.
    for (AnimationState* state : _animationStateList) {
        AnimationState::returnObject(state);
    }
    _animationStateList.clear();
    _armature = nullptr;
    _lastAnimationState = nullptr;
}

void Animation::clear() {
    stop();
    std::vector<AnimationState*> states;
    // The member list is already empty while each state goes back to the pool.
    states.swap(_animationStateList);
    for (AnimationState* state : states) {
        AnimationState::returnObject(state);
    }
    _lastAnimationState = nullptr;
    if (!_armature) {
        return;
    }
    // Iterates a copy of the slot list, so changes made during a child's clear do not disturb the
    // loop.
    for (Slot* slot : std::vector<Slot*>(_armature->getSlots())) {
        if (Armature* child = slot->getChildArmature()) {
            if (Animation* animation = child->getAnimation()) {
                animation->clear();
            }
        }
    }
}

namespace {
bool fadesOut(const AnimationState* state, Animation::AnimationFadeOutMode mode, int layer, const std::string& group) {
    switch (mode) {
    case Animation::AnimationFadeOutMode::NONE:
        return false;
    case Animation::AnimationFadeOutMode::SAME_LAYER:
        return state->getLayer() == layer;
    case Animation::AnimationFadeOutMode::SAME_GROUP:
        return state->getGroup() == group;
    case Animation::AnimationFadeOutMode::ALL:
        return true;
    case Animation::AnimationFadeOutMode::SAME_LAYER_AND_GROUP:
    // Any mode not listed above behaves like SAME_LAYER_AND_GROUP.
    default:
        return state->getLayer() == layer && state->getGroup() == group;
    }
}
} // namespace

AnimationState* Animation::gotoAndPlay(const std::string& animationName, float fadeInTime, float duration,
                                       int playTimes, int layer, const std::string& group,
                                       AnimationFadeOutMode fadeOutMode, bool pauseFadeOut, bool pauseFadeIn) {
    AnimationData* clip = nullptr;
    for (AnimationData* candidate : _animationDataList) {
        if (candidate->name == animationName) {
            clip = candidate;
            break;
        }
    }
    // An unknown name or a missing armature logs and returns null, leaving every flag and state
    // unchanged.
    if (!clip || !_armature) {
        kiln::log("======================error animationName: %s", animationName.c_str());
        return nullptr;
    }
    _isPlaying = true;
    _isFading = true;

    // A negative fade takes the clip's fade time, or 0.3 when that is negative too.
    if (fadeInTime < 0) {
        fadeInTime = clip->fadeTime < 0 ? 0.3f : clip->fadeTime;
    }
    // Written as !(x > 0) so that zero and NaN both become 0.01 and a fade always has a length.
    if (!(fadeInTime > 0)) {
        fadeInTime = 0.01f;
    }
    float durationScale;
    if (duration < 0) {
        durationScale = clip->scale < 0 ? 1.f : clip->scale;
    } else {
        // Duration is scaled by 1000 against the clip's duration: a duration of 2 for a clip
        // duration of 1000 gives a scale of 2, hence a timeScale of 0.5.
        durationScale = duration * 1000.f / static_cast<float>(clip->duration);
    }
    // A zero scale takes the fixed large time scale instead of dividing by zero.
    float timeScale = durationScale == 0 ? 999.99994f : 1.f / durationScale;
    if (playTimes < 0) {
        playTimes = clip->playTimes;
    }

    // Fading out happens before the new state is added, so the new state is never faded out by its
    // own call.
    for (AnimationState* state : std::vector<AnimationState*>(_animationStateList)) {
        if (fadesOut(state, fadeOutMode, layer, group)) {
            state->fadeOut(fadeInTime, pauseFadeOut);
        }
    }

    _lastAnimationState = AnimationState::borrowObject();
    _lastAnimationState->_layer = layer;
    _lastAnimationState->_group = group;
    _lastAnimationState->fadeIn(_armature, clip, fadeInTime, timeScale, playTimes, pauseFadeIn);
    addState(_lastAnimationState);

    // Children get the same name and fade, their clip's own duration and play times, layer 0, an
    // empty group, and both pause flags set.
    for (Slot* slot : std::vector<Slot*>(_armature->getSlots())) {
        Armature* child = slot->getChildArmature();
        if (child && child->isInheritAnimation() && child->getAnimation() &&
            child->getAnimation()->hasAnimation(animationName)) {
            child->getAnimation()->gotoAndPlay(animationName, fadeInTime, -1, -1, 0, "",
                                               AnimationFadeOutMode::SAME_LAYER_AND_GROUP, true, true);
        }
    }
    return _lastAnimationState;
}

AnimationState* Animation::gotoAndStop(const std::string& animationName, float time, float normalizedTime,
                                       float fadeInTime, float duration, int layer, const std::string& group,
                                       AnimationFadeOutMode fadeOutMode) {
    AnimationState* state = getState(animationName, layer);
    if (!state) {
        // A state missing on that layer is started with both pause flags set and the clip's play
        // times.
        state = gotoAndPlay(animationName, fadeInTime, duration, -1, layer, group, fadeOutMode, true, true);
        if (!state) {
            return nullptr;
        }
    }
    // A non-negative normalizedTime wins over time: 0.5 of a total time of 2 sets the current time
    // to 1.
    if (normalizedTime >= 0) {
        state->setCurrentTime(state->getTotalTime() * normalizedTime);
    } else {
        state->setCurrentTime(time);
    }
    state->stop();
    return state;
}

void Animation::play() {
    if (_animationDataList.empty()) {
        return;
    }
    // With no last state the first clip starts with default arguments; otherwise playing just
    // resumes.
    if (!_lastAnimationState) {
        gotoAndPlay(_animationDataList.front()->name);
    } else {
        _isPlaying = true;
    }
}

void Animation::advanceTime(float passedTime) {
    if (!_isPlaying) {
        return;
    }
    passedTime *= _timeScale;
    // The states present now; one added meanwhile (by an action frame) waits
    // for the next advance.
    size_t count = _animationStateList.size();
    bool fading = false;
    // i advances only past kept states, because removal shifts the next state into slot i; count
    // shrinks too, so states appended meanwhile stay beyond it.
    for (size_t i = 0; i < count && i < _animationStateList.size();) {
        AnimationState* state = _animationStateList[i];
        if (state->advanceTime(passedTime)) {
            removeState(state);
            --count;
            continue;
        }
        if (state->_fadeState != 2) {
            fading = true;
        }
        ++i;
    }
    // Reflects only the states still listed after this pass.
    _isFading = fading;
}

bool Animation::hasAnimation(const std::string& animationName) const {
    for (AnimationData* clip : _animationDataList) {
        if (clip->name == animationName) {
            return true;
        }
    }
    return false;
}

AnimationState* Animation::getState(const std::string& name, int layer) const {
    // Searched from the back, so the newest state with that name and layer wins.
    for (size_t i = _animationStateList.size(); i-- > 0;) {
        AnimationState* state = _animationStateList[i];
        if (state->getName() == name && state->getLayer() == layer) {
            return state;
        }
    }
    return nullptr;
}

void Animation::addState(AnimationState* animationState) {
    // A state already listed is not added again.
    if (std::find(_animationStateList.begin(), _animationStateList.end(), animationState) ==
        _animationStateList.end()) {
        _animationStateList.push_back(animationState);
    }
}

void Animation::removeState(AnimationState* animationState) {
    auto it = std::find(_animationStateList.begin(), _animationStateList.end(), animationState);
    if (it == _animationStateList.end()) {
        return;
    }
    _animationStateList.erase(it);
    // The state goes back to the pool; if it was the last state, the newest remaining state, or
    // null, replaces it.
    AnimationState::returnObject(animationState);
    if (_lastAnimationState == animationState) {
        _lastAnimationState = _animationStateList.empty() ? nullptr : _animationStateList.back();
    }
}

void Animation::updateAnimationStates() {
    // Iterates a copy, so list changes during an update do not disturb the loop.
    for (AnimationState* state : std::vector<AnimationState*>(_animationStateList)) {
        state->updateTimelineStates();
    }
}

} // namespace dragonBones
