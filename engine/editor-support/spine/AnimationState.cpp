/*
 * Keeps one current entry per numbered track, each with a queue of entries to play after it (next)
 * and an entry it fades from (previous). update advances entry clocks, hands a track to its queued
 * entry once the current one's lastTime passes that entry's delay, and clears finished non-looping
 * tracks. apply then poses the skeleton and reports events and completions, while setCurrent and
 * sendEnd report starts and ends; each goes to the entry's listener first, then to the state's.
 * Listeners may change tracks from inside any callback, so after each call the code checks whether
 * the entry still holds its track and stops touching it if not. Entries are made and freed through
 * the state's two hooks.
 */
#include "editor-support/spine/AnimationState.h"

#include <cmath>

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/SkeletonData.h"

namespace spine {

namespace {

// Far more tracks than anything plays; larger indexes are refused rather
// than grown into a huge track list.
constexpr int kMaxTracks = 1 << 16;

// Accepts null so callers can pass a previous or next link that may be empty.
void disposeEntry(spAnimationState* state, spTrackEntry* entry) {
    if (entry) {
        state->_disposeTrackEntry(entry);
    }
}

// The entry and every entry queued after it.
void disposeQueue(spAnimationState* state, spTrackEntry* entry) {
    // next is read before the entry is disposed, because its memory is gone afterwards.
    while (entry) {
        spTrackEntry* next = entry->next;
        disposeEntry(state, entry);
        entry = next;
    }
}

// Answers the entry at index, or null after growing the array to index + 1 slots, with the new
// slots zeroed by calloc. For example, with 2 tracks and index 4, slots 0 and 1 are copied, slots
// 2 to 4 are null and tracksCount becomes 5. A null answer also covers an empty slot inside the
// range.
spTrackEntry* expandToIndex(spAnimationState* state, int index) {
    if (index < state->tracksCount) {
        return state->tracks[index];
    }
    spTrackEntry** tracks = SP_CALLOC(spTrackEntry*, index + 1);
    for (int i = 0; i < state->tracksCount; ++i) {
        tracks[i] = state->tracks[i];
    }
    SP_FREE(state->tracks);
    state->tracks = tracks;
    state->tracksCount = index + 1;
    return nullptr;
}

// The track counts as changed when a listener put another entry there or shrank the tracks below
// index, as clearTracks does when it sets tracksCount to 0.
bool replaced(const spAnimationState* state, int index, const spTrackEntry* entry) {
    return index >= state->tracksCount || state->tracks[index] != entry;
}

// Sends the end event once per entry; false when a listener changed the track.
bool sendEnd(spAnimationState* state, int index, spTrackEntry* entry) {
    if (entry->_endSent) {
        return true;
    }
    // The flag is set before any listener runs. A listener that clears this track re-enters here
    // and returns at once, so a second end event is never sent.
    entry->_endSent = 1;
    if (entry->listener) {
        entry->listener(state, index, SP_ANIMATION_END, nullptr, 0);
        if (replaced(state, index, entry)) {
            return false;
        }
    }
    if (state->listener) {
        state->listener(state, index, SP_ANIMATION_END, nullptr, 0);
        if (replaced(state, index, entry)) {
            return false;
        }
    }
    return true;
}

// Makes `entry` current; answers the track's current entry afterwards.
spTrackEntry* setCurrent(spAnimationState* state, int index, spTrackEntry* entry) {
    spTrackEntry* current = expandToIndex(state, index);
    if (current) {
        // The queue after the current entry now belongs to the new one.
        current->next = nullptr;
        if (!sendEnd(state, index, current)) {
            // A listener changed the track while the entry ended: that
            // change stands, and this entry is not used.
            disposeQueue(state, entry);
            return state->tracks[index];
        }
        spTrackEntry* previous = current->previous;
        // previous must be detached here because the default dispose hook also frees an entry's
        // previous; otherwise disposing current below would free it as well.
        current->previous = nullptr;

        // This is the fade length from the replaced animation to the new one. Zero means a cut
        // with no fade.
        entry->mixDuration = spAnimationStateData_getMix(state->data, current->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // Keep fading from the older entry while the replaced one had
            // not reached half of its own fade.
            if (previous && current->mixDuration > 0 && current->mixTime / current->mixDuration < 0.5f) {
                // For example, current at mixTime 0.1 of a 0.4 fade (ratio 0.25) passes its own
                // source on to the new entry. At mixTime 0.3 (ratio 0.75), current itself becomes
                // the source.
                entry->previous = previous;
                disposeEntry(state, current);
            } else {
                entry->previous = current;
                disposeEntry(state, previous);
            }
        } else {
            // With no fade, the replaced entry and its fade source are both freed at once.
            disposeEntry(state, current);
            disposeEntry(state, previous);
        }
    }

    state->tracks[index] = entry;
    if (entry->listener) {
        entry->listener(state, index, SP_ANIMATION_START, nullptr, 0);
        // When the entry's own listener replaces it, the state's listener gets no start event for
        // it.
        if (replaced(state, index, entry)) {
            return index < state->tracksCount ? state->tracks[index] : nullptr;
        }
    }
    if (state->listener) {
        state->listener(state, index, SP_ANIMATION_START, nullptr, 0);
    }
    return index < state->tracksCount ? state->tracks[index] : nullptr;
}

// endTime starts at the animation's duration. apply holds non-looping time at endTime, and update
// clears the track once lastTime reaches it.
spTrackEntry* newEntry(spAnimationState* state, spAnimation* animation, int loop) {
    spTrackEntry* entry = state->_createTrackEntry(state);
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    return entry;
}

} // namespace

spTrackEntry* _spTrackEntry_create(spAnimationState* state) {
    spTrackEntry* entry = SP_NEW(spTrackEntry);
    entry->state = state;
    // lastTime -1 puts the first apply's window before time 0. A non-looping zero-length animation
    // therefore still passes lastTime < endTime and reports one completion.
    entry->lastTime = -1;
    entry->timeScale = 1;
    entry->mix = 1;
    return entry;
}

void _spTrackEntry_dispose(spTrackEntry* entry) {
    if (entry->previous) {
        entry->state->_disposeTrackEntry(entry->previous);
    }
    SP_FREE(entry);
}

spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    spAnimationState* state = SP_NEW(spAnimationState);
    state->data = data;
    state->timeScale = 1;
    state->_createTrackEntry = _spTrackEntry_create;
    state->_disposeTrackEntry = _spTrackEntry_dispose;
    return state;
}

void spAnimationState_dispose(spAnimationState* state) {
    if (!state) {
        return;
    }
    for (int i = 0; i < state->tracksCount; ++i) {
        disposeQueue(state, state->tracks[i]);
    }
    SP_FREE(state->tracks);
    SP_FREE(state->_events);
    SP_FREE(state);
}

void spAnimationState_update(spAnimationState* state, float delta) {
    // delta is scaled by the state's timeScale, then for each entry by that entry's own timeScale.
    // The fade clock mixTime advances with the previous entry's scaled delta, not the current
    // one's.
    delta *= state->timeScale;
    for (int i = 0; i < state->tracksCount; ++i) {
        spTrackEntry* current = state->tracks[i];
        if (!current) {
            continue;
        }
        current->time += delta * current->timeScale;
        if (spTrackEntry* previous = current->previous) {
            const float previousDelta = delta * previous->timeScale;
            previous->time += previousDelta;
            current->mixTime += previousDelta;
        }
        if (spTrackEntry* next = current->next) {
            // The queued entry's clock is the current lastTime minus its delay; for example, delay
            // 1.5 and lastTime 1.6 give next->time 0.1, so it takes over. lastTime only moves at
            // the end of apply, so the handover waits for an apply that reached the delay.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) {
                setCurrent(state, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            spAnimationState_clearTrack(state, i);
        }
    }
}

void spAnimationState_apply(spAnimationState* state, spSkeleton* skeleton) {
    for (int i = 0; i < state->tracksCount; ++i) {
        spTrackEntry* current = state->tracks[i];
        if (!current) {
            continue;
        }
        const spAnimation* animation = current->animation;

        // Room for every event the animation can fire in one apply.
        const int needed = spAnimation_maxEvents(animation);
        // The buffer only grows, so it always fits the largest animation applied so far.
        if (needed > state->_eventsCapacity) {
            SP_FREE(state->_events);
            state->_events = SP_CALLOC(spEvent*, needed);
            state->_eventsCapacity = needed;
        }
        int eventsCount = 0;
        spEvent** events = state->_events;

        float time = current->time;
        // The pose of a non-looping entry is taken at endTime while its clock keeps running.
        if (!current->loop && time > current->endTime) {
            time = current->endTime;
        }

        spTrackEntry* previous = current->previous;
        if (!previous) {
            if (current->mix == 1) {
                spAnimation_apply(animation, skeleton, current->lastTime, time, current->loop, events, &eventsCount);
            } else {
                spAnimation_mix(animation, skeleton, current->lastTime, time, current->loop, events, &eventsCount,
                                current->mix);
            }
        } else {
            // previous is set only when mixDuration > 0, so the divisor is nonzero. For example,
            // mixTime 0.1 of 0.4 with mix 1 gives alpha 0.25. The previous entry is posed fully at
            // its own time with no events (lastTime equals time, and the buffers are null), then
            // the current entry is mixed over it.
            float alpha = current->mixTime / current->mixDuration * current->mix;
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime) {
                previousTime = previous->endTime;
            }
            spAnimation_apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr,
                              nullptr);
            // Once the fade is complete, its source is freed and the entry applies at full weight
            // from then on.
            if (alpha >= 1) {
                alpha = 1;
                disposeEntry(state, previous);
                current->previous = nullptr;
            }
            spAnimation_mix(animation, skeleton, current->lastTime, time, current->loop, events, &eventsCount,
                            alpha);
        }

        bool stop = false;
        // Once either listener replaces the entry, no further events, completions or lastTime
        // update touch it, since it may already be freed.
        for (int ii = 0; ii < eventsCount && !stop; ++ii) {
            spEvent* event = events[ii];
            if (current->listener) {
                current->listener(state, i, SP_ANIMATION_EVENT, event, 0);
                stop = replaced(state, i, current);
            }
            if (!stop && state->listener) {
                state->listener(state, i, SP_ANIMATION_EVENT, event, 0);
                stop = replaced(state, i, current);
            }
        }
        if (stop) {
            continue;
        }

        const float lastTime = current->lastTime;
        const float endTime = current->endTime;
        // A looping entry completes when its position within the loop wraps: endTime 2, lastTime
        // 1.9 and time 2.1 give 1.9 > 0.1. A non-looping entry completes on the first apply that
        // reaches endTime.
        const bool complete = current->loop ? std::fmod(lastTime, endTime) > std::fmod(time, endTime)
                                            : lastTime < endTime && time >= endTime;
        if (complete) {
            // A zero-length animation completes once.
            const int count = endTime != 0 ? _spToInt(time / endTime) : 1;
            if (current->listener) {
                current->listener(state, i, SP_ANIMATION_COMPLETE, nullptr, count);
                stop = replaced(state, i, current);
            }
            if (!stop && state->listener) {
                state->listener(state, i, SP_ANIMATION_COMPLETE, nullptr, count);
                stop = replaced(state, i, current);
            }
            if (stop) {
                continue;
            }
        }
        // Only an entry still on its track advances lastTime, which sets where the next apply's
        // window and update's handover start.
        current->lastTime = current->time;
    }
}

spTrackEntry* spAnimationState_setAnimation(spAnimationState* state, int trackIndex, spAnimation* animation,
                                            int loop) {
    // An index outside 0 to kMaxTracks - 1 or a null animation gives null and changes nothing.
    if (trackIndex < 0 || trackIndex >= kMaxTracks || !animation) {
        return nullptr;
    }
    spTrackEntry* current = expandToIndex(state, trackIndex);
    if (current) {
        // The old entry's queue is dropped before the new entry takes over. setCurrent deals with
        // the current entry and its fade source.
        disposeQueue(state, current->next);
        current->next = nullptr;
    }
    return setCurrent(state, trackIndex, newEntry(state, animation, loop));
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* state, int trackIndex, const char* name,
                                                  int loop) {
    return spAnimationState_setAnimation(state, trackIndex,
                                         spSkeletonData_findAnimation(state->data->skeletonData, name), loop);
}

spTrackEntry* spAnimationState_addAnimation(spAnimationState* state, int trackIndex, spAnimation* animation,
                                            int loop, float delay) {
    if (trackIndex < 0 || trackIndex >= kMaxTracks || !animation) {
        return nullptr;
    }
    spTrackEntry* entry = newEntry(state, animation, loop);
    // The new entry goes at the end of the queue. On an empty track it becomes current directly,
    // bypassing setCurrent, so no fade is set up.
    spTrackEntry* last = expandToIndex(state, trackIndex);
    if (last) {
        while (last->next) {
            last = last->next;
        }
        last->next = entry;
    } else {
        state->tracks[trackIndex] = entry;
    }
    if (delay <= 0) {
        if (last) {
            // A non-positive delay is counted from the end of the last queued entry, less the fade
            // into the new one: endTime 2, mix 0.2 and delay 0 give 1.8, and delay -0.5 gives 1.3.
            // update compares delay against the clock of the entry queued just before this one.
            delay += last->endTime - spAnimationStateData_getMix(state->data, last->animation, animation);
        } else {
            delay = 0;
        }
    }
    entry->delay = delay;
    return entry;
}

spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* state, int trackIndex, const char* name,
                                                  int loop, float delay) {
    return spAnimationState_addAnimation(state, trackIndex,
                                         spSkeletonData_findAnimation(state->data->skeletonData, name), loop, delay);
}

void spAnimationState_clearTrack(spAnimationState* state, int trackIndex) {
    if (trackIndex < 0 || trackIndex >= state->tracksCount) {
        return;
    }
    spTrackEntry* current = state->tracks[trackIndex];
    if (!current) {
        return;
    }
    if (!sendEnd(state, trackIndex, current)) {
        // A listener changed the track while the entry ended; its change stands.
        return;
    }
    // The slot is emptied first. disposeQueue then frees the entry and everything queued after it,
    // and the default hook also frees its fade source.
    state->tracks[trackIndex] = nullptr;
    disposeQueue(state, current);
}

void spAnimationState_clearTracks(spAnimationState* state) {
    for (int i = 0; i < state->tracksCount; ++i) {
        spAnimationState_clearTrack(state, i);
    }
    // Tracks that end listeners filled again are kept.
    for (int i = 0; i < state->tracksCount; ++i) {
        if (state->tracks[i]) {
            return;
        }
    }
    // tracksCount drops to 0 only when every track ended empty. The array stays allocated until
    // expandToIndex replaces it.
    state->tracksCount = 0;
}

spTrackEntry* spAnimationState_getCurrent(const spAnimationState* state, int trackIndex) {
    if (trackIndex < 0 || trackIndex >= state->tracksCount) {
        return nullptr;
    }
    return state->tracks[trackIndex];
}

} // namespace spine
