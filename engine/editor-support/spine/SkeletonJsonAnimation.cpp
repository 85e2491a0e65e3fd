// The animations of a skeleton file: one timeline per keyed property.
#include <cstring>

#include "editor-support/spine/Animation.h"
#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Json.h"
#include "editor-support/spine/MeshAttachment.h"
#include "editor-support/spine/SkeletonData.h"
#include "editor-support/spine/SkeletonJson.h"
#include "editor-support/spine/SkeletonJsonParts.h"
#include "editor-support/spine/SkinnedMeshAttachment.h"

namespace spine {

namespace {

// True only when the node has a name equal to `name`; unnamed nodes, such as array elements, never
// match.
bool named(const Json* node, const char* name) { return node->name && std::strcmp(node->name, name) == 0; }

// "stepped", or four numbers of a Bezier curve; anything else stays linear.
void readCurve(spCurveTimeline* timeline, int frameIndex, const Json* frame) {
    // A frame with no "curve" item leaves the timeline's default curve for that frame untouched.
    const Json* curve = Json_getItem(frame, "curve");
    if (!curve) {
        return;
    }
    // Only the exact string "stepped" is recognised; any other string, or an array shorter than
    // four, falls through and changes nothing.
    if (curve->type == Json_String && std::strcmp(curve->valueString, "stepped") == 0) {
        spCurveTimeline_setStepped(timeline, frameIndex);
    } else if (curve->type == Json_Array && curve->size >= 4) {
        // The first four children of the array are read in order as cx1, cy1, cx2, cy2; children
        // past the fourth are ignored.
        const Json* c = curve->child;
        const float cx1 = c->valueFloat;
        const float cy1 = c->next->valueFloat;
        const float cx2 = c->next->next->valueFloat;
        const float cy2 = c->next->next->next->valueFloat;
        spCurveTimeline_setCurve(timeline, frameIndex, cx1, cy1, cx2, cy2);
    }
}

// A frame without "time" is keyed at zero.
float frameTime(const Json* frame) { return Json_getFloat(frame, "time", 0); }

// The animation being read: its timelines are added as they are made, so a
// failure disposes everything made so far.
struct AnimationReader {
    // Supplies the scale for lengths and receives any error text through fail.
    spSkeletonJson* json;
    // Skeleton data already holding the bones, slots, skins, IK constraints and events that
    // timelines are looked up in by name.
    spSkeletonData* data;
    spAnimation* animation;
    // Number of timeline pointers the animation's array can hold; add doubles it plus one when it
    // runs out, so a count of 0 grows to 1, then 3, then 7.
    int capacity;
    // Longest last-frame time seen so far; left at 0 by the brace initialiser and copied into the
    // animation only after every reader succeeds.
    float duration = 0;

    // Always returns false so every reader can report and stop in one statement; the root is not
    // disposed here because the caller owns it.
    bool fail(const char* text1, const char* text2) {
        _spSkeletonJson_setError(json, nullptr, text1, text2);
        return false;
    }

    // Timelines are added right after creation, before their frames are filled, so a timeline
    // whose frames then fail is still owned by the animation and released with it.
    void add(spTimeline* timeline) {
        if (animation->timelinesCount == capacity) {
            // The count made beforehand covers every timeline; grow anyway
            // rather than write past it.
            capacity = capacity * 2 + 1;
            // The old pointers are copied into the larger array and the old array freed, so the
            // timelines themselves are never copied or released here.
            spTimeline** timelines = SP_CALLOC(spTimeline*, capacity);
            for (int i = 0; i < animation->timelinesCount; ++i) {
                timelines[i] = animation->timelines[i];
            }
            SP_FREE(animation->timelines);
            animation->timelines = timelines;
        }
        animation->timelines[animation->timelinesCount++] = timeline;
    }

    // The animation lasts until the last frame of its longest timeline.
    void lastFrameAt(float time, int framesCount) {
        // A timeline with no frames never extends the duration, even though the caller passes a
        // time of 0 for it.
        if (framesCount > 0 && time > duration) {
            duration = time;
        }
    }

    bool slots(const Json* slots);
    bool bones(const Json* bones);
    bool ik(const Json* ik);
    bool ffd(const Json* ffd);
    bool drawOrder(const Json* frames);
    bool events(const Json* frames);
};

// Each child of "slots" names a slot; each of its children is one timeline, either "color" or
// "attachment", and any other name aborts the whole animation.
bool AnimationReader::slots(const Json* slots) {
    for (const Json* slotMap = slots->child; slotMap; slotMap = slotMap->next) {
        const int slotIndex = spSkeletonData_findSlotIndex(data, slotMap->name);
        if (slotIndex < 0) {
            return fail("Slot not found: ", slotMap->name);
        }
        for (const Json* frames = slotMap->child; frames; frames = frames->next) {
            if (named(frames, "color")) {
                // The frame count comes from the JSON array size, so the loop below writes at most
                // that many frames.
                spColorTimeline* timeline = spColorTimeline_create(frames->size);
                timeline->slotIndex = slotIndex;
                add(timeline);
                int i = 0;
                for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
                    // The colour string is split into four channels by
                    // _spSkeletonJson_colorChannel, indexes 0 to 3 in the order red, green, blue,
                    // alpha as passed to setFrame.
                    const char* color = Json_getString(frame, "color", nullptr);
                    if (!color) {
                        return fail("Missing required value: ", "color");
                    }
                    spColorTimeline_setFrame(timeline, i, frameTime(frame), _spSkeletonJson_colorChannel(color, 0),
                                             _spSkeletonJson_colorChannel(color, 1),
                                             _spSkeletonJson_colorChannel(color, 2),
                                             _spSkeletonJson_colorChannel(color, 3));
                    readCurve(timeline, i, frame);
                }
                // Colour frames take five floats each, time then four channels, so the time of the
                // last frame i-1 sits at (i-1)*5.
                lastFrameAt(i ? timeline->frames[(i - 1) * 5] : 0, i);
            } else if (named(frames, "attachment")) {
                spAttachmentTimeline* timeline = spAttachmentTimeline_create(frames->size);
                timeline->slotIndex = slotIndex;
                add(timeline);
                int i = 0;
                for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
                    // The "name" item must exist, but its value string is passed as it is.
                    const Json* name = Json_getItem(frame, "name");
                    if (!name) {
                        return fail("Missing required value: ", "name");
                    }
                    spAttachmentTimeline_setFrame(timeline, i, frameTime(frame), name->valueString);
                }
                // Attachment frames keep one time per frame, so the last time is at index i-1.
                lastFrameAt(i ? timeline->frames[i - 1] : 0, i);
            } else {
                return fail("Invalid timeline type for a slot: ", frames->name);
            }
        }
    }
    return true;
}

// Each child of "bones" names a bone; its children are "rotate", "translate" or "scale" timelines,
// anything else failing the animation.
bool AnimationReader::bones(const Json* bones) {
    for (const Json* boneMap = bones->child; boneMap; boneMap = boneMap->next) {
        const int boneIndex = spSkeletonData_findBoneIndex(data, boneMap->name);
        if (boneIndex < 0) {
            return fail("Bone not found: ", boneMap->name);
        }
        for (const Json* frames = boneMap->child; frames; frames = frames->next) {
            if (named(frames, "rotate")) {
                spRotateTimeline* timeline = spRotateTimeline_create(frames->size);
                timeline->boneIndex = boneIndex;
                add(timeline);
                int i = 0;
                for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
                    // A missing "angle" keys a rotation of 0.
                    spRotateTimeline_setFrame(timeline, i, frameTime(frame), Json_getFloat(frame, "angle", 0));
                    readCurve(timeline, i, frame);
                }
                // Rotate frames hold time and angle, a stride of two.
                lastFrameAt(i ? timeline->frames[(i - 1) * 2] : 0, i);
            } else if (named(frames, "translate") || named(frames, "scale")) {
                const bool scale = named(frames, "scale");
                spBaseTimeline* timeline =
                    scale ? spScaleTimeline_create(frames->size) : spTranslateTimeline_create(frames->size);
                timeline->boneIndex = boneIndex;
                add(timeline);
                // Scale keys are factors, not lengths.
                const float factor = scale ? 1 : json->scale;
                int i = 0;
                for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
                    spTranslateTimeline_setFrame(timeline, i, frameTime(frame), Json_getFloat(frame, "x", 0) * factor,
                                                 Json_getFloat(frame, "y", 0) * factor);
                    readCurve(timeline, i, frame);
                }
                // Translate and scale frames hold time, x and y, a stride of three; for example
                // three frames put the last time at index 6.
                lastFrameAt(i ? timeline->frames[(i - 1) * 3] : 0, i);
            } else {
                return fail("Invalid timeline type for a bone: ", frames->name);
            }
        }
    }
    return true;
}

// Each child of "ik" is named after an IK constraint and forms a single timeline; the constraint
// is found by a linear search over the skeleton's constraints.
bool AnimationReader::ik(const Json* ik) {
    for (const Json* frames = ik->child; frames; frames = frames->next) {
        int index = -1;
        for (int i = 0; i < data->ikConstraintsCount; ++i) {
            if (named(frames, data->ikConstraints[i]->name)) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            return fail("IK constraint not found: ", frames->name);
        }
        spIkConstraintTimeline* timeline = spIkConstraintTimeline_create(frames->size);
        timeline->ikConstraintIndex = index;
        add(timeline);
        int i = 0;
        for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
            // A missing "mix" keys 0; "bendPositive" defaults to 1, and any nonzero value maps to
            // a bend direction of 1, zero to -1.
            spIkConstraintTimeline_setFrame(timeline, i, frameTime(frame), Json_getFloat(frame, "mix", 0),
                                            Json_getInt(frame, "bendPositive", 1) ? 1 : -1);
            readCurve(timeline, i, frame);
        }
        // IK frames hold time, mix and bend direction, a stride of three.
        lastFrameAt(i ? timeline->frames[(i - 1) * 3] : 0, i);
    }
    return true;
}

// Nested as skin, then slot, then attachment name; each attachment entry becomes one deform
// timeline over that attachment's vertex floats.
bool AnimationReader::ffd(const Json* ffd) {
    for (const Json* skinMap = ffd->child; skinMap; skinMap = skinMap->next) {
        const spSkin* skin = spSkeletonData_findSkin(data, skinMap->name);
        if (!skin) {
            return fail("Skin not found: ", skinMap->name);
        }
        for (const Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next) {
            const int slotIndex = spSkeletonData_findSlotIndex(data, slotMap->name);
            if (slotIndex < 0) {
                return fail("Slot not found: ", slotMap->name);
            }
            for (const Json* frames = slotMap->child; frames; frames = frames->next) {
                spAttachment* attachment = spSkin_getAttachment(skin, slotIndex, frames->name);
                if (!attachment) {
                    return fail("Attachment not found: ", frames->name);
                }
                const spMeshAttachment* mesh =
                    attachment->type == SP_ATTACHMENT_MESH ? static_cast<spMeshAttachment*>(attachment) : nullptr;
                const spSkinnedMeshAttachment* skinned = attachment->type == SP_ATTACHMENT_SKINNED_MESH
                                                             ? static_cast<spSkinnedMeshAttachment*>(attachment)
                                                             : nullptr;
                // A plain mesh uses its vertex float count; a skinned mesh uses weightsCount/3*2,
                // so 9 weights give 6 floats; any other attachment type gives 0.
                const int count = mesh ? mesh->verticesCount : (skinned ? skinned->weightsCount / 3 * 2 : 0);

                spFFDTimeline* timeline = spFFDTimeline_create(frames->size, count);
                timeline->slotIndex = slotIndex;
                timeline->attachment = attachment;
                add(timeline);
                // One scratch buffer is reused for every frame and cleared at the top of each
                // iteration so values from the previous frame never leak in.
                float* vertices = SP_CALLOC(float, count);
                int i = 0;
                for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
                    std::memset(vertices, 0, sizeof(float) * count);
                    const Json* keyed = Json_getItem(frame, "vertices");
                    if (!keyed) {
                        // With no "vertices" a plain mesh keys its setup vertices, while a skinned
                        // mesh keys all zeros.
                        if (mesh) {
                            std::memcpy(vertices, mesh->vertices, sizeof(float) * count);
                        }
                    } else {
                        // Keyed values start at "offset"; those outside the
                        // attachment's vertices are dropped.
                        long long v = Json_getInt(frame, "offset", 0);
                        for (const Json* value = keyed->child; value; value = value->next, ++v) {
                            if (v >= 0 && v < count) {
                                vertices[v] = value->valueFloat * json->scale;
                            }
                        }
                        // For a plain mesh the keyed values are offsets from the setup vertices,
                        // so the setup positions are added to every entry, keyed or not.
                        if (mesh) {
                            for (int j = 0; j < count; ++j) {
                                vertices[j] += mesh->vertices[j];
                            }
                        }
                    }
                    spFFDTimeline_setFrame(timeline, i, frameTime(frame), vertices);
                    readCurve(timeline, i, frame);
                }
                // The buffer is released only on this path; frames in this loop have no failure
                // exit.
                SP_FREE(vertices);
                lastFrameAt(i ? timeline->frames[i - 1] : 0, i);
            }
        }
    }
    return true;
}

// Builds one timeline for the whole "draworder" array; a frame without "offsets" is keyed with a
// null order.
bool AnimationReader::drawOrder(const Json* frames) {
    const int slotsCount = data->slotsCount;
    spDrawOrderTimeline* timeline = spDrawOrderTimeline_create(frames->size, slotsCount);
    add(timeline);
    int* order = SP_CALLOC(int, slotsCount);
    // Collects, in increasing order, the slots not moved by the current frame's offsets.
    int* unchanged = SP_CALLOC(int, slotsCount);
    int i = 0;
    for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
        const Json* offsets = Json_getItem(frame, "offsets");
        if (!offsets) {
            spDrawOrderTimeline_setFrame(timeline, i, frameTime(frame), nullptr);
            continue;
        }
        for (int j = 0; j < slotsCount; ++j) {
            order[j] = -1;
        }
        int original = 0;
        int unchangedCount = 0;
        for (const Json* offsetMap = offsets->child; offsetMap; offsetMap = offsetMap->next) {
            const char* slotName = Json_getString(offsetMap, "slot", nullptr);
            const int slotIndex = spSkeletonData_findSlotIndex(data, slotName);
            if (slotIndex < 0) {
                SP_FREE(order);
                SP_FREE(unchanged);
                return fail("Slot not found: ", slotName);
            }
            // Entries come in increasing slot order and move each slot to a
            // free position inside the slots.
            const long long target = static_cast<long long>(slotIndex) + Json_getInt(offsetMap, "offset", 0);
            // Rejects entries out of increasing slot order, targets outside 0 to slotsCount-1, and
            // targets already taken by an earlier entry; both buffers are freed before failing.
            if (slotIndex < original || target < 0 || target >= slotsCount || order[target] != -1) {
                SP_FREE(order);
                SP_FREE(unchanged);
                return fail("Invalid draw order offset: ", slotName);
            }
            // Slots skipped between moved entries keep their relative order and go into the
            // unchanged list.
            while (original < slotIndex) {
                unchanged[unchangedCount++] = original++;
            }
            order[target] = original++;
        }
        while (original < slotsCount) {
            unchanged[unchangedCount++] = original++;
        }
        // Fills the empty positions from the back with the unchanged slots taken from the end;
        // with four slots and slot 1 moved by +2, order becomes [0, 2, 3, 1].
        for (int j = slotsCount - 1; j >= 0; --j) {
            if (order[j] == -1 && unchangedCount > 0) {
                order[j] = unchanged[--unchangedCount];
            }
        }
        spDrawOrderTimeline_setFrame(timeline, i, frameTime(frame), order);
    }
    SP_FREE(order);
    SP_FREE(unchanged);
    lastFrameAt(i ? timeline->frames[i - 1] : 0, i);
    return true;
}

bool AnimationReader::events(const Json* frames) {
    // All events of the animation share this one timeline, one event per frame.
    spEventTimeline* timeline = spEventTimeline_create(frames->size);
    add(timeline);
    int i = 0;
    for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
        const char* name = Json_getString(frame, "name", nullptr);
        const spEventData* eventData = spSkeletonData_findEvent(data, name);
        if (!eventData) {
            return fail("Event not found: ", name);
        }
        spEvent* event = spEvent_create(eventData);
        // Values missing from the frame fall back to the event's defaults in the skeleton data;
        // the string is copied so the event owns its own text.
        event->intValue = Json_getInt(frame, "int", eventData->intValue);
        event->floatValue = Json_getFloat(frame, "float", eventData->floatValue);
        event->stringValue = SP_COPY_TEXT(Json_getString(frame, "string", eventData->stringValue));
        spEventTimeline_setFrame(timeline, i, frameTime(frame), event);
    }
    lastFrameAt(i ? timeline->frames[i - 1] : 0, i);
    return true;
}

} // namespace

// Counts timelines first, one per keyed property array, plus one each for draw order and events,
// so add normally never needs to grow; for example a bone with rotate and translate adds 2.
bool _spSkeletonJson_readAnimation(spSkeletonJson* json, const Json* animationMap, spSkeletonData* data) {
    const Json* bones = Json_getItem(animationMap, "bones");
    const Json* slots = Json_getItem(animationMap, "slots");
    const Json* ik = Json_getItem(animationMap, "ik");
    const Json* ffd = Json_getItem(animationMap, "ffd");
    const Json* drawOrder = Json_getItem(animationMap, "draworder");
    const Json* events = Json_getItem(animationMap, "events");

    int count = 0;
    for (const Json* map = bones ? bones->child : nullptr; map; map = map->next) {
        count += map->size;
    }
    for (const Json* map = slots ? slots->child : nullptr; map; map = map->next) {
        count += map->size;
    }
    count += ik ? ik->size : 0;
    for (const Json* skin = ffd ? ffd->child : nullptr; skin; skin = skin->next) {
        for (const Json* slot = skin->child; slot; slot = slot->next) {
            count += slot->size;
        }
    }
    count += drawOrder ? 1 : 0;
    count += events ? 1 : 0;

    AnimationReader reader{json, data, spAnimation_create(animationMap->name, count), count};
    // add places timelines from index zero and uses this counter for each free position.
    reader.animation->timelinesCount = 0;
    // Readers run in this order and the && chain stops at the first failure, so later sections are
    // not read once one fails; timelines end up ordered slots, bones, IK, deform, draw order,
    // events.
    const bool ok = (!slots || reader.slots(slots)) && (!bones || reader.bones(bones)) && (!ik || reader.ik(ik)) &&
                    (!ffd || reader.ffd(ffd)) && (!drawOrder || reader.drawOrder(drawOrder)) &&
                    (!events || reader.events(events));
    if (!ok) {
        // Disposing the animation also releases every timeline already added to it, including the
        // one that failed partway.
        spAnimation_dispose(reader.animation);
        return false;
    }
    reader.animation->duration = reader.duration;
    // The skeleton data's animations array must already have room for this entry; nothing here
    // grows it.
    data->animations[data->animationsCount++] = reader.animation;
    return true;
}

} // namespace spine
