/*
 * Moves a play head over one list of key frames and keeps the current span in shared state:
 * _keyFrame, its index and position, the next position and the span length. gotoFrame first
 * re-sorts the frames if needed, then finds the span from scratch by binary search; stepToFrame
 * does the same sort, then walks forward from the current key frame and enters the frames it
 * passes that ask for it. Both finish in apply, which passes the play head's fraction of the span
 * to the key frame. Inserting, removing and re-sorting clear the shared state, so the next move
 * starts over.
 */
#include "editor-support/studio/timeline/Timeline.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "scene/Node.h"

namespace kilnstudio {
namespace timeline {

Timeline* Timeline::create() {
    // The init step always succeeds; a Timeline has nothing to set up.
    return kiln::createAutoreleased(new (std::nothrow) Timeline(), [](Timeline*) { return true; });
}

Timeline::Timeline() = default;

Timeline::~Timeline() {
    // The frames are reference counted and may outlive this timeline, so their back pointers are
    // cleared first.
    for (Frame* frame : _frames) {
        frame->setTimeline(nullptr);
    }
    // Releases the node that setNode retained.
    KILN_SAFE_RELEASE(_node);
}

void Timeline::addFrame(Frame* frame) {
    if (!frame) {
        return;
    }
    // Appends without sorting or resetting: an out-of-order frame is put in place by
    // sortFramesIfNeeded on the next move.
    _frames.pushBack(frame);
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index) {
    // An index equal to the size appends; a negative or larger index is ignored.
    if (!frame || index < 0 || index > _frames.size()) {
        return;
    }
    _frames.insert(index, frame);
    frame->setTimeline(this);
    resetKeyFrame();
}

void Timeline::removeFrame(Frame* frame) {
    // A frame from another timeline has no position here, so removing it does nothing.
    const auto position = _frames.getIndex(frame);
    if (position < 0) {
        return;
    }
    // The key frame is not retained and the positions shift: start over
    // before the list lets the frame go.
    resetKeyFrame();
    frame->setTimeline(nullptr);
    _frames.erase(position);
}

void Timeline::setNode(kiln::Node* node) {
    // Frames added later do not get the node from addFrame; only the frames present now are
    // updated.
    kiln::assignRetained(_node, node);
    for (Frame* frame : _frames) {
        frame->setNode(node);
    }
}

void Timeline::gotoFrame(int frameIndex) {
    // Both searches read the first and last frames, so an empty timeline has to return before
    // them.
    if (_frames.empty()) {
        return;
    }
    sortFramesIfNeeded();
    binarySearchKeyFrame(frameIndex);
    apply(frameIndex);
}

void Timeline::stepToFrame(int frameIndex) {
    if (_frames.empty()) {
        return;
    }
    sortFramesIfNeeded();
    updateCurrentKeyFrame(frameIndex);
    apply(frameIndex);
}

void Timeline::apply(int frameIndex) {
    if (!_keyFrame) {
        return;
    }
    // Example: key frame at 10, next at 20, span 10, frame 15 gives 0.5. Before the first key
    // frame at 8, the span is 8 from index 0, so frame 4 gives 0.5. At or past the last frame the
    // span is 0 and the fraction is 0.
    const float percent =
        _spanLength == 0 ? 0.0f : float(frameIndex - _keyFrameIndex) / float(_spanLength);
    _keyFrame->apply(percent);
}

Timeline* Timeline::clone() const {
    // Copies the tag and clones of the frames; the node, the action timeline and the play head
    // state start fresh.
    Timeline* timeline = create();
    if (!timeline) {
        return nullptr;
    }
    timeline->setActionTag(_actionTag);
    for (Frame* frame : _frames) {
        timeline->addFrame(frame->clone());
    }
    return timeline;
}

void Timeline::sortFramesIfNeeded() {
    const auto byIndex = [](Frame* a, Frame* b) { return a->getFrameIndex() < b->getFrameIndex(); };
    // In the usual ascending case this pass costs no copy.
    if (std::is_sorted(_frames.begin(), _frames.end(), byIndex)) {
        return;
    }
    kiln::log("Timeline: frames of action tag %d are out of frame order; sorting them", _actionTag);
    std::vector<Frame*> ordered(_frames.begin(), _frames.end());
    // Stable sort: frames that share an index keep the order they were added in.
    std::stable_sort(ordered.begin(), ordered.end(), byIndex);
    kiln::Vector<Frame*> sorted;
    for (Frame* frame : ordered) {
        sorted.pushBack(frame);
    }
    _frames = std::move(sorted);
    // Positions have changed, so the remembered key frame is dropped.
    resetKeyFrame();
}

void Timeline::resetKeyFrame() {
    _keyFrame = nullptr;
    _keyFrameIndex = 0;
    _keyFramePos = 0;
    _nextKeyFramePos = 0;
    _spanLength = 0;
}

void Timeline::binarySearchKeyFrame(int frameIndex) {
    const int count = int(_frames.size());
    const unsigned int target = static_cast<unsigned int>(frameIndex);
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(count - 1);
    Frame* from = nullptr;
    Frame* to = nullptr;
    bool enterAgain = false;

    if (target < first->getFrameIndex()) {
        from = to = first;
        // Re-enter the first frame when the play head comes back from it or from a later frame.
        // Example with the first frame at 5: goto(7) leaves the key frame index at 5; goto(2) then
        // sees 5 < 5 false and re-enters the first frame, while a further goto(3) sees 0 < 5 and
        // does not.
        enterAgain = !(static_cast<unsigned int>(_keyFrameIndex) < first->getFrameIndex());
        // The first key frame is still ahead: stepping on enters it first.
        _keyFramePos = 0;
        _nextKeyFramePos = 0;
        _keyFrameIndex = 0;
        _spanLength = int(first->getFrameIndex());
    } else if (target >= last->getFrameIndex()) {
        from = to = last;
        _keyFramePos = count - 1;
        _nextKeyFramePos = 0;
        _keyFrameIndex = int(last->getFrameIndex());
        _spanLength = 0;
    } else {
        // first <= target < last, so with ascending frames a position exists
        // and there is always a frame after it.
        int found = 0;
        int lo = 0;
        int hi = count - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const unsigned int midIndex = _frames.at(mid)->getFrameIndex();
            // Stops at the frame whose index is at or below the target while the next frame's
            // index is above it.
            if (midIndex <= target && mid + 1 < count && target < _frames.at(mid + 1)->getFrameIndex()) {
                found = mid;
                break;
            }
            if (midIndex > target) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
        }
        _keyFramePos = found;
        _nextKeyFramePos = count == 1 ? found : found + 1;
        from = _frames.at(_keyFramePos);
        to = _frames.at(_nextKeyFramePos);
        // Coming from the region before the first frame, where the first frame was entered with
        // itself as its next frame, it is entered again so it gets its real successor. Example
        // with frames at 5 and 10: goto(2), then goto(7) re-enters frame 5 with frame 10.
        enterAgain = found == 0 && static_cast<unsigned int>(_keyFrameIndex) < from->getFrameIndex();
        _keyFrameIndex = int(from->getFrameIndex());
        // Example: frames at 10 and 25 give a span of 15.
        _spanLength = int(to->getFrameIndex()) - int(from->getFrameIndex());
    }

    if (enterAgain || from != _keyFrame) {
        _keyFrame = from;
        _keyFrame->onEnter(to, frameIndex);
    }
}

void Timeline::updateCurrentKeyFrame(int frameIndex) {
    // Still inside the current span: nothing to enter. A span of 0 never passes this test.
    if (_keyFrameIndex <= frameIndex && frameIndex < _keyFrameIndex + _spanLength) {
        return;
    }
    const int count = int(_frames.size());
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(count - 1);
    Frame* from = nullptr;
    Frame* to = nullptr;

    if (static_cast<unsigned int>(frameIndex) < first->getFrameIndex()) {
        from = to = first;
        _keyFramePos = 0;
        _nextKeyFramePos = 0;
        _keyFrameIndex = 0;
        _spanLength = int(first->getFrameIndex());
    } else {
        unsigned int target = static_cast<unsigned int>(frameIndex);
        if (target >= last->getFrameIndex()) {
            // Already on the last key frame: stepping further changes nothing.
            if (_keyFrameIndex >= int(last->getFrameIndex())) {
                return;
            }
            // Clamped so that the walk can match the last frame by equality.
            target = last->getFrameIndex();
        }
        // Keeps the start position inside the list after a reset or a removal.
        if (_nextKeyFramePos < 0 || _nextKeyFramePos >= count) {
            _nextKeyFramePos = 0;
        }
        // Forward from the key frame after the current one, wrapping at the
        // end; one lap always reaches `target` when the frames are in order.
        for (int walked = 0; walked <= count; ++walked) {
            _keyFramePos = _nextKeyFramePos;
            from = _frames.at(_keyFramePos);
            _keyFrameIndex = int(from->getFrameIndex());
            _nextKeyFramePos = _keyFramePos + 1 == count ? 0 : _keyFramePos + 1;
            to = _frames.at(_nextKeyFramePos);
            // The last frame wraps to frame 0 as its next frame, so it can only match by equality,
            // which the clamp above ensures.
            if (target == from->getFrameIndex() ||
                (from->getFrameIndex() < target && target < to->getFrameIndex())) {
                break;
            }
            if (from->isEnterWhenPassed()) {
                from->onEnter(to, int(from->getFrameIndex()));
            }
        }
        // The last frame has no successor: it becomes its own next frame and the span is 0.
        if (_keyFramePos == count - 1) {
            to = from;
        }
        _spanLength = int(to->getFrameIndex()) - int(from->getFrameIndex());
    }

    _keyFrame = from;
    // Unlike the binary search, a step always enters the frame it lands on.
    _keyFrame->onEnter(to, frameIndex);
}

} // namespace timeline
} // namespace kilnstudio
