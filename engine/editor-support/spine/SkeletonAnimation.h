#pragma once

#include <functional>
#include <string>

#include "editor-support/spine/AnimationState.h"
#include "editor-support/spine/SkeletonRenderer.h"

namespace spine {

// The animated skeleton node: advances and applies its animation state every
// frame, computes world transforms, and turns the state's listener calls into
// four callbacks.
class SkeletonAnimation : public SkeletonRenderer {
public:
    using StartListener = std::function<void(int trackIndex)>;
    using EndListener = std::function<void(int trackIndex)>;
    using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
    using EventListener = std::function<void(int trackIndex, spEvent* event)>;

    // Null (with a log line) when the atlas or the skeleton does not load.
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                             float scale = 1);
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale = 1);
    static SkeletonAnimation* createWithData(spSkeletonData* skeletonData, bool ownsSkeletonData = false);

    SkeletonAnimation();
    ~SkeletonAnimation() override;
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    bool initWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale = 1);
    bool initWithData(spSkeletonData* skeletonData, bool ownsSkeletonData = false);

    // The skeleton's clock, then the state advanced and applied (by delta x
    // time scale), then world transforms.
    void update(float deltaTime) override;

    // Does nothing when either animation is missing.
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    // Null, with "Spine: Animation not found: <name>" logged, for an unknown
    // animation.
    spTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    spTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    spTrackEntry* getCurrent(int trackIndex = 0) const;
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    // Each replaces the node's one listener of its kind; an empty function
    // leaves none.
    void setStartListener(const StartListener& listener);
    void setEndListener(const EndListener& listener);
    void setCompleteListener(const CompleteListener& listener);
    void setEventListener(const EventListener& listener);

    // Listeners of one entry, called while it is the track's current entry.
    void setTrackStartListener(spTrackEntry* entry, const StartListener& listener);
    void setTrackEndListener(spTrackEntry* entry, const EndListener& listener);
    void setTrackCompleteListener(spTrackEntry* entry, const CompleteListener& listener);
    void setTrackEventListener(spTrackEntry* entry, const EventListener& listener);

    spAnimationState* getState() const { return _state; }

    virtual void onAnimationStateEvent(int trackIndex, spEventType type, spEvent* event, int loopCount);
    virtual void onTrackEntryEvent(int trackIndex, spEventType type, spEvent* event, int loopCount);

protected:
    bool initState();

    spAnimationState* _state = nullptr;
    bool _ownsStateData = false;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

} // namespace spine
