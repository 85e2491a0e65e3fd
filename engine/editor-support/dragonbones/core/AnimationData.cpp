/*
 * Frees clip data: a timeline deletes its frames, a transform frame its colour, and a clip both
 * its own frames and its bone timelines. Each destructor calls its own class's dispose by
 * qualified name. Each dispose empties what it frees, so a later call does nothing.
 */
#include "editor-support/dragonbones/core/AnimationData.h"

#include "editor-support/dragonbones/core/ObjectLifetime.h"

namespace dragonBones {

Frame::~Frame() { Frame::dispose(); }

void Frame::dispose() {}

TransformFrame::TransformFrame() { frameType = FrameType::TRANSFORM_FRAME; }

TransformFrame::~TransformFrame() { TransformFrame::dispose(); }

void TransformFrame::dispose() {
    Frame::dispose();
    delete color;
    // Nulling makes the second pass, from the destructor, a no-op.
    color = nullptr;
}

Timeline::~Timeline() { Timeline::dispose(); }

void Timeline::dispose() {
    // Each frame is disposed and then deleted, and its destructor disposes it again, which finds
    // nothing left.
    for (Frame* frame : frameList) {
        frame->dispose();
        delete frame;
    }
    frameList.clear();
}

TransformTimeline::~TransformTimeline() { TransformTimeline::dispose(); }

void TransformTimeline::dispose() { Timeline::dispose(); }

AnimationData::~AnimationData() {
    AnimationData::dispose();
    objectGone(this);
}

void AnimationData::dispose() {
    // The clip's own frames go first, then every bone timeline.
    Timeline::dispose();
    for (TransformTimeline* timeline : timelineList) {
        timeline->dispose();
        delete timeline;
    }
    timelineList.clear();
    hideTimelineNameList.clear();
}

TransformTimeline* AnimationData::getTimeline(const std::string& timelineName) const {
    for (TransformTimeline* timeline : timelineList) {
        // The first timeline with a matching name wins; null if none matches.
        if (timeline->name == timelineName) {
            return timeline;
        }
    }
    return nullptr;
}

} // namespace dragonBones
