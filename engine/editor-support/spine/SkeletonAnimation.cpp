/*
 * Drives a skeleton node's animation state and turns the state's callbacks into node-wide and
 * per-entry listener calls. The factories build a node with a nothrow new and run the matching
 * init, which runs the base renderer's init and then initState. initState creates the state and
 * its mix data from the skeleton data and hooks in animationCallback and disposeTrackEntry. Each
 * update moves the base part, the state (by the scaled delta), the applied pose and the world
 * transforms, in that order. Per-entry listeners live in a TrackEntryListeners block hung on the
 * entry's rendererObject, and disposeTrackEntry frees that block.
 */
#include "editor-support/spine/SkeletonAnimation.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/spine/Extension.h"

namespace spine {

namespace {

// What an entry's rendererObject carries when it has listeners of its own.
struct TrackEntryListeners {
    // An empty function in any of these members means no listener of that kind for the entry.
    SkeletonAnimation::StartListener startListener;
    SkeletonAnimation::EndListener endListener;
    SkeletonAnimation::CompleteListener completeListener;
    SkeletonAnimation::EventListener eventListener;
};

// The state's rendererObject is the node, set in initState, so every state-level event reaches
// that node's onAnimationStateEvent.
void animationCallback(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount) {
    static_cast<SkeletonAnimation*>(state->rendererObject)->onAnimationStateEvent(trackIndex, type, event, loopCount);
}

// Installed on an entry by listenersOf; the node then finds the entry again through the track
// index, not through the entry passed by the state.
void trackEntryCallback(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount) {
    static_cast<SkeletonAnimation*>(state->rendererObject)->onTrackEntryEvent(trackIndex, type, event, loopCount);
}

// Runs for every entry the state disposes, because initState puts it in place of the state's own
// disposer; entries without listeners fall straight through to the default disposal.
void disposeTrackEntry(spTrackEntry* entry) {
    if (entry->rendererObject) {
        auto* listeners = static_cast<TrackEntryListeners*>(entry->rendererObject);
        // The block was built with placement new in raw memory, so the destructor must run by
        // hand; it frees whatever the std::function members hold before the raw block is released.
        listeners->~TrackEntryListeners();
        SP_FREE(listeners);
        entry->rendererObject = nullptr;
    }
    _spTrackEntry_dispose(entry);
}

// Creates the listener block on first use and returns the existing one afterwards; null only when
// the allocation fails, and then the callers change nothing.
TrackEntryListeners* listenersOf(spTrackEntry* entry) {
    if (!entry->rendererObject) {
        void* block = _malloc(sizeof(TrackEntryListeners), __FILE__, __LINE__);
        if (!block) {
            return nullptr;
        }
        // Placement new constructs the four std::function members, so later assignment to them is
        // valid; the entry's listener is switched at the same time so its events reach
        // onTrackEntryEvent.
        entry->rendererObject = new (block) TrackEntryListeners();
        entry->listener = trackEntryCallback;
    }
    return static_cast<TrackEntryListeners*>(entry->rendererObject);
}

} // namespace

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                     const std::string& atlasFile, float scale) {
    // The lambda runs the node's init with the captured arguments; a failed nothrow allocation
    // yields a null node for the helper.
    return kiln::createAutoreleased(new (std::nothrow) SkeletonAnimation(), [&](SkeletonAnimation* node) {
        return node->initWithFile(skeletonDataFile, atlasFile, scale);
    });
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile, spAtlas* atlas,
                                                     float scale) {
    return kiln::createAutoreleased(new (std::nothrow) SkeletonAnimation(), [&](SkeletonAnimation* node) {
        return node->initWithFile(skeletonDataFile, atlas, scale);
    });
}

SkeletonAnimation* SkeletonAnimation::createWithData(spSkeletonData* skeletonData, bool ownsSkeletonData) {
    return kiln::createAutoreleased(new (std::nothrow) SkeletonAnimation(), [&](SkeletonAnimation* node) {
        return node->initWithData(skeletonData, ownsSkeletonData);
    });
}

SkeletonAnimation::SkeletonAnimation() = default;

SkeletonAnimation::~SkeletonAnimation() {
    // The state refers to the mix data and both to the skeleton data, which
    // the base part disposes afterwards.
    spAnimationStateData* data = _state ? _state->data : nullptr;
    // The mix data pointer was read above because the state no longer exists after this call.
    spAnimationState_dispose(_state);
    // Only initState sets this, so a node whose init never reached initState disposes no mix data.
    if (_ownsStateData) {
        spAnimationStateData_dispose(data);
    }
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    // The && keeps the state from being built when the base part failed to load the skeleton.
    return SkeletonRenderer::initWithFile(skeletonDataFile, atlasFile, scale) && initState();
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale) {
    return SkeletonRenderer::initWithFile(skeletonDataFile, atlas, scale) && initState();
}

bool SkeletonAnimation::initWithData(spSkeletonData* skeletonData, bool ownsSkeletonData) {
    return SkeletonRenderer::initWithData(skeletonData, ownsSkeletonData) && initState();
}

// The node owns this mix data; it is the one setMix writes into and the destructor disposes.
bool SkeletonAnimation::initState() {
    _ownsStateData = true;
    _state = spAnimationState_create(spAnimationStateData_create(_skeleton->data));
    _state->rendererObject = this;
    _state->listener = animationCallback;
    _state->_disposeTrackEntry = disposeTrackEntry;
    return true;
}

// A node without a state does nothing here, including the base part's update.
void SkeletonAnimation::update(float deltaTime) {
    if (!_state) {
        return;
    }
    // Listeners may remove the node from the scene; it lives to the end of
    // the update.
    retain();
    SkeletonRenderer::update(deltaTime);
    // Only the state sees the time scale; the base part got the raw delta. With a delta of 0.02
    // and a time scale of 0.5, the state advances 0.01.
    deltaTime *= _timeScale;
    spAnimationState_update(_state, deltaTime);
    // The pose is applied before world transforms are computed, so the transforms reflect this
    // frame's animation.
    spAnimationState_apply(_state, _skeleton);
    spSkeleton_updateWorldTransform(_skeleton);
    // Matches the retain above; the node can be freed here if a listener dropped the last other
    // reference.
    release();
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
    if (_state) {
        spAnimationStateData_setMixByName(_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
    }
}

spTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    // Without a state no lookup is made, and the same "not found" line is logged.
    spAnimation* animation = _state ? spSkeletonData_findAnimation(_skeleton->data, name.c_str()) : nullptr;
    if (!animation) {
        kiln::log("Spine: Animation not found: %s", name.c_str());
        return nullptr;
    }
    return spAnimationState_setAnimation(_state, trackIndex, animation, loop);
}

spTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    spAnimation* animation = _state ? spSkeletonData_findAnimation(_skeleton->data, name.c_str()) : nullptr;
    if (!animation) {
        kiln::log("Spine: Animation not found: %s", name.c_str());
        return nullptr;
    }
    return spAnimationState_addAnimation(_state, trackIndex, animation, loop, delay);
}

spTrackEntry* SkeletonAnimation::getCurrent(int trackIndex) const {
    // Null without a state, as well as for a track with no current entry.
    return _state ? spAnimationState_getCurrent(_state, trackIndex) : nullptr;
}

void SkeletonAnimation::clearTracks() {
    if (_state) {
        spAnimationState_clearTracks(_state);
    }
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    if (_state) {
        spAnimationState_clearTrack(_state, trackIndex);
    }
}

// Each setter stores a copy; it takes effect from the next event the state reports.
void SkeletonAnimation::setStartListener(const StartListener& listener) { _startListener = listener; }
void SkeletonAnimation::setEndListener(const EndListener& listener) { _endListener = listener; }
void SkeletonAnimation::setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
void SkeletonAnimation::setEventListener(const EventListener& listener) { _eventListener = listener; }

void SkeletonAnimation::setTrackStartListener(spTrackEntry* entry, const StartListener& listener) {
    // A null entry, or a failed allocation of its listener block, leaves every listener unset.
    if (TrackEntryListeners* listeners = entry ? listenersOf(entry) : nullptr) {
        listeners->startListener = listener;
    }
}

void SkeletonAnimation::setTrackEndListener(spTrackEntry* entry, const EndListener& listener) {
    if (TrackEntryListeners* listeners = entry ? listenersOf(entry) : nullptr) {
        listeners->endListener = listener;
    }
}

void SkeletonAnimation::setTrackCompleteListener(spTrackEntry* entry, const CompleteListener& listener) {
    if (TrackEntryListeners* listeners = entry ? listenersOf(entry) : nullptr) {
        listeners->completeListener = listener;
    }
}

void SkeletonAnimation::setTrackEventListener(spTrackEntry* entry, const EventListener& listener) {
    if (TrackEntryListeners* listeners = entry ? listenersOf(entry) : nullptr) {
        listeners->eventListener = listener;
    }
}

// The event pointer is passed on only for SP_ANIMATION_EVENT, and loopCount only for
// SP_ANIMATION_COMPLETE.
void SkeletonAnimation::onAnimationStateEvent(int trackIndex, spEventType type, spEvent* event, int loopCount) {
    // Each listener is called through a copy: it may replace itself.
    switch (type) {
    case SP_ANIMATION_START:
        if (StartListener listener = _startListener) {
            listener(trackIndex);
        }
        break;
    case SP_ANIMATION_END:
        if (EndListener listener = _endListener) {
            listener(trackIndex);
        }
        break;
    case SP_ANIMATION_COMPLETE:
        if (CompleteListener listener = _completeListener) {
            listener(trackIndex, loopCount);
        }
        break;
    case SP_ANIMATION_EVENT:
        if (EventListener listener = _eventListener) {
            listener(trackIndex, event);
        }
        break;
    }
}

void SkeletonAnimation::onTrackEntryEvent(int trackIndex, spEventType type, spEvent* event, int loopCount) {
    // The callback is routed by track index, so listeners belong to the entry that is current on
    // the track at the moment of the event; if that entry has no block, nothing is called.
    spTrackEntry* entry = getCurrent(trackIndex);
    if (!entry || !entry->rendererObject) {
        return;
    }
    // A copy: the listener may replace the entry, and its record with it.
    const TrackEntryListeners listeners = *static_cast<TrackEntryListeners*>(entry->rendererObject);
    switch (type) {
    case SP_ANIMATION_START:
        if (listeners.startListener) {
            listeners.startListener(trackIndex);
        }
        break;
    case SP_ANIMATION_END:
        if (listeners.endListener) {
            listeners.endListener(trackIndex);
        }
        break;
    case SP_ANIMATION_COMPLETE:
        if (listeners.completeListener) {
            listeners.completeListener(trackIndex, loopCount);
        }
        break;
    case SP_ANIMATION_EVENT:
        if (listeners.eventListener) {
            listeners.eventListener(trackIndex, event);
        }
        break;
    }
}

} // namespace spine
