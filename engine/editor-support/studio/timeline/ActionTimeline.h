#pragma once

#include <functional>
#include <map>

#include "core/Ref.h"
#include "core/Vector.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scene/Action.h"

namespace kiln {
class Node;
}

namespace kilnstudio {
namespace timeline {

// The user object that ties a node to the timelines of one action tag.
class ActionTimelineData : public kiln::Ref {
public:
    static ActionTimelineData* create(int actionTag);
    ~ActionTimelineData() override;

    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init(int actionTag);

protected:
    ActionTimelineData();

    int _actionTag = 0;
};

// Plays an editor document's animation on a node tree: each step turns the
// elapsed time into a frame number and moves every timeline to it. It never
// finishes by itself.
class ActionTimeline : public kiln::Action {
public:
    using FrameEventCallFunc = std::function<void(Frame*)>;
    using LastFrameCallFunc = std::function<void()>;

    static ActionTimeline* create();
    ~ActionTimeline() override;

    ActionTimeline* clone() const override;
    kiln::Action* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    // The action holds its target until it stops or goes, like the frames
    // hold their nodes: the manager lets go of both without stopping it.
    void startWithTarget(kiln::Node* target) override;
    void stop() override;
    void step(float delta) override;

    virtual bool init();

    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);

    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    // Moves the play head within the playing range; the timelines follow at
    // the next step.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const kiln::Vector<Timeline*>& getTimelines() const { return _timelines; }

    void setFrameEventCallFunc(FrameEventCallFunc listener) { _frameEventCallback = std::move(listener); }
    void clearFrameEventCallFunc() { _frameEventCallback = nullptr; }
    void setLastFrameCallFunc(LastFrameCallFunc listener) { _lastFrameCallback = std::move(listener); }
    void clearLastFrameCallFunc() { _lastFrameCallback = nullptr; }

    virtual void emitFrameEvent(Frame* frame);

protected:
    ActionTimeline();

    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);

    std::map<int, kiln::Vector<Timeline*>> _timelinesByTag;
    kiln::Vector<Timeline*> _timelines;
    int _duration = 0;
    double _playTime = 0;
    float _timeSpeed = 1;
    float _frameInterval = 1.0f / 60;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    FrameEventCallFunc _frameEventCallback;
    LastFrameCallFunc _lastFrameCallback;
    kiln::Node* _heldTarget = nullptr;
};

} // namespace timeline
} // namespace kilnstudio
