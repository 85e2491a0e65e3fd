#pragma once

#include "core/Ref.h"
#include "core/Vector.h"
#include "editor-support/studio/timeline/Frame.h"

namespace kiln {
class Node;
}

namespace kilnstudio {
namespace timeline {

class ActionTimeline;

// The key frames of one kind for the nodes of one action tag, in ascending
// frame order, with the play head's current key frame.
class Timeline : public kiln::Ref {
public:
    static Timeline* create();
    ~Timeline() override;

    // Jumps: finds the key frame of `frameIndex` from scratch.
    virtual void gotoFrame(int frameIndex);
    // Advances from the current key frame, entering passed event frames.
    virtual void stepToFrame(int frameIndex);

    virtual const kiln::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    // Held, like the frames hold it (see Frame::setNode).
    virtual void setNode(kiln::Node* node);
    virtual kiln::Node* getNode() const { return _node; }
    virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    virtual Timeline* clone() const;

    Frame* getCurrentKeyFrame() const { return _keyFrame; }
    int getKeyFrameIndex() const { return _keyFrameIndex; }
    int getSpanLength() const { return _spanLength; }

protected:
    Timeline();

    virtual void apply(int frameIndex);
    virtual void binarySearchKeyFrame(int frameIndex);
    virtual void updateCurrentKeyFrame(int frameIndex);

    // The searches need ascending frame indexes; frames added out of order
    // are put in order (stably) before the next search.
    void sortFramesIfNeeded();
    // Inserting or removing frames shifts their positions: the next move
    // searches from the start.
    void resetKeyFrame();

    kiln::Vector<Frame*> _frames;
    Frame* _keyFrame = nullptr;
    int _keyFrameIndex = 0;
    int _keyFramePos = 0;
    int _nextKeyFramePos = 0;
    int _spanLength = 0;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;
    kiln::Node* _node = nullptr;
};

} // namespace timeline
} // namespace kilnstudio
