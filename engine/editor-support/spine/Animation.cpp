/*
 * Creates, applies and disposes animations built from timelines, and provides the curve tables and
 * binary search that timelines use to find frames and ease between them. Applying wraps the times
 * by the duration when looping, then runs each timeline's apply through its vtable with a blend
 * weight; apply is mix at full weight. A curve timeline stores one record of SP_CURVE_SEGMENT_SIZE
 * floats per gap between frames. Each record holds a kind marker and, for Bezier gaps, precomputed
 * points that getCurvePercent interpolates.
 */
#include "editor-support/spine/Animation.h"

#include <cmath>

#include "editor-support/spine/Extension.h"

namespace spine {

spAnimation* spAnimation_create(const char* name, int timelinesCount) {
    spAnimation* animation = SP_NEW(spAnimation);
    animation->name = SP_COPY_TEXT(name);
    animation->timelinesCount = timelinesCount;
    animation->timelines = SP_CALLOC(spTimeline*, timelinesCount);
    return animation;
}

void spAnimation_dispose(spAnimation* animation) {
    if (!animation) {
        return;
    }
    for (int i = 0; i < animation->timelinesCount; ++i) {
        // spTimeline_dispose ignores null entries, so a partly filled animation can still be
        // disposed.
        spTimeline_dispose(animation->timelines[i]);
    }
    SP_FREE(animation->timelines);
    SP_FREE(animation->name);
    SP_FREE(animation);
}

void spAnimation_apply(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount) {
    spAnimation_mix(animation, skeleton, lastTime, time, loop, events, eventsCount, 1);
}

void spAnimation_mix(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEvent** events, int* eventsCount, float alpha) {
    if (loop && animation->duration != 0) {
        // Looping wraps both times into one cycle: with duration 2, time 5.5 and lastTime 4.9
        // become 1.5 and 0.9. A zero duration skips the wrap, avoiding fmod by zero.
        time = std::fmod(time, animation->duration);
        lastTime = std::fmod(lastTime, animation->duration);
    }
    for (int i = 0; i < animation->timelinesCount; ++i) {
        // alpha is the weight handed to each timeline; apply passes 1.
        spTimeline_apply(animation->timelines[i], skeleton, lastTime, time, events, eventsCount, alpha);
    }
}

int spAnimation_maxEvents(const spAnimation* animation) {
    int count = 0;
    for (int i = 0; i < animation->timelinesCount; ++i) {
        const spTimeline* timeline = animation->timelines[i];
        if (timeline && timeline->type == SP_TIMELINE_EVENT) {
            // Sums the frames of all event timelines and skips null timelines.
            count += static_cast<const spEventTimeline*>(timeline)->framesCount;
        }
    }
    return count;
}

void spTimeline_apply(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time,
                      spEvent** events, int* eventsCount, float alpha) {
    if (timeline) {
        timeline->vtable->apply(timeline, skeleton, lastTime, time, events, eventsCount, alpha);
    }
}

void spTimeline_dispose(spTimeline* timeline) {
    if (timeline) {
        timeline->vtable->dispose(timeline);
    }
}

void _spCurveTimeline_init(spCurveTimeline* timeline, spTimelineType type, int framesCount,
                           const spTimelineVtable* vtable) {
    timeline->type = type;
    timeline->vtable = vtable;
    // One record per gap between frames: 4 frames give 3 records, and 0 or 1 frame gives none.
    timeline->curvesCount = framesCount > 1 ? (framesCount - 1) * SP_CURVE_SEGMENT_SIZE : 0;
    timeline->curves = SP_CALLOC(float, timeline->curvesCount);
}

void _spCurveTimeline_deinit(spCurveTimeline* timeline) { SP_FREE(timeline->curves); }

namespace {
// The first float of the gap, or null when the frame starts no gap.
float* gap(const spCurveTimeline* timeline, int frameIndex) {
    // Valid indices run from 0 to the gap count minus 1, so the last frame, which starts no gap,
    // gets null.
    if (frameIndex < 0 || frameIndex >= timeline->curvesCount / SP_CURVE_SEGMENT_SIZE) {
        return nullptr;
    }
    return timeline->curves + frameIndex * SP_CURVE_SEGMENT_SIZE;
}
} // namespace

void spCurveTimeline_setLinear(spCurveTimeline* timeline, int frameIndex) {
    if (float* curve = gap(timeline, frameIndex)) {
        curve[0] = SP_CURVE_LINEAR;
    }
}

void spCurveTimeline_setStepped(spCurveTimeline* timeline, int frameIndex) {
    if (float* curve = gap(timeline, frameIndex)) {
        curve[0] = SP_CURVE_STEPPED;
    }
}

void spCurveTimeline_setCurve(spCurveTimeline* timeline, int frameIndex, float cx1, float cy1, float cx2,
                              float cy2) {
    float* curve = gap(timeline, frameIndex);
    if (!curve) {
        return;
    }
    // Forward differencing over ten segments.
    const float tmp1x = cx2 - 2 * cx1;
    const float tmp1y = cy2 - 2 * cy1;
    const float tmp2x = (cx1 - cx2) * 3 + 1;
    const float tmp2y = (cy1 - cy2) * 3 + 1;
    // The cubic's coefficients are scaled for a step of 0.1: the factors 0.3, 0.03 and 0.001 are
    // 3·0.1, 3·0.1² and 0.1³. Each loop pass then adds the next difference, giving the points at
    // 0.1, 0.2 and onward.
    float dfx = cx1 * 0.3f + tmp1x * 0.03f + tmp2x * 0.001f;
    float dfy = cy1 * 0.3f + tmp1y * 0.03f + tmp2y * 0.001f;
    float ddfx = tmp1x * 0.06f + tmp2x * 0.006f;
    float ddfy = tmp1y * 0.06f + tmp2y * 0.006f;
    const float dddfx = tmp2x * 0.006f;
    const float dddfy = tmp2y * 0.006f;
    float x = dfx;
    float y = dfy;

    // The marker comes first, then x, y pairs from index 1.
    curve[0] = SP_CURVE_BEZIER;
    for (int i = 1; i < SP_CURVE_SEGMENT_SIZE; i += 2) {
        curve[i] = x;
        curve[i + 1] = y;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float spCurveTimeline_getCurvePercent(const spCurveTimeline* timeline, int frameIndex, float percent) {
    const float* curve = gap(timeline, frameIndex);
    if (!curve) {
        // An index that starts no gap leaves the percent unchanged.
        return percent;
    }
    const float kind = curve[0];
    if (kind == SP_CURVE_LINEAR) {
        return percent;
    }
    if (kind == SP_CURVE_STEPPED) {
        // Stepped returns 0 across the whole gap.
        return 0;
    }
    float prevX = 0;
    float prevY = 0;
    for (int i = 1; i < SP_CURVE_SEGMENT_SIZE; i += 2) {
        const float x = curve[i];
        const float y = curve[i + 1];
        // At the first stored point at or past percent, interpolate from the previous point,
        // starting from (0, 0). For example, points (0.2, 0.1) and (0.4, 0.3) with percent 0.3
        // give 0.1 + 0.2 × 0.1 / 0.2 = 0.2. Equal x values return y instead of dividing by zero.
        if (x >= percent) {
            return x != prevX ? prevY + (y - prevY) * (percent - prevX) / (x - prevX) : y;
        }
        prevX = x;
        prevY = y;
    }
    // Past the last stored point: toward the implied end (1, 1).
    return prevX != 1 ? prevY + (1 - prevY) * (percent - prevX) / (1 - prevX) : 1;
}

int _spBinarySearch(const float* values, int valuesLength, float time, int step) {
    // Values hold records of step floats, each starting with a time. The result is the float
    // offset of the first record whose time is greater than time, clamped to at least the second
    // record and at most the last. With step 1 over [0, 1, 2, 3], time 1.5 returns 2 and time 5
    // returns 3.
    int high = valuesLength / step - 2;
    if (high <= 0) {
        // With fewer than three records, the second is returned without searching.
        return step;
    }
    int low = 0;
    int current = high / 2;
    while (true) {
        if (values[(current + 1) * step] <= time) {
            low = current + 1;
        } else {
            high = current;
        }
        if (low == high) {
            return (low + 1) * step;
        }
        current = (low + high) / 2;
    }
}

} // namespace spine
