#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor-support/dragonbones/core/AnimationData.h"

namespace dragonBones {

// Moves a playhead at `time` (ms) through `frames`, from the frame it stood
// in (`index`, -1 before the first; `position` and `duration` are that
// frame's) to the one that holds the time. Past the last frame it wraps to
// the first, unless `complete` holds it on the last. arrive(frame, true) hears
// of every frame passed on the way and arrive(frame, false) of the one
// reached, which is answered; null when the playhead stayed in its frame.
template <class Arrive>
Frame* stepThroughFrames(const std::vector<Frame*>& frames, int time, bool complete, int& index, int& position,
                         int& duration, Arrive arrive) {
    const int count = static_cast<int>(frames.size());
    Frame* previous = nullptr;
    Frame* current = nullptr;
    for (int i = 0; i < count; ++i) {
        if (index < 0) {
            index = 0;
        } else if (time >= position && static_cast<int64_t>(time) < static_cast<int64_t>(position) + duration) {
            break;
        } else {
            ++index;
            if (index >= count) {
                if (complete) {
                    index = count - 1;
                    break;
                }
                index = 0;
            }
        }
        current = frames[static_cast<size_t>(index)];
        if (previous) {
            arrive(previous, true);
        }
        duration = current->duration;
        position = current->position;
        previous = current;
    }
    if (current) {
        arrive(current, false);
    }
    return current;
}

} // namespace dragonBones
