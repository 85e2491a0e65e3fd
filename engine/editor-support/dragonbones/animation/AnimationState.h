#pragma once

#include <string>
#include <vector>

#include "editor-support/dragonbones/events/EventData.h"

namespace dragonBones {

class AnimationData;
class Armature;
class TimelineState;

// One running instance of a clip: its playhead, play count, time scale,
// fade, weight, layer and group, and one timeline state per animated bone.
// States come from a pool; a state given back is cleared and may return as
// the state of another clip.
class AnimationState {
public:
    static AnimationState* borrowObject();
    static void returnObject(AnimationState* animationState);
    // The free states; never trimmed, and never destroyed (states may be
    // returned while the program's statics are torn down).
    static std::vector<AnimationState*>& _pool;

    AnimationState() = default;
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;
    virtual ~AnimationState();

    // Gives the timeline states back and forgets the clip and armature.
    void clear();

    bool getIsComplete() const { return _isComplete; }
    bool getIsPlaying() const { return _isPlaying && !_isComplete; }
    int getCurrentPlayTimes() const { return _currentPlayTimes < 0 ? 0 : _currentPlayTimes; }
    int getLayer() const { return _layer; }
    float getTotalTime() const { return static_cast<float>(_totalTime) * 0.001f; }
    float getCurrentWeight() const { return _fadeWeight * _weight; }
    const std::string& getGroup() const { return _group; }
    const std::string& getName() const { return _name; }
    AnimationData* getClip() const { return _clip; }
    int getPlayTimes() const { return _playTimes; }
    float getCurrentTime() const { return _currentTime < 0 ? 0.f : static_cast<float>(_currentTime) * 0.001f; }
    float getTimeScale() const { return _timeScale; }

    AnimationState* setAdditiveBlending(bool value);
    AnimationState* setAutoFadeOut(bool value, float fadeOutTime = -1.f);
    AnimationState* setWeight(float value);
    AnimationState* setFrameTween(bool autoTween, bool lastFrameAutoTween);
    AnimationState* setPlayTimes(int playTimes);
    AnimationState* setCurrentTime(float currentTime);
    AnimationState* setTimeScale(float timeScale);
    AnimationState* play();
    AnimationState* stop();

    AnimationState* fadeIn(Armature* armature, AnimationData* clip, float fadeTotalTime, float timeScale,
                           int playTimes, bool pausePlayhead);
    AnimationState* fadeOut(float fadeTotalTime, bool pausePlayhead);
    // True when the state has faded out and must be removed.
    bool advanceTime(float passedTime);

    bool getMixingTransform(const std::string& timelineName) const;
    AnimationState* addMixingTransform(const std::string& timelineName, bool recursive = true);
    AnimationState* removeMixingTransform(const std::string& timelineName, bool recursive = true);
    AnimationState* removeAllMixingTransform();

    void updateTimelineStates();
    void addTimelineState(const std::string& timelineName);
    void removeTimelineState(TimelineState* timelineState);
    void hideBones();

    // Runtime state shared with the animation, timeline states and bones.
    bool _additiveBlending = false;
    bool _autoTween = true;
    bool _autoFadeOut = false;
    bool _displayControl = false;
    bool _lastFrameAutoTween = true;
    float _fadeOutTime = 0;
    float _weight = 1;
    std::string _name;
    bool _isPlaying = false;
    bool _isComplete = false;
    bool _isFadeOut = false;
    bool _pausePlayheadInFade = false;
    int _currentPlayTimes = -1;
    int _layer = 0;
    int _playTimes = 0;
    int _currentTime = -1;
    int _currentFrameIndex = -1;
    int _currentFramePosition = 0;
    int _currentFrameDuration = 0;
    int _totalTime = 0;
    float _time = 0;
    float _timeScale = 1;
    float _fadeWeight = 0;
    float _fadeTotalWeight = 1;
    float _fadeCurrentTime = 0;
    float _fadeTotalTime = 0;
    float _fadeBeginTime = 0;
    int _fadeState = 0;
    std::string _group;
    std::vector<TimelineState*> _timelineStateList;
    std::vector<std::string> _mixingTransforms;
    AnimationData* _clip = nullptr;
    Armature* _armature = nullptr;

private:
    int frameCount() const;
    void advanceFadeTime(float passedTime);
    void advanceTimelinesTime(float passedTime);
    void updateMainTimeline(bool isThisComplete);
    void queueEvent(EventData::EventType type);
};

} // namespace dragonBones
