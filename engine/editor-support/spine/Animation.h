#pragma once

#include "editor-support/spine/Attachment.h"
#include "editor-support/spine/Event.h"

namespace spine {

struct spSkeleton;
struct spTimeline;

// A named list of timelines, each keying one property over time.
struct spAnimation {
    const char* name;
    float duration;  // seconds
    int timelinesCount;
    spTimeline** timelines;  // owned
};

spAnimation* spAnimation_create(const char* name, int timelinesCount);
void spAnimation_dispose(spAnimation* animation);
// Applies every timeline with alpha 1 (apply) or `alpha` (mix). Looping takes
// both times modulo the duration. Fired events are appended to `events`
// (which must hold spAnimation_maxEvents of them) and counted; both may be null.
void spAnimation_apply(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount);
void spAnimation_mix(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEvent** events, int* eventsCount, float alpha);
// The most events one apply of the animation can fire: every key of its event
// timelines once.
int spAnimation_maxEvents(const spAnimation* animation);

enum spTimelineType {
    SP_TIMELINE_SCALE,
    SP_TIMELINE_ROTATE,
    SP_TIMELINE_TRANSLATE,
    SP_TIMELINE_COLOR,
    SP_TIMELINE_ATTACHMENT,
    SP_TIMELINE_EVENT,
    SP_TIMELINE_DRAWORDER,
    SP_TIMELINE_FFD,
    SP_TIMELINE_IKCONSTRAINT
};

// Filled by each timeline kind's creating function.
struct spTimelineVtable {
    void (*apply)(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time, spEvent** events,
                  int* eventsCount, float alpha);
    void (*dispose)(spTimeline* timeline);
};

struct spTimeline {
    spTimelineType type;
    const spTimelineVtable* vtable;
};

void spTimeline_apply(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time,
                      spEvent** events, int* eventsCount, float alpha);
void spTimeline_dispose(spTimeline* timeline);

enum { SP_CURVE_LINEAR = 0, SP_CURVE_STEPPED = 1, SP_CURVE_BEZIER = 2, SP_CURVE_SEGMENT_SIZE = 19 };

// 19 floats per gap between consecutive frames: the kind, then for a Bezier
// gap nine (x, y) points of the curve.
struct spCurveTimeline : spTimeline {
    int curvesCount;  // floats
    float* curves;
};

void _spCurveTimeline_init(spCurveTimeline* timeline, spTimelineType type, int framesCount,
                           const spTimelineVtable* vtable);
void _spCurveTimeline_deinit(spCurveTimeline* timeline);
// frameIndex names the gap that starts at that frame; the last frame has none.
void spCurveTimeline_setLinear(spCurveTimeline* timeline, int frameIndex);
void spCurveTimeline_setStepped(spCurveTimeline* timeline, int frameIndex);
void spCurveTimeline_setCurve(spCurveTimeline* timeline, int frameIndex, float cx1, float cy1, float cx2, float cy2);
float spCurveTimeline_getCurvePercent(const spCurveTimeline* timeline, int frameIndex, float percent);

// Rotate (time, angle), translate and scale (time, x, y) of one bone.
struct spBaseTimeline : spCurveTimeline {
    int framesCount;  // floats
    float* frames;
    int boneIndex;
};
using spRotateTimeline = spBaseTimeline;
using spTranslateTimeline = spBaseTimeline;
using spScaleTimeline = spBaseTimeline;

spRotateTimeline* spRotateTimeline_create(int framesCount);
void spRotateTimeline_setFrame(spRotateTimeline* timeline, int frameIndex, float time, float angle);
spTranslateTimeline* spTranslateTimeline_create(int framesCount);
void spTranslateTimeline_setFrame(spTranslateTimeline* timeline, int frameIndex, float time, float x, float y);
spScaleTimeline* spScaleTimeline_create(int framesCount);
void spScaleTimeline_setFrame(spScaleTimeline* timeline, int frameIndex, float time, float x, float y);

// time, r, g, b, a of one slot.
struct spColorTimeline : spCurveTimeline {
    int framesCount;
    float* frames;
    int slotIndex;
};
spColorTimeline* spColorTimeline_create(int framesCount);
void spColorTimeline_setFrame(spColorTimeline* timeline, int frameIndex, float time, float r, float g, float b,
                              float a);

// time, mix, bend direction of one IK constraint.
struct spIkConstraintTimeline : spCurveTimeline {
    int framesCount;
    float* frames;
    int ikConstraintIndex;
};
spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount);
void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* timeline, int frameIndex, float time, float mix,
                                     int bendDirection);

// One time per frame and the attachment key shown from then on (null clears).
struct spAttachmentTimeline : spTimeline {
    int framesCount;
    float* frames;
    int slotIndex;
    const char** attachmentNames;
};
spAttachmentTimeline* spAttachmentTimeline_create(int framesCount);
void spAttachmentTimeline_setFrame(spAttachmentTimeline* timeline, int frameIndex, float time,
                                   const char* attachmentName);

// One time and one owned event per frame.
struct spEventTimeline : spTimeline {
    int framesCount;
    float* frames;
    spEvent** events;
};
spEventTimeline* spEventTimeline_create(int framesCount);
// Takes the event, disposing one already there.
void spEventTimeline_setFrame(spEventTimeline* timeline, int frameIndex, float time, spEvent* event);

// Per frame the setup slot index drawn at each position, or null for the
// setup order.
struct spDrawOrderTimeline : spTimeline {
    int framesCount;
    float* frames;
    const int** drawOrders;
    int slotsCount;
};
spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount);
// Copies slotsCount entries, or stores null.
void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* timeline, int frameIndex, float time, const int* drawOrder);

// Deformed vertices of a mesh or skinned mesh shown by one slot.
struct spFFDTimeline : spCurveTimeline {
    int framesCount;
    float* frames;
    int frameVerticesCount;
    const float** frameVertices;
    int slotIndex;
    spAttachment* attachment;
};
spFFDTimeline* spFFDTimeline_create(int framesCount, int frameVerticesCount);
// Copies frameVerticesCount floats, or stores null.
void spFFDTimeline_setFrame(spFFDTimeline* timeline, int frameIndex, float time, const float* vertices);

// The start of the first frame (of `step` floats) whose time is greater than
// `time`; frames must hold at least two frames.
int _spBinarySearch(const float* values, int valuesLength, float time, int step);

} // namespace spine
