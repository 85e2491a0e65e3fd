/*
 * Implements a pooled playback state for one clip. fadeIn binds a clip and armature, resets the
 * playhead and fade fields, and builds one TimelineState per bone timeline (all of them, or only
 * the mixing-transform names). Each advanceTime scales the step by the state's time scale and
 * moves the fade weight through fade states 0, 1 and 2. Then, while the weight is non-zero, it
 * moves the playhead, updates every timeline state and steps the clip's main frames. Events are
 * queued on the armature, not dispatched here, and advanceTime reports when a finished fade-out
 * lets the state be removed.
 */
#include "editor-support/dragonbones/animation/AnimationState.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "editor-support/dragonbones/animation/FrameStepping.h"
#include "editor-support/dragonbones/animation/TimelineState.h"
#include "editor-support/dragonbones/core/AnimationData.h"
#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "editor-support/dragonbones/events/IEventDispatcher.h"

namespace dragonBones {

std::vector<AnimationState*>& AnimationState::_pool = *new std::vector<AnimationState*>();

// Hands back the most recently returned state first. A reused state keeps its old field values
// until fadeIn resets them. fadeIn does not touch _layer or _group, so the caller sets those.
AnimationState* AnimationState::borrowObject() {
    if (_pool.empty()) {
        return new AnimationState();
    }
    AnimationState* state = _pool.back();
    _pool.pop_back();
    return state;
}

// Null is ignored. The find stops a state that is returned twice from sitting in the pool twice,
// although clear still runs each time.
void AnimationState::returnObject(AnimationState* animationState) {
    if (!animationState) {
        return;
    }
    if (std::find(_pool.begin(), _pool.end(), animationState) == _pool.end()) {
        _pool.push_back(animationState);
    }
    animationState->clear();
    // A script's reference to it must not reach the state's next use.
    objectGone(animationState);
}

// clear gives the timeline states back to their pool rather than deleting them.
AnimationState::~AnimationState() {
    clear();
    objectGone(this);
}

void AnimationState::clear() {
    std::vector<TimelineState*> timelines;
    // Swapping out first leaves _timelineStateList empty before any TimelineState::returnObject
    // runs. The states then go back in reverse order.
    timelines.swap(_timelineStateList);
    for (size_t i = timelines.size(); i-- > 0;) {
        TimelineState::returnObject(timelines[i]);
    }
    _mixingTransforms.clear();
    _clip = nullptr;
    _armature = nullptr;
}

AnimationState* AnimationState::setAdditiveBlending(bool value) {
    _additiveBlending = value;
    return this;
}

AnimationState* AnimationState::setAutoFadeOut(bool value, float fadeOutTime) {
    _autoFadeOut = value;
    if (fadeOutTime >= 0) {
        _fadeOutTime = fadeOutTime;
    }
    return this;
}

AnimationState* AnimationState::setWeight(float value) {
    _weight = value;
    return this;
}

AnimationState* AnimationState::setFrameTween(bool autoTween, bool lastFrameAutoTween) {
    _autoTween = autoTween;
    _lastFrameAutoTween = lastFrameAutoTween;
    return this;
}

// Frame count is duration in ms times frameRate divided by 1000, rounded half away from zero. For
// example, 1000 ms at 24 fps gives 24, and 30 ms at 24 fps gives 0.72, which rounds to 1.
int AnimationState::frameCount() const {
    if (!_clip) {
        return 0;
    }
    float frames = static_cast<float>(_clip->duration) * 0.001f * static_cast<float>(_clip->frameRate);
    return truncToInt(frames > 0 ? std::floor(frames + 0.5f) : std::ceil(frames - 0.5f));
}

AnimationState* AnimationState::setPlayTimes(int playTimes) {
    // A clip under two frames plays once, or -1 is kept for a negative request.
    if (frameCount() < 2) {
        _playTimes = playTimes < 0 ? -1 : 1;
    } else {
        // abs(INT_MIN) would overflow, so INT_MIN maps to INT_MAX.
        _playTimes = playTimes == INT_MIN ? INT_MAX : std::abs(playTimes);
    }
    // Only a negative request turns auto fade-out on; any other value turns it off. For example,
    // -3 on a 24-frame clip gives _playTimes 3 with _autoFadeOut true.
    _autoFadeOut = playTimes < 0;
    return this;
}

// Takes seconds. Negative values and NaN clamp to 0, and the millisecond playhead is truncated, so
// 1.5 becomes 1500.
AnimationState* AnimationState::setCurrentTime(float currentTime) {
    if (currentTime < 0 || std::isnan(currentTime)) {
        currentTime = 0;
    }
    _time = currentTime;
    _currentTime = truncToInt(_time * 1000.f);
    return this;
}

AnimationState* AnimationState::setTimeScale(float timeScale) {
    // Only NaN is replaced; zero and negative scales are kept.
    _timeScale = std::isnan(timeScale) ? 1.f : timeScale;
    return this;
}

AnimationState* AnimationState::play() {
    _isPlaying = true;
    return this;
}

AnimationState* AnimationState::stop() {
    _isPlaying = false;
    return this;
}

// clip must not be null because it is read at once. Everything that updateTimelineStates needs is
// set before it runs at the end.
AnimationState* AnimationState::fadeIn(Armature* armature, AnimationData* clip, float fadeTotalTime, float timeScale,
                                       int playTimes, bool pausePlayhead) {
    _clip = clip;
    _armature = armature;
    _pausePlayheadInFade = pausePlayhead;
    _totalTime = clip->duration;
    _autoTween = clip->autoTween;
    _name = clip->name;
    _timeScale = std::isnan(timeScale) ? 1.f : timeScale;

    // Runs before the fields below. _autoFadeOut is left as setPlayTimes chose it.
    setPlayTimes(playTimes);

    _isComplete = false;
    _currentFrameIndex = -1;
    _currentPlayTimes = -1;
    // A one-frame clip starts with its playhead at the end. Otherwise -1 marks "not started yet",
    // which lets advanceTimelinesTime queue START.
    _currentTime = frameCount() < 2 ? _totalTime : -1;
    _time = 0;
    _mixingTransforms.clear();

    _isFadeOut = false;
    _fadeWeight = 0;
    _fadeCurrentTime = 0;
    _fadeBeginTime = 0;
    _fadeState = 0;
    _fadeTotalWeight = 1;
    _isPlaying = true;
    // Stored scaled because advanceTime feeds scaled time into the fade. For example, 0.3 s at
    // timeScale 2 gives 0.6, and steps are also doubled, so the fade lasts 0.3 s of real time.
    // _fadeOutTime stays unscaled, and fadeOut scales it again.
    _fadeTotalTime = _timeScale * fadeTotalTime;
    _displayControl = true;
    _lastFrameAutoTween = true;
    _additiveBlending = false;
    _weight = 1;
    _fadeOutTime = fadeTotalTime;

    updateTimelineStates();
    return this;
}

AnimationState* AnimationState::fadeOut(float fadeTotalTime, bool pausePlayhead) {
    // Negative and NaN durations mean an immediate fade-out.
    if (fadeTotalTime < 0 || std::isnan(fadeTotalTime)) {
        fadeTotalTime = 0;
    }
    _pausePlayheadInFade = pausePlayhead;
    if (_isFadeOut) {
        // Compares the request with what remains of the running fade; a shorter running fade is
        // left alone.
        if (fadeTotalTime > _fadeTotalTime / _timeScale - (_fadeCurrentTime - _fadeBeginTime)) {
            // The running fade-out ends sooner: it goes on.
            return this;
        }
    } else {
        // Skews are normalised only on the first fade-out call, not on later shortenings.
        for (TimelineState* timeline : _timelineStateList) {
            timeline->fadeOut();
        }
    }
    _isFadeOut = true;
    // The fade-out starts from the current weight. A fade-out begun at weight 0.4 during a fade-in
    // goes from 0.4 to 0, with _fadeState reset so FADE_OUT is queued.
    _fadeTotalWeight = _fadeWeight;
    _fadeState = 0;
    _fadeBeginTime = _fadeCurrentTime;
    _fadeTotalTime = (_fadeTotalWeight >= 0) ? fadeTotalTime * _timeScale : 0.f;
    // A fading-out state no longer writes colours: both colour paths in TimelineState check
    // _displayControl.
    _displayControl = false;
    return this;
}

bool AnimationState::advanceTime(float passedTime) {
    // The step is scaled once here, and both fade and playhead use the scaled value.
    passedTime *= _timeScale;
    advanceFadeTime(passedTime);
    // Timelines are skipped while the weight is 0. Because advanceFadeTime runs first, a fresh
    // fade-in has already moved the weight above 0 on its first tick.
    if (_fadeWeight != 0) {
        advanceTimelinesTime(passedTime);
    }
    return _isFadeOut && _fadeState == 2;
}

void AnimationState::queueEvent(EventData::EventType type) {
    // An event is queued only when the armature's dispatcher has a listener for its type. The
    // event is appended to the armature's _eventDataList for later dispatch.
    if (!_armature || !_armature->_eventDispatcher || !_armature->_eventDispatcher->hasEvent(type)) {
        return;
    }
    EventData* event = EventData::borrowObject(type);
    event->armature = _armature;
    event->animationState = this;
    _armature->_eventDataList.push_back(event);
}

void AnimationState::advanceFadeTime(float passedTime) {
    int oldState = _fadeState;
    int newState;
    // fabs keeps the fade running forward when the time scale is negative.
    _fadeCurrentTime += std::fabs(passedTime);
    if (_fadeCurrentTime >= _fadeBeginTime + _fadeTotalTime) {
        // State 2 is reached only once the weight is exactly 0 or 1. For a 0.3 fade stepped by
        // 0.2, the first tick gives weight 0.667 in state 1. The second passes the end, snaps the
        // weight to 1 and stays in state 1, and the third tick moves to state 2.
        if (_fadeWeight == 1 || _fadeWeight == 0) {
            newState = 2;
            if (_pausePlayheadInFade) {
                _pausePlayheadInFade = false;
                // Releases a playhead that was held during the fade. The -1 makes the next
                // advanceTimelinesTime treat the move as a start and queue START.
                _currentTime = -1;
            }
        } else {
            newState = oldState;
        }
        _fadeWeight = _isFadeOut ? 0.f : 1.f;
    } else {
        // _fadeTotalTime is above 0 here: with 0 the branch above is always taken.
        float progress = (_fadeCurrentTime - _fadeBeginTime) / _fadeTotalTime;
        _fadeWeight = _isFadeOut ? _fadeTotalWeight - progress * _fadeTotalWeight : progress * _fadeTotalWeight;
        newState = 1;
    }
    if (newState == oldState) {
        return;
    }
    _fadeState = newState;
    // FADE_IN or FADE_OUT and the bone hiding happen only on leaving state 0. fadeOut resets
    // _fadeState to 0 for that reason.
    if (oldState == 0) {
        if (!_isFadeOut) {
            hideBones();
        }
        queueEvent(_isFadeOut ? EventData::EventType::FADE_OUT : EventData::EventType::FADE_IN);
    }
    if (newState == 2) {
        queueEvent(_isFadeOut ? EventData::EventType::FADE_OUT_COMPLETE : EventData::EventType::FADE_IN_COMPLETE);
    }
}

void AnimationState::advanceTimelinesTime(float passedTime) {
    // The playhead is held while stopped or paused in a fade, but timelines still update below.
    if (_isPlaying && !_pausePlayheadInFade) {
        _time += passedTime;
    }
    const PlayheadPosition at = locatePlayhead(truncToInt(_time * 1000.f), _totalTime, _playTimes);
    const bool complete = at.complete;
    const int playCount = at.playCount;
    const int newTime = at.time;

    _isComplete = complete;
    // Progress is the unwrapped fraction of the clip; each timeline wraps it itself. For example,
    // _time 1.5 s with _totalTime 1000 gives 1.5. A zero-length clip gives 0.
    float progress = _totalTime == 0 ? 0.f : _time * 1000.f / static_cast<float>(_totalTime);
    for (size_t i = 0; i < _timelineStateList.size(); ++i) {
        TimelineState* timeline = _timelineStateList[i];
        timeline->update(progress);
        // The state counts as complete only when the main playhead and every timeline state are
        // complete.
        _isComplete = _isComplete && timeline->_isComplete;
    }

    // If the millisecond playhead did not move, no frame or play events fire.
    if (newTime == _currentTime) {
        return;
    }
    bool loopCompleted = false;
    if (playCount != _currentPlayTimes) {
        // Requires a positive earlier count and a new count above 1.
        loopCompleted = _currentPlayTimes > 0 && playCount > 1;
        _currentPlayTimes = playCount;
    }
    bool starting = _currentTime < 0;
    bool pausedBefore = _pausePlayheadInFade;
    _currentTime = newTime;
    updateMainTimeline(complete);
    // START is skipped when the playhead was held by the fade; that case gets START later through
    // the reset at fade end.
    if (starting && !pausedBefore) {
        queueEvent(EventData::EventType::START);
    }
    // COMPLETE takes precedence over LOOP_COMPLETE. Auto fade-out uses the unscaled _fadeOutTime
    // and holds the playhead.
    if (_isComplete) {
        queueEvent(EventData::EventType::COMPLETE);
        if (_autoFadeOut) {
            fadeOut(_fadeOutTime, true);
        }
    } else if (loopCompleted) {
        queueEvent(EventData::EventType::LOOP_COMPLETE);
    }
}

void AnimationState::updateMainTimeline(bool isThisComplete) {
    if (!_clip || !_armature || _clip->frameList.empty()) {
        return;
    }
    // Frame index, position and duration persist in the members, so stepping resumes from the last
    // frame. Each passed or reached frame goes to the armature.
    stepThroughFrames(_clip->frameList, _currentTime, isThisComplete, _currentFrameIndex, _currentFramePosition,
                      _currentFrameDuration,
                      [&](Frame* frame, bool passed) { _armature->arriveAtFrame(frame, this, passed); });
}

void AnimationState::updateTimelineStates() {
    if (!_armature || !_clip) {
        return;
    }
    // Walking backwards keeps the indices valid while removing entries. Timelines whose bone is no
    // longer in the armature are dropped.
    for (size_t i = _timelineStateList.size(); i-- > 0;) {
        TimelineState* timeline = _timelineStateList[i];
        if (!_armature->getBone(timeline->_name)) {
            removeTimelineState(timeline);
        }
    }
    // An empty mixing list means every timeline in the clip is used; otherwise only the listed
    // names are used.
    if (_mixingTransforms.empty()) {
        for (TransformTimeline* timeline : _clip->timelineList) {
            addTimelineState(timeline->name);
        }
    } else {
        for (size_t i = _timelineStateList.size(); i-- > 0;) {
            TimelineState* timeline = _timelineStateList[i];
            if (std::find(_mixingTransforms.begin(), _mixingTransforms.end(), timeline->_name) ==
                _mixingTransforms.end()) {
                removeTimelineState(timeline);
            }
        }
        // Iterates over a copy of the names, so the loop does not rely on _mixingTransforms
        // staying unchanged during the adds.
        for (const std::string& name : std::vector<std::string>(_mixingTransforms)) {
            addTimelineState(name);
        }
    }
}

void AnimationState::addTimelineState(const std::string& timelineName) {
    // A timeline state needs both a bone and a timeline of that name. The name check below keeps
    // the list free of duplicates.
    Bone* bone = _armature ? _armature->getBone(timelineName) : nullptr;
    TransformTimeline* timeline = _clip ? _clip->getTimeline(timelineName) : nullptr;
    if (!bone || !timeline) {
        return;
    }
    for (TimelineState* existing : _timelineStateList) {
        if (existing->_name == timelineName) {
            return;
        }
    }
    TimelineState* state = TimelineState::borrowObject();
    state->fadeIn(bone, this, timeline);
    _timelineStateList.push_back(state);
}

void AnimationState::removeTimelineState(TimelineState* timelineState) {
    auto it = std::find(_timelineStateList.begin(), _timelineStateList.end(), timelineState);
    // Pointers not in the list are ignored. The state is returned to the pool, which detaches it
    // from its bone, before its entry is erased.
    if (it != _timelineStateList.end()) {
        TimelineState::returnObject(timelineState);
        _timelineStateList.erase(it);
    }
}

bool AnimationState::getMixingTransform(const std::string& timelineName) const {
    return std::find(_mixingTransforms.begin(), _mixingTransforms.end(), timelineName) != _mixingTransforms.end();
}

namespace {
// The bones of the armature from the root named `name` down (the bone list
// is ordered deepest first, so walking it backwards meets parents first).
template <class Fn>
void forSubtree(Armature* armature, const std::string& name, Fn fn) {
    const auto& bones = armature->getBones();
    Bone* root = nullptr;
    for (size_t i = bones.size(); i-- > 0;) {
        Bone* bone = bones[i];
        // Only the first match in the backward walk becomes the root. Later bones join through
        // root->contains.
        if (!root && bone->name == name) {
            root = bone;
        }
        if (root && (bone == root || root->contains(bone))) {
            fn(bone);
        }
    }
}
} // namespace

// Without a clip this does nothing, and recursive adds also need an armature. Only names with a
// timeline in the clip are added, once each. Adding the first name switches the state from all
// timelines to just the listed ones.
AnimationState* AnimationState::addMixingTransform(const std::string& timelineName, bool recursive) {
    if (!_clip) {
        return this;
    }
    if (!recursive) {
        if (_clip->getTimeline(timelineName) && !getMixingTransform(timelineName)) {
            _mixingTransforms.push_back(timelineName);
        }
    } else if (_armature) {
        forSubtree(_armature, timelineName, [&](Bone* bone) {
            if (_clip->getTimeline(bone->name) && !getMixingTransform(bone->name)) {
                _mixingTransforms.push_back(bone->name);
            }
        });
    }
    updateTimelineStates();
    return this;
}

// Removing the last listed name empties the list, which brings back every timeline of the clip.
AnimationState* AnimationState::removeMixingTransform(const std::string& timelineName, bool recursive) {
    auto erase = [&](const std::string& name) {
        _mixingTransforms.erase(std::remove(_mixingTransforms.begin(), _mixingTransforms.end(), name),
                                _mixingTransforms.end());
    };
    if (!recursive) {
        erase(timelineName);
    } else if (_armature) {
        forSubtree(_armature, timelineName, [&](Bone* bone) { erase(bone->name); });
    }
    updateTimelineStates();
    return this;
}

AnimationState* AnimationState::removeAllMixingTransform() {
    _mixingTransforms.clear();
    updateTimelineStates();
    return this;
}

// Called when a fade-in leaves fade state 0. Names in the clip's hide list whose bone is missing
// are skipped.
void AnimationState::hideBones() {
    if (!_clip || !_armature) {
        return;
    }
    for (const std::string& name : _clip->hideTimelineNameList) {
        if (Bone* bone = _armature->getBone(name)) {
            bone->hideSlots();
        }
    }
}

} // namespace dragonBones
