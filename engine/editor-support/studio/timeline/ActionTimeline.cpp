/*
 * Plays timelines on a node tree. ActionTimelineData, a node's user object, gives the node an
 * action tag; startWithTarget() binds each timeline to the node whose tag it shares. step() turns
 * elapsed time × speed into a frame number through _frameInterval and steps every timeline to it;
 * past the end frame it calls the last-frame callback, then loops or stops. addTimeline() sets
 * each timeline's back pointer, and removal or destruction clears it.
 */
#include "editor-support/studio/timeline/ActionTimeline.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kilnstudio {
namespace timeline {

// ---- ActionTimelineData ----

ActionTimelineData* ActionTimelineData::create(int actionTag) {
    return kiln::createAutoreleased(new (std::nothrow) ActionTimelineData(), &ActionTimelineData::init, actionTag);
}

ActionTimelineData::ActionTimelineData() = default;
ActionTimelineData::~ActionTimelineData() = default;

bool ActionTimelineData::init(int actionTag) {
    _actionTag = actionTag;
    return true;
}

// ---- ActionTimeline ----

ActionTimeline* ActionTimeline::create() {
    return kiln::createAutoreleased(new (std::nothrow) ActionTimeline(), &ActionTimeline::init);
}

ActionTimeline::ActionTimeline() = default;

// Back pointers are cleared so that timelines which outlive this action do not point to it.
ActionTimeline::~ActionTimeline() {
    for (Timeline* timeline : _timelines) {
        timeline->setActionTimeline(nullptr);
    }
    KILN_SAFE_RELEASE(_heldTarget);
}

bool ActionTimeline::init() { return true; }

// Copies the duration, speed and clones of the timelines, in ascending tag order; the play state,
// frame range and callbacks are not copied, and a timeline that fails to clone is left out.
ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* action = create();
    if (!action) {
        return nullptr;
    }
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& group : _timelinesByTag) {
        for (Timeline* timeline : group.second) {
            if (Timeline* copy = timeline->clone()) {
                action->addTimeline(copy);
            }
        }
    }
    return action;
}

void ActionTimeline::stop() {
    kiln::Action::stop();
    // Lets go of the target held by startWithTarget.
    KILN_SAFE_RELEASE_NULL(_heldTarget);
}

void ActionTimeline::startWithTarget(kiln::Node* target) {
    kiln::assignRetained(_heldTarget, target);
    kiln::Action::startWithTarget(target);
    if (!target) {
        return;
    }
    // The action takes its target's tag.
    setTag(target->getTag());

    // Depth first, a node before its children; the child lists are copied
    // so a callback that changes them cannot upset the walk.
    std::vector<kiln::Node*> pending{target};
    while (!pending.empty()) {
        kiln::Node* node = pending.back();
        pending.pop_back();
        // Only nodes tagged by an ActionTimelineData are bound; when two nodes share a tag, the
        // one visited last keeps the timelines.
        if (auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject())) {
            const auto group = _timelinesByTag.find(data->getActionTag());
            if (group != _timelinesByTag.end()) {
                for (Timeline* timeline : group->second) {
                    timeline->setNode(node);
                }
            }
        }
        const std::vector<kiln::Node*> children(node->getChildren().begin(), node->getChildren().end());
        // Pushed in reverse, so children A, B, C are pushed as C, B, A and A is taken next.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void ActionTimeline::step(float delta) {
    // Nothing happens while paused, with no timelines, or with a zero duration.
    if (!_playing || _timelines.empty() || _duration == 0) {
        return;
    }
    // A callback may stop this action on its node, which lets it go.
    retain();
    _playTime += delta * _timeSpeed;
    // Example: play time 0.5 at 1/60 s per frame gives frame 30.
    _currentFrame = static_cast<int>(_playTime / _frameInterval);
    stepToFrame(_currentFrame);

    // The end is passed only when the play time is strictly beyond the end frame's time.
    if (_playTime > static_cast<float>(_endFrame * _frameInterval)) {
        if (_lastFrameCallback) {
            _lastFrameCallback();
        }
        // A loop restarts at _startFrame with the same end; otherwise playing stops and the play
        // head stays on the end frame.
        _playing = _loop;
        if (_loop) {
            gotoFrameAndPlay(_startFrame, _endFrame, true);
        } else {
            _playTime = _endFrame * _frameInterval;
        }
    }
    release();
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

// The end frame defaults to the duration.
void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

// Sets the range and the play head, resumes, and moves the timelines to the frame at once rather
// than at the next step.
void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    _playTime = static_cast<float>(_currentFrame * _frameInterval);
    resume();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    // The end frame is left as it was.
    _startFrame = _currentFrame = startIndex;
    _playTime = static_cast<float>(_currentFrame * _frameInterval);
    pause();
    gotoFrame(_currentFrame);
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    // A frame outside [_startFrame, _endFrame] is ignored.
    if (frameIndex >= _startFrame && frameIndex <= _endFrame) {
        _currentFrame = frameIndex;
        _playTime = static_cast<float>(_currentFrame * _frameInterval);
    }
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (!timeline) {
        return;
    }
    // Timelines are grouped by the tag they have when added; the group is created on first use,
    // and adding the same timeline twice has no effect.
    kiln::Vector<Timeline*>& group = _timelinesByTag[timeline->getActionTag()];
    if (group.contains(timeline)) {
        return;
    }
    _timelines.pushBack(timeline);
    group.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (!timeline) {
        return;
    }
    // Looked up by the timeline's current tag; a timeline not in that group is left untouched.
    const auto group = _timelinesByTag.find(timeline->getActionTag());
    if (group == _timelinesByTag.end() || !group->second.contains(timeline)) {
        return;
    }
    // Held by the group and the list: clear its action while it is alive.
    timeline->setActionTimeline(nullptr);
    group->second.eraseObject(timeline);
    _timelines.eraseObject(timeline);
}

void ActionTimeline::gotoFrame(int frameIndex) {
    // Without a target nothing moves; stepToFrame has no such check.
    if (!_target) {
        return;
    }
    // A copy: a frame-event callback may remove timelines.
    const kiln::Vector<Timeline*> timelines = _timelines;
    for (Timeline* timeline : timelines) {
        timeline->gotoFrame(frameIndex);
    }
}

void ActionTimeline::stepToFrame(int frameIndex) {
    const kiln::Vector<Timeline*> timelines = _timelines;
    for (Timeline* timeline : timelines) {
        timeline->stepToFrame(frameIndex);
    }
}

void ActionTimeline::emitFrameEvent(Frame* frame) {
    if (_frameEventCallback) {
        _frameEventCallback(frame);
    }
}

} // namespace timeline
} // namespace kilnstudio
