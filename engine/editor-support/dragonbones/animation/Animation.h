/*
 * Declares the per-armature clip player. setAnimationDataList supplies the clips. gotoAndPlay and
 * gotoAndStop start an AnimationState on a layer and group, with an AnimationFadeOutMode for the
 * fade-out. advanceTime then drives the states in _animationStateList, which addState and
 * removeState edit. The fields are public raw pointers, so the armature and the states read them
 * directly.
 */
#pragma once

#include <string>
#include <vector>

namespace dragonBones {

class AnimationData;
class AnimationState;
class Armature;

// An armature's clip player: it starts animation states (fading older ones
// out), advances them and removes them when they have faded out.
class Animation {
public:
    // Backed by int values 0 to 4. gotoAndPlay defaults to SAME_LAYER_AND_GROUP and gotoAndStop
    // defaults to ALL.
    enum class AnimationFadeOutMode : int {
        NONE = 0,
        SAME_LAYER = 1,
        SAME_GROUP = 2,
        SAME_LAYER_AND_GROUP = 3,
        ALL = 4,
    };

    Animation() = default;
    // Copying is deleted because a copy would alias the same armature, clip and state pointers.
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    virtual bool getIsPlaying() const;
    virtual bool getIsComplete() const;
    virtual const std::vector<std::string>& getAnimationList() const { return _animationList; }
    virtual AnimationState* getLastAnimationState() const { return _lastAnimationState; }
    virtual float getTimeScale() const { return _timeScale; }
    virtual void setTimeScale(float timeScale);
    virtual const std::vector<AnimationData*>& getAnimationDataList() const { return _animationDataList; }
    virtual void setAnimationDataList(const std::vector<AnimationData*>& animationDataList);
    virtual ~Animation();
    virtual void dispose();
    virtual void clear();
    virtual AnimationState* gotoAndPlay(const std::string& animationName, float fadeInTime = -1.f,
                                        float duration = -1.f, int playTimes = -1, int layer = 0,
                                        const std::string& group = "",
                                        AnimationFadeOutMode fadeOutMode = AnimationFadeOutMode::SAME_LAYER_AND_GROUP,
                                        bool pauseFadeOut = true, bool pauseFadeIn = true);
    virtual AnimationState* gotoAndStop(const std::string& animationName, float time, float normalizedTime = -1.f,
                                        float fadeInTime = 0.f, float duration = -1.f, int layer = 0,
                                        const std::string& group = "",
                                        AnimationFadeOutMode fadeOutMode = AnimationFadeOutMode::ALL);
    virtual void play();
    // Only clears the player's own flag; each AnimationState keeps its own _isPlaying.
    virtual void stop() { _isPlaying = false; }
    virtual void advanceTime(float passedTime);
    virtual bool hasAnimation(const std::string& animationName) const;
    virtual AnimationState* getState(const std::string& name, int layer = 0) const;
    virtual void addState(AnimationState* animationState);
    virtual void removeState(AnimationState* animationState);
    virtual void updateAnimationStates();

    // Runtime state shared with the armature and the states.
    bool _isPlaying = false;
    bool _isFading = false;
    float _timeScale = 1;
    std::vector<std::string> _animationList;
    std::vector<AnimationData*> _animationDataList;
    std::vector<AnimationState*> _animationStateList;
    Armature* _armature = nullptr;
    // Raw pointer into the pooled states. A state given back to AnimationState's pool is cleared
    // and may be reused for another clip, so a held copy can end up describing a different clip.
    AnimationState* _lastAnimationState = nullptr;
};

} // namespace dragonBones
