// The apply rules of every timeline kind.
#include <cmath>
#include <cstring>

#include "editor-support/spine/Animation.h"
#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {

namespace {

// Into [-180, 180], as repeated steps of 360 would (without looping on huge
// or infinite values).
float wrapDegrees(float degrees) {
    // A non-finite input yields 0, so a NaN or infinite angle adds no turn, and fmod is never
    // handed a value it cannot reduce.
    if (!std::isfinite(degrees)) {
        return 0;
    }
    // fmod keeps the sign of its input, so one correction step is enough: 370 gives 10, 200 gives
    // -160, -190 gives 170, and 540 gives 180, which stays.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) {
        degrees -= 360;
    } else if (degrees < -180) {
        degrees += 360;
    }
    return degrees;
}

// The blend toward the frame found, through the curve of the gap before it.
float framePercent(const spCurveTimeline* timeline, const float* frames, int frameIndex, int step, float time) {
    const float frameTime = frames[frameIndex];
    const float prevTime = frames[frameIndex - step];
    // This equals (time - prevTime) / (frameTime - prevTime), the fraction of the gap already
    // passed. For example, prevTime 1, frameTime 2 and time 1.25 give 1 - (-0.75 / -1) = 0.25.
    float percent = 1 - (time - frameTime) / (prevTime - frameTime);
    percent = percent < 0 ? 0 : (percent > 1 ? 1 : percent);
    // frameIndex / step - 1 is the number of the key that opens the gap, so its curve shapes the
    // blend. For example, step 3 and frameIndex 6 read curve 1, the gap between keys 1 and 2.
    return spCurveTimeline_getCurvePercent(timeline, frameIndex / step - 1, percent);
}

// The frame at or before `time` of a one-float timeline (time >= first frame).
int frameAtOrBefore(const float* frames, int framesCount, float time) {
    // Past the last key the search is skipped and the last key is used. Otherwise the search
    // result is stepped back by one, and the precondition time >= frames[0] keeps that result at 0
    // or more.
    if (time >= frames[framesCount - 1]) {
        return framesCount - 1;
    }
    return _spBinarySearch(frames, framesCount, time, 1) - 1;
}

// Rotate, translate and scale share this disposer because they share spBaseTimeline's layout. The
// curve data is released first, then the key floats, then the timeline itself.
void disposeBase(spTimeline* timeline) {
    auto* base = static_cast<spBaseTimeline*>(timeline);
    _spCurveTimeline_deinit(base);
    SP_FREE(base->frames);
    SP_FREE(base);
}

// An index outside the skeleton's bones gives null, and every caller then skips its apply.
spBone* boneOf(const spSkeleton* skeleton, int index) {
    return index >= 0 && index < skeleton->bonesCount ? skeleton->bones[index] : nullptr;
}

// The same range guard as boneOf, for slots.
spSlot* slotOf(const spSkeleton* skeleton, int index) {
    return index >= 0 && index < skeleton->slotsCount ? skeleton->slots[index] : nullptr;
}

// Rotate: time, angle.
void applyRotate(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                 float alpha) {
    // The frames array holds pairs of time and angle. n counts floats, not keys, because
    // createBase multiplies the key count by the step.
    auto* self = static_cast<const spRotateTimeline*>(timeline);
    const float* frames = self->frames;
    const int n = self->framesCount;
    spBone* bone = boneOf(skeleton, self->boneIndex);
    // Fewer than two floats means no key. A time before the first key leaves the bone untouched.
    if (n < 2 || !bone || time < frames[0]) {
        return;
    }
    // frames[n - 2] is the time of the last key. From there on the last angle is held.
    if (time >= frames[n - 2]) {
        // The target is the setup rotation plus the keyed angle. The wrapped difference takes the
        // short way round. For example, setup 0, key 170 and bone -170 give 340, which wraps to
        // -20, so alpha 1 leaves the bone at -190, the same pose as 170.
        const float amount = wrapDegrees(bone->data->rotation + frames[n - 1] - bone->rotation);
        bone->rotation += amount * alpha;
        return;
    }
    // With step 2, frameIndex lands on the time of the key after `time`. The previous key's time
    // sits two floats earlier and its angle one float earlier.
    const int frameIndex = _spBinarySearch(frames, n, time, 2);
    const float prevAngle = frames[frameIndex - 1];
    const float percent = framePercent(self, frames, frameIndex, 2, time);
    // Wrapping the gap between keys makes the blend cross the shorter arc. For example, from 170
    // to -170 the delta is 20, not -340, so halfway is 180 rather than 0.
    const float delta = wrapDegrees(frames[frameIndex + 1] - prevAngle);
    const float amount = wrapDegrees(bone->data->rotation + (prevAngle + delta * percent) - bone->rotation);
    bone->rotation += amount * alpha;
}

// Translate and scale: time, x, y.
bool keyedPair(const spBaseTimeline* self, float time, float* x, float* y) {
    // The frames array holds triples of time, x and y. The function returns false when there is no
    // key or when time is before the first one, and callers leave the bone alone in that case.
    const float* frames = self->frames;
    const int n = self->framesCount;
    if (n < 3 || time < frames[0]) {
        return false;
    }
    // frames[n - 3] is the last key's time. From there on its x and y are held.
    if (time >= frames[n - 3]) {
        *x = frames[n - 2];
        *y = frames[n - 1];
        return true;
    }
    const int frameIndex = _spBinarySearch(frames, n, time, 3);
    // The previous key's x and y sit just before the next key's time at frameIndex.
    const float prevX = frames[frameIndex - 2];
    const float prevY = frames[frameIndex - 1];
    const float percent = framePercent(self, frames, frameIndex, 3, time);
    *x = prevX + (frames[frameIndex + 1] - prevX) * percent;
    *y = prevY + (frames[frameIndex + 2] - prevY) * percent;
    return true;
}

void applyTranslate(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                    float alpha) {
    auto* self = static_cast<const spTranslateTimeline*>(timeline);
    spBone* bone = boneOf(skeleton, self->boneIndex);
    float x;
    float y;
    if (!bone || !keyedPair(self, time, &x, &y)) {
        return;
    }
    // The keyed value is an offset from the setup position, and alpha moves the bone that fraction
    // of the way. For example, setup x 10, key 5, bone 0 and alpha 0.5 give 7.5.
    bone->x += (bone->data->x + x - bone->x) * alpha;
    bone->y += (bone->data->y + y - bone->y) * alpha;
}

void applyScale(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                float alpha) {
    auto* self = static_cast<const spScaleTimeline*>(timeline);
    spBone* bone = boneOf(skeleton, self->boneIndex);
    float x;
    float y;
    if (!bone || !keyedPair(self, time, &x, &y)) {
        return;
    }
    // The keyed value multiplies the setup scale instead of adding to it. For example, setup 2 and
    // key 1.5 aim at 3.
    bone->scaleX += (bone->data->scaleX * x - bone->scaleX) * alpha;
    bone->scaleY += (bone->data->scaleY * y - bone->scaleY) * alpha;
}

// Each table pairs an apply rule with its disposer. All three tables share disposeBase.
const spTimelineVtable kRotateTable = {applyRotate, disposeBase};
const spTimelineVtable kTranslateTable = {applyTranslate, disposeBase};
const spTimelineVtable kScaleTable = {applyScale, disposeBase};

// framesCount here is a key count, while the stored framesCount is a float count. For example, 4
// rotate keys with step 2 store 8 floats. A count of 0 or less stores none, and the setFrame
// functions divide by the step to recover the key count.
spBaseTimeline* createBase(int framesCount, int step, spTimelineType type, const spTimelineVtable* vtable) {
    spBaseTimeline* timeline = SP_NEW(spBaseTimeline);
    _spCurveTimeline_init(timeline, type, framesCount, vtable);
    timeline->framesCount = framesCount > 0 ? framesCount * step : 0;
    timeline->frames = SP_CALLOC(float, timeline->framesCount);
    return timeline;
}

// Colour: time, r, g, b, a.
void applyColor(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                float alpha) {
    // Each key is five floats: time followed by r, g, b and a.
    auto* self = static_cast<const spColorTimeline*>(timeline);
    const float* frames = self->frames;
    const int n = self->framesCount;
    spSlot* slot = slotOf(skeleton, self->slotIndex);
    if (n < 5 || !slot || time < frames[0]) {
        return;
    }
    float rgba[4];
    // At or after the last key's time, the four channels after it are copied unchanged.
    if (time >= frames[n - 5]) {
        std::memcpy(rgba, frames + n - 4, sizeof(rgba));
    } else {
        const int frameIndex = _spBinarySearch(frames, n, time, 5);
        const float percent = framePercent(self, frames, frameIndex, 5, time);
        for (int i = 0; i < 4; ++i) {
            // The previous key's channels start at frameIndex - 4. The next key's channels follow
            // its time at frameIndex + 1.
            const float prev = frames[frameIndex - 4 + i];
            rgba[i] = prev + (frames[frameIndex + 1 + i] - prev) * percent;
        }
    }
    // Colour is absolute, not an offset from setup. Below 1 alpha blends from the slot's current
    // colour. At 1 or above the colour is set outright, with no overshoot.
    if (alpha < 1) {
        slot->r += (rgba[0] - slot->r) * alpha;
        slot->g += (rgba[1] - slot->g) * alpha;
        slot->b += (rgba[2] - slot->b) * alpha;
        slot->a += (rgba[3] - slot->a) * alpha;
    } else {
        slot->r = rgba[0];
        slot->g = rgba[1];
        slot->b = rgba[2];
        slot->a = rgba[3];
    }
}

// This matches disposeBase for the colour timeline's own type.
void disposeColor(spTimeline* timeline) {
    auto* self = static_cast<spColorTimeline*>(timeline);
    _spCurveTimeline_deinit(self);
    SP_FREE(self->frames);
    SP_FREE(self);
}

const spTimelineVtable kColorTable = {applyColor, disposeColor};

// IK constraint: time, mix, bend direction.
void applyIk(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha) {
    // Each key is three floats: time, mix, and the bend direction stored as a float.
    auto* self = static_cast<const spIkConstraintTimeline*>(timeline);
    const float* frames = self->frames;
    const int n = self->framesCount;
    const int index = self->ikConstraintIndex;
    // Besides the key checks, a constraint index outside the skeleton's list skips the apply.
    if (n < 3 || index < 0 || index >= skeleton->ikConstraintsCount || time < frames[0]) {
        return;
    }
    spIkConstraint* constraint = skeleton->ikConstraints[index];
    if (time >= frames[n - 3]) {
        // Only mix is blended by alpha. The bend direction of the last key is set outright.
        constraint->mix += (frames[n - 2] - constraint->mix) * alpha;
        constraint->bendDirection = _spToInt(frames[n - 1]);
        return;
    }
    const int frameIndex = _spBinarySearch(frames, n, time, 3);
    const float prevMix = frames[frameIndex - 2];
    const float percent = framePercent(self, frames, frameIndex, 3, time);
    const float mix = prevMix + (frames[frameIndex + 1] - prevMix) * percent;
    constraint->mix += (mix - constraint->mix) * alpha;
    // The bend direction is not interpolated. It keeps the previous key's value until the next
    // key's time is reached.
    constraint->bendDirection = _spToInt(frames[frameIndex - 1]);
}

void disposeIk(spTimeline* timeline) {
    auto* self = static_cast<spIkConstraintTimeline*>(timeline);
    _spCurveTimeline_deinit(self);
    SP_FREE(self->frames);
    SP_FREE(self);
}

const spTimelineVtable kIkTable = {applyIk, disposeIk};

// Attachment keys: applied by the update that reaches them.
void applyAttachmentKeys(const spAttachmentTimeline* self, spSkeleton* skeleton, float lastTime, float time,
                         bool wrapped) {
    // Each key is one float, with a name in the matching slot of attachmentNames. A null name
    // clears the slot's attachment.
    const float* frames = self->frames;
    const int n = self->framesCount;
    spSlot* slot = slotOf(skeleton, self->slotIndex);
    if (n < 1 || !slot) {
        return;
    }
    if (time < frames[0]) {
        // After a wrap the keys from lastTime to the end still count.
        if (lastTime > time && !wrapped) {
            applyAttachmentKeys(self, skeleton, lastTime, 2147483648.0f, true);
        }
        return;
    }
    // After a loop, every key up to time counts as newly reached.
    if (lastTime > time) {
        lastTime = -1;
    }
    const int frameIndex = frameAtOrBefore(frames, n, time);
    // A key older than lastTime was applied by an earlier update, so the slot is left as it is,
    // even if something else changed it since. For example, with keys at 0 and 1, lastTime 1.2 and
    // time 1.5 set nothing, while lastTime 0.9 sets key 1. A key exactly at lastTime is applied
    // again.
    if (frames[frameIndex] < lastTime) {
        return;
    }
    const char* name = self->attachmentNames[frameIndex];
    spSlot_setAttachment(slot, name ? spSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr);
}

void applyAttachment(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time, spEvent**, int*,
                     float) {
    // Alpha is ignored: attachments switch and never blend.
    applyAttachmentKeys(static_cast<const spAttachmentTimeline*>(timeline), skeleton, lastTime, time, false);
}

// The attachment create function sets the type and vtable directly without curve init, so there is
// no curve data to release here. Each stored name is a copy owned by the timeline.
void disposeAttachment(spTimeline* timeline) {
    auto* self = static_cast<spAttachmentTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        SP_FREE(self->attachmentNames[i]);
    }
    SP_FREE(self->attachmentNames);
    SP_FREE(self->frames);
    SP_FREE(self);
}

const spTimelineVtable kAttachmentTable = {applyAttachment, disposeAttachment};

// Events: every key with lastTime < t <= time, in frame order.
void fireEvents(const spEventTimeline* self, float lastTime, float time, spEvent** events, int* eventsCount,
                bool wrapped) {
    // Keys are appended to the caller's events array, which must have room for them. eventsCount
    // grows by one for each key fired.
    const float* frames = self->frames;
    const int n = self->framesCount;
    if (!events || !eventsCount || n < 1) {
        return;
    }
    // On a loop, the keys after lastTime fire first. The recursive call returns at once if
    // lastTime is past the last key. Then lastTime becomes -1, so the keys from the start up to
    // time follow. For example, keys 0.2 and 0.8 with lastTime 0.9 and time 0.3 fire only 0.2.
    if (lastTime > time) {
        if (!wrapped) {
            fireEvents(self, lastTime, 2147483648.0f, events, eventsCount, true);
        }
        lastTime = -1;
    } else if (lastTime >= frames[n - 1]) {
        return;
    }
    if (time < frames[0]) {
        return;
    }
    int frameIndex = 0;
    // If lastTime is before the first key, every key from index 0 is a candidate. Otherwise the
    // search skips the keys already fired.
    if (lastTime >= frames[0]) {
        frameIndex = _spBinarySearch(frames, n, lastTime, 1);
        // Keys sharing the found key's time all fire.
        const float frameTime = frames[frameIndex];
        while (frameIndex > 0 && frames[frameIndex - 1] == frameTime) {
            --frameIndex;
        }
    }
    // The loop fires every key up to and including time, in stored order.
    for (; frameIndex < n && time >= frames[frameIndex]; ++frameIndex) {
        events[(*eventsCount)++] = self->events[frameIndex];
    }
}

void applyEvent(const spTimeline* timeline, spSkeleton*, float lastTime, float time, spEvent** events,
                int* eventsCount, float) {
    // Neither the skeleton nor alpha plays any part in firing events.
    fireEvents(static_cast<const spEventTimeline*>(timeline), lastTime, time, events, eventsCount, false);
}

// The timeline owns its events and disposes each of them.
void disposeEvent(spTimeline* timeline) {
    auto* self = static_cast<spEventTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        spEvent_dispose(self->events[i]);
    }
    SP_FREE(self->events);
    SP_FREE(self->frames);
    SP_FREE(self);
}

const spTimelineVtable kEventTable = {applyEvent, disposeEvent};

// Draw order: the frame at or before time.
void applyDrawOrder(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float) {
    // One float per key. The order used is the one keyed at or before time.
    auto* self = static_cast<const spDrawOrderTimeline*>(timeline);
    const float* frames = self->frames;
    const int n = self->framesCount;
    if (n < 1 || time < frames[0]) {
        return;
    }
    const int* order = self->drawOrders[frameAtOrBefore(frames, n, time)];
    const int count = skeleton->slotsCount;
    // A null order, or a slot count that differs from the skeleton's, restores the skeleton's slot
    // order. The copy is skipped when there are no slots.
    if (!order || self->slotsCount != count) {
        if (count) {
            std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(spSlot*) * count);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Each entry is a slot index. An index out of range leaves that draw position as it was.
        spSlot* slot = slotOf(skeleton, order[i]);
        if (slot) {
            skeleton->drawOrder[i] = slot;
        }
    }
}

// Each order is a copy made by setFrame and owned by the timeline.
void disposeDrawOrder(spTimeline* timeline) {
    auto* self = static_cast<spDrawOrderTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) {
        SP_FREE(self->drawOrders[i]);
    }
    SP_FREE(self->drawOrders);
    SP_FREE(self->frames);
    SP_FREE(self);
}

const spTimelineVtable kDrawOrderTable = {applyDrawOrder, disposeDrawOrder};

// Deformation of the slot's mesh while it shows the timeline's attachment.
void applyFFD(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha) {
    // One float per key, with a vertex list of frameVerticesCount floats for each key.
    auto* self = static_cast<const spFFDTimeline*>(timeline);
    const float* frames = self->frames;
    const int n = self->framesCount;
    spSlot* slot = slotOf(skeleton, self->slotIndex);
    // Only a slot currently showing this timeline's attachment is deformed.
    if (n < 1 || !slot || slot->attachment != self->attachment) {
        return;
    }
    if (time < frames[0]) {
        // Before the first key, the slot's deformation count is cleared instead of blended.
        slot->attachmentVerticesCount = 0;
        return;
    }
    const int count = self->frameVerticesCount;
    // When the slot's vertex count differs, for example 0 after the clear above, its values cannot
    // be a base to blend from, so they are overwritten in full.
    if (slot->attachmentVerticesCount != count) {
        alpha = 1;
    }
    // The buffer is replaced only when it is too small, and the new one starts zeroed. A large
    // enough buffer keeps its values for blending.
    if (slot->attachmentVerticesCapacity < count) {
        SP_FREE(slot->attachmentVertices);
        slot->attachmentVertices = SP_CALLOC(float, count);
        slot->attachmentVerticesCapacity = count;
    }
    slot->attachmentVerticesCount = count;
    float* vertices = slot->attachmentVertices;

    // At or after the last key's time, that key's vertices are used. A null list leaves the
    // buffer's values as they were.
    if (time >= frames[n - 1]) {
        const float* last = self->frameVertices[n - 1];
        if (!last) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            vertices[i] = alpha < 1 ? vertices[i] + (last[i] - vertices[i]) * alpha : last[i];
        }
        return;
    }
    // With step 1, frameIndex is the next key and frameIndex - 1 the previous one.
    const int frameIndex = _spBinarySearch(frames, n, time, 1);
    const float* prev = self->frameVertices[frameIndex - 1];
    const float* next = self->frameVertices[frameIndex];
    if (!prev || !next) {
        return;
    }
    const float percent = framePercent(self, frames, frameIndex, 1, time);
    for (int i = 0; i < count; ++i) {
        const float value = prev[i] + (next[i] - prev[i]) * percent;
        // Below 1 alpha blends from the slot's current values. Otherwise the interpolated values
        // are written outright.
        vertices[i] = alpha < 1 ? vertices[i] + (value - vertices[i]) * alpha : value;
    }
}

// Each key's vertex list is a copy owned by the timeline.
void disposeFFD(spTimeline* timeline) {
    auto* self = static_cast<spFFDTimeline*>(timeline);
    _spCurveTimeline_deinit(self);
    for (int i = 0; i < self->framesCount; ++i) {
        SP_FREE(self->frameVertices[i]);
    }
    SP_FREE(self->frameVertices);
    SP_FREE(self->frames);
    SP_FREE(self);
}

const spTimelineVtable kFFDTable = {applyFFD, disposeFFD};

bool validFrame(int frameIndex, int framesCount) { return frameIndex >= 0 && frameIndex < framesCount; }

} // namespace

spRotateTimeline* spRotateTimeline_create(int framesCount) {
    return createBase(framesCount, 2, SP_TIMELINE_ROTATE, &kRotateTable);
}

void spRotateTimeline_setFrame(spRotateTimeline* timeline, int frameIndex, float time, float angle) {
    // Dividing the float count by 2 gives the key count. An index outside it is ignored.
    if (!validFrame(frameIndex, timeline->framesCount / 2)) {
        return;
    }
    timeline->frames[frameIndex * 2] = time;
    timeline->frames[frameIndex * 2 + 1] = angle;
}

spTranslateTimeline* spTranslateTimeline_create(int framesCount) {
    return createBase(framesCount, 3, SP_TIMELINE_TRANSLATE, &kTranslateTable);
}

void spTranslateTimeline_setFrame(spTranslateTimeline* timeline, int frameIndex, float time, float x, float y) {
    if (!validFrame(frameIndex, timeline->framesCount / 3)) {
        return;
    }
    timeline->frames[frameIndex * 3] = time;
    timeline->frames[frameIndex * 3 + 1] = x;
    timeline->frames[frameIndex * 3 + 2] = y;
}

spScaleTimeline* spScaleTimeline_create(int framesCount) {
    return createBase(framesCount, 3, SP_TIMELINE_SCALE, &kScaleTable);
}

void spScaleTimeline_setFrame(spScaleTimeline* timeline, int frameIndex, float time, float x, float y) {
    // Scale keys share translate's layout of time, x and y, so scale delegates to translate's
    // setter.
    spTranslateTimeline_setFrame(timeline, frameIndex, time, x, y);
}

spColorTimeline* spColorTimeline_create(int framesCount) {
    spColorTimeline* timeline = SP_NEW(spColorTimeline);
    _spCurveTimeline_init(timeline, SP_TIMELINE_COLOR, framesCount, &kColorTable);
    // The same sizing as createBase, with 5 floats per key.
    timeline->framesCount = framesCount > 0 ? framesCount * 5 : 0;
    timeline->frames = SP_CALLOC(float, timeline->framesCount);
    return timeline;
}

void spColorTimeline_setFrame(spColorTimeline* timeline, int frameIndex, float time, float r, float g, float b,
                              float a) {
    if (!validFrame(frameIndex, timeline->framesCount / 5)) {
        return;
    }
    float* frame = timeline->frames + frameIndex * 5;
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
}

spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount) {
    spIkConstraintTimeline* timeline = SP_NEW(spIkConstraintTimeline);
    _spCurveTimeline_init(timeline, SP_TIMELINE_IKCONSTRAINT, framesCount, &kIkTable);
    timeline->framesCount = framesCount > 0 ? framesCount * 3 : 0;
    timeline->frames = SP_CALLOC(float, timeline->framesCount);
    return timeline;
}

void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* timeline, int frameIndex, float time, float mix,
                                     int bendDirection) {
    if (!validFrame(frameIndex, timeline->framesCount / 3)) {
        return;
    }
    timeline->frames[frameIndex * 3] = time;
    timeline->frames[frameIndex * 3 + 1] = mix;
    // The bend direction is stored as a float in the same array as the other values, and applyIk
    // converts it back to an integer.
    timeline->frames[frameIndex * 3 + 2] = static_cast<float>(bendDirection);
}

spAttachmentTimeline* spAttachmentTimeline_create(int framesCount) {
    spAttachmentTimeline* timeline = SP_NEW(spAttachmentTimeline);
    timeline->type = SP_TIMELINE_ATTACHMENT;
    timeline->vtable = &kAttachmentTable;
    // Attachment, event, draw-order and FFD timelines store one float per key, so no step is
    // applied.
    timeline->framesCount = framesCount > 0 ? framesCount : 0;
    timeline->frames = SP_CALLOC(float, timeline->framesCount);
    timeline->attachmentNames = SP_CALLOC(const char*, timeline->framesCount);
    return timeline;
}

void spAttachmentTimeline_setFrame(spAttachmentTimeline* timeline, int frameIndex, float time,
                                   const char* attachmentName) {
    if (!validFrame(frameIndex, timeline->framesCount)) {
        return;
    }
    timeline->frames[frameIndex] = time;
    // Replacing a key frees its earlier name. The stored name is a copy, so the caller keeps its
    // own string.
    SP_FREE(timeline->attachmentNames[frameIndex]);
    timeline->attachmentNames[frameIndex] = SP_COPY_TEXT(attachmentName);
}

spEventTimeline* spEventTimeline_create(int framesCount) {
    spEventTimeline* timeline = SP_NEW(spEventTimeline);
    timeline->type = SP_TIMELINE_EVENT;
    timeline->vtable = &kEventTable;
    timeline->framesCount = framesCount > 0 ? framesCount : 0;
    timeline->frames = SP_CALLOC(float, timeline->framesCount);
    timeline->events = SP_CALLOC(spEvent*, timeline->framesCount);
    return timeline;
}

void spEventTimeline_setFrame(spEventTimeline* timeline, int frameIndex, float time, spEvent* event) {
    // The event is handed over even when the index is rejected, so it is disposed here rather than
    // left with the caller.
    if (!validFrame(frameIndex, timeline->framesCount)) {
        spEvent_dispose(event);
        return;
    }
    timeline->frames[frameIndex] = time;
    // An event already at this key is disposed before it is replaced.
    spEvent_dispose(timeline->events[frameIndex]);
    timeline->events[frameIndex] = event;
}

spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount) {
    spDrawOrderTimeline* timeline = SP_NEW(spDrawOrderTimeline);
    timeline->type = SP_TIMELINE_DRAWORDER;
    timeline->vtable = &kDrawOrderTable;
    timeline->framesCount = framesCount > 0 ? framesCount : 0;
    timeline->frames = SP_CALLOC(float, timeline->framesCount);
    timeline->drawOrders = SP_CALLOC(const int*, timeline->framesCount);
    // This count is not checked. It sets the length of each copied order, and applyDrawOrder uses
    // the orders only while it equals the skeleton's slot count.
    timeline->slotsCount = slotsCount;
    return timeline;
}

void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* timeline, int frameIndex, float time, const int* drawOrder) {
    if (!validFrame(frameIndex, timeline->framesCount)) {
        return;
    }
    timeline->frames[frameIndex] = time;
    SP_FREE(timeline->drawOrders[frameIndex]);
    int* copy = nullptr;
    if (drawOrder) {
        copy = SP_CALLOC(int, timeline->slotsCount);
        // Exactly slotsCount ints are read from drawOrder. A null drawOrder stores null, which
        // resets to setup order when applied.
        std::memcpy(copy, drawOrder, sizeof(int) * timeline->slotsCount);
    }
    timeline->drawOrders[frameIndex] = copy;
}

spFFDTimeline* spFFDTimeline_create(int framesCount, int frameVerticesCount) {
    spFFDTimeline* timeline = SP_NEW(spFFDTimeline);
    _spCurveTimeline_init(timeline, SP_TIMELINE_FFD, framesCount, &kFFDTable);
    timeline->framesCount = framesCount > 0 ? framesCount : 0;
    timeline->frames = SP_CALLOC(float, timeline->framesCount);
    timeline->frameVertices = SP_CALLOC(const float*, timeline->framesCount);
    // A negative vertex count is clamped to 0.
    timeline->frameVerticesCount = frameVerticesCount > 0 ? frameVerticesCount : 0;
    return timeline;
}

void spFFDTimeline_setFrame(spFFDTimeline* timeline, int frameIndex, float time, const float* vertices) {
    if (!validFrame(frameIndex, timeline->framesCount)) {
        return;
    }
    timeline->frames[frameIndex] = time;
    SP_FREE(timeline->frameVertices[frameIndex]);
    float* copy = nullptr;
    if (vertices) {
        copy = SP_CALLOC(float, timeline->frameVerticesCount);
        // Exactly frameVerticesCount floats are read from vertices. A null input stores null,
        // which applyFFD skips.
        std::memcpy(copy, vertices, sizeof(float) * timeline->frameVerticesCount);
    }
    timeline->frameVertices[frameIndex] = copy;
}

} // namespace spine
