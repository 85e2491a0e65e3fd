#pragma once

#include "editor-support/spine/Animation.h"
#include "editor-support/spine/AnimationStateData.h"

namespace spine {

enum spEventType { SP_ANIMATION_START, SP_ANIMATION_END, SP_ANIMATION_COMPLETE, SP_ANIMATION_EVENT };

struct spAnimationState;

// event is given for SP_ANIMATION_EVENT only, loopCount for SP_ANIMATION_COMPLETE only.
using spAnimationStateListener = void (*)(spAnimationState* state, int trackIndex, spEventType type,
                                          spEvent* event, int loopCount);

struct spTrackEntry {
    spAnimationState* state;
    spTrackEntry* next;      // first queued entry after this one
    spTrackEntry* previous;  // the entry fading out, or null
    spAnimation* animation;
    int loop;
    float delay;
    float time, lastTime;
    float endTime;
    float timeScale;
    spAnimationStateListener listener;
    float mixTime, mixDuration;
    float mix;
    void* rendererObject;
    int _endSent;  // the end event went out; it goes out once
};

// Plays animations over numbered tracks; higher tracks are applied later and
// so override lower ones.
struct spAnimationState {
    spAnimationStateData* data;  // not owned
    float timeScale;
    spAnimationStateListener listener;
    int tracksCount;
    spTrackEntry** tracks;
    void* rendererObject;

    // The events one apply collects; sized to what the animation can fire.
    spEvent** _events;
    int _eventsCapacity;
    // Replaceable entry hooks.
    spTrackEntry* (*_createTrackEntry)(spAnimationState* state);
    void (*_disposeTrackEntry)(spTrackEntry* entry);
};

spAnimationState* spAnimationState_create(spAnimationStateData* data);
// The mix data is not disposed.
void spAnimationState_dispose(spAnimationState* state);

void spAnimationState_update(spAnimationState* state, float delta);
void spAnimationState_apply(spAnimationState* state, spSkeleton* skeleton);

// The entry that is current on the track afterwards: the new one, unless a
// listener changed the track while the replaced entry was ending.
spTrackEntry* spAnimationState_setAnimation(spAnimationState* state, int trackIndex, spAnimation* animation,
                                            int loop);
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* state, int trackIndex, const char* name,
                                                  int loop);
// The queued entry (current at once, without a start event, on an empty track).
spTrackEntry* spAnimationState_addAnimation(spAnimationState* state, int trackIndex, spAnimation* animation,
                                            int loop, float delay);
spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* state, int trackIndex, const char* name,
                                                  int loop, float delay);
void spAnimationState_clearTrack(spAnimationState* state, int trackIndex);
void spAnimationState_clearTracks(spAnimationState* state);
// Null for an empty track or an index outside the tracks.
spTrackEntry* spAnimationState_getCurrent(const spAnimationState* state, int trackIndex);

// The default entry hooks.
spTrackEntry* _spTrackEntry_create(spAnimationState* state);
// Disposes the entry's previous entry through the state's hook, then frees it.
void _spTrackEntry_dispose(spTrackEntry* entry);

} // namespace spine
