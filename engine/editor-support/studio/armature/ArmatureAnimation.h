/*
 * Declares the controller that plays one armature's movements, the movement event kinds it
 * reports, and the heap records in which movement and frame events wait until delivery. The
 * controller builds on ProcessBase, which keeps the frame clock; its listeners receive the queued
 * events at the end of each update.
 */
#pragma once

#include <functional>
#include <queue>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/Vector.h"
#include "editor-support/studio/armature/ProcessBase.h"

namespace kilnstudio {

class AnimationData;
class Armature;
class Bone;
class MovementData;
class Tween;

// START opens a movement's main pass after blend-in, COMPLETE ends a pass that does not loop, and
// LOOP_COMPLETE marks each wrap of a looping movement.
enum MovementEventType {
    START,
    COMPLETE,
    LOOP_COMPLETE,
};

// Allocated when queued and deleted once delivered or when the animation is destroyed.
struct MovementEvent {
    Armature* armature;
    MovementEventType movementType;
    std::string movementID;
};

struct FrameEvent {
    Bone* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

// Plays the named movements of one armature: blend-in, once or looping,
// lists of movements, jumps; queues movement and frame events during an
// update and delivers them at its end.
class ArmatureAnimation : public ProcessBase {
public:
    using MovementEventListener =
        std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameEventListener = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);

    ArmatureAnimation();
    ~ArmatureAnimation() override;

    // Stores the armature without retaining it.
    virtual bool init(Armature* armature);

    // Older names of the speed scale.
    virtual void setAnimationScale(float animationScale);
    virtual float getAnimationScale() const;
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const;
    // Ignored: a frame always lasts 1/60 s of movement time.
    virtual void setAnimationInternal(float animationInternal);

    using ProcessBase::play;
    // durationTo -1: the movement's blend-in; loop < 0: the movement's own.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    // Same as playWithIndex.
    virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    // Entries play one after another, each begun when the previous one completes.
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1,
                               bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1,
                                 bool loop = true);
    // Frames outside 0 to duration - 1 are logged and ignored.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    ssize_t getMovementCount() const;
    // Empty once the movement has completed.
    std::string getCurrentMovementID() const;

    void setMovementEventCallFunc(MovementEventListener listener);
    void setFrameEventCallFunc(FrameEventListener listener);

    // Queued only while a listener of the kind is set.
    void movementEvent(Armature* armature, MovementEventType movementType,
                       const std::string& movementID);
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                    int currentFrameIndex);

    // A different record stops the playing movement.
    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    virtual kiln::Ref* getUserObject() { return _userObject; }
    virtual const kiln::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(kiln::Ref* userObject);

    // True during gotoAndPlay jumps and while a frame listener runs.
    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }

protected:
    void updateHandler() override;
    void updateMovementList();

    AnimationData* _animationData = nullptr;
    float _speedScale = 1;
    // Points into _animationData and is dropped when that record changes.
    MovementData* _movementData = nullptr;
    Armature* _armature = nullptr;
    std::string _movementID;
    // Tweens of the bones that have key frames in the current movement.
    kiln::Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::queue<FrameEvent*> _frameEventQueue;
    std::queue<MovementEvent*> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    // The list entry that plays next.
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    kiln::Ref* _userObject = nullptr;
    MovementEventListener _movementEventListener;
    FrameEventListener _frameEventListener;
};

} // namespace kilnstudio
