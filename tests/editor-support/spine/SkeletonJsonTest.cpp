/*
 * Checks that the JSON reader turns a full skeleton document into the expected spSkeletonData,
 * read at scale 2. The fixture reads kSkeleton once per test, keeps the error text and the data,
 * and disposes the data at the end. Its helpers fetch an attachment by skin, slot and name, and
 * find the nth timeline of a given type. The tests compare scaled positions, lengths and sizes
 * against unscaled angles, scales, uvs and colours, then mesh layouts, timeline order and
 * contents, and curve parsing. Two tests read their own small documents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "editor-support/spine/Animation.h"
#include "editor-support/spine/AtlasAttachmentLoader.h"
#include "editor-support/spine/MeshAttachment.h"
#include "editor-support/spine/RegionAttachment.h"
#include "editor-support/spine/SkeletonData.h"
#include "editor-support/spine/SkeletonJson.h"
#include "editor-support/spine/SkinnedMeshAttachment.h"

namespace spine {
namespace {

// One skeleton holding every section; keys in mixed case where case must not matter.
const char* const kSkeleton = R"({
  "skeleton": {"hash": "h4sh", "spine": "2.1.27", "width": 120, "height": 240},
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "length": 5, "x": 10, "y": -4, "rotation": 30, "ScaleX": 2, "scaleY": 0.5,
     "inheritScale": false, "inheritRotation": 0},
    {"name": "knee", "parent": "hip", "length": 8}
  ],
  "ik": [
    {"name": "leg", "bones": ["hip", "knee"], "target": "root", "bendPositive": false},
    {"name": "reach", "bones": ["knee"], "target": "hip", "mix": 0.25}
  ],
  "slots": [
    {"name": "torso", "bone": "hip", "color": "ff0000ff", "attachment": "plate"},
    {"name": "glow", "bone": "knee", "color": "80808", "additive": true, "attachment": null},
    {"name": "shin", "bone": "knee", "color": "zz00ff80"}
  ],
  "skins": {
    "default": {
      "torso": {
        "plate": {"x": 3, "rotation": 90, "color": "00ff0080"},
        "box": {"type": "boundingbox", "vertices": [0, 0, 2, 0, 2, 2]}
      },
      "shin": {
        "cloth": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "vertices": [0, 0, 4, 0, 4, 4],
                  "triangles": [0, 1, 2], "hull": 3, "edges": [0, 2, 2, 4], "width": 4}
      },
      "glow": {
        "skin": {"type": "skinnedmesh", "uvs": [0, 0, 1, 1],
                 "vertices": [1, 1, 2, 3, 1,  2, 0, 1, 1, 0.5, 2, 5, 5, 0.5], "triangles": [0, 1, 1]}
      }
    },
    "red": {"torso": {"plate": {"name": "plate-red", "path": "red/plate", "width": 10}}}
  },
  "events": {"step": {"int": 3, "float": 1.5, "string": "left"}, "tick": {}},
  "animations": {
    "walk": {
      "slots": {
        "torso": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 0.5, "color": "00000000", "curve": "stepped"}],
                  "attachment": [{"time": 0.25, "name": "box"}, {"time": 0.75, "name": null}]}
      },
      "bones": {
        "hip": {"rotate": [{"time": 0, "angle": 10}, {"time": 1, "angle": 20, "curve": [0, 0, 1, 1]}],
                "translate": [{"time": 0, "x": 1, "y": 2}],
                "scale": [{"time": 2, "x": 3, "y": 4}]}
      },
      "ik": {"reach": [{"time": 0}, {"time": 0.5, "mix": 0.5, "bendPositive": false}]},
      "ffd": {"default": {"shin": {"cloth": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [1, 1]}]},
                          "glow": {"skin": [{"time": 0, "offset": 1, "vertices": [7, 8, 9, 10, 11, 12]}]}}},
      "drawOrder": [{"time": 0.5, "offsets": [{"slot": "glow", "offset": -1}]}, {"time": 0.8}],
      "events": [{"time": 0.1, "name": "step"}, {"time": 0.3, "name": "step", "int": 9, "string": "right"},
                 {"time": 2.5, "name": "tick"}]
    },
    "idle": {}
  }
})";

// Each test gets a fresh read of kSkeleton; `data` is null when the read failed, which is why
// every test starts with ASSERT_NE.
class SkeletonJsonTest : public ::testing::Test {
public:
    // The third argument is the scale: hip's length of 5 is read as 10 and its x of 10 as 20.
    SkeletonJsonTest() : data(test::readSkeleton(kSkeleton, &error, 2)) {}
    ~SkeletonJsonTest() override { spSkeletonData_dispose(data); }

    template <class T>
    T* attachment(const char* skin, const char* slot, const char* name) {
        // The found spAttachment is cast to the requested kind without any check, so tests compare
        // `type` before relying on kind-specific fields.
        return reinterpret_cast<T*>(spSkin_getAttachment(spSkeletonData_findSkin(data, skin),
                                                         spSkeletonData_findSlotIndex(data, slot), name));
    }

    // Counts matches of `type` in timeline order and returns the one at index `nth`. The
    // post-decrement reaches zero on the match after `nth` earlier ones: nth = 1 skips the first
    // FFD timeline and returns the second. It returns null when fewer match.
    const spTimeline* timeline(const spAnimation* animation, spTimelineType type, int nth = 0) {
        for (int i = 0; i < animation->timelinesCount; ++i) {
            if (animation->timelines[i]->type == type && nth-- == 0) {
                return animation->timelines[i];
            }
        }
        return nullptr;
    }

    std::string error;
    spSkeletonData* data;
};

TEST_F(SkeletonJsonTest, SkeletonBonesAndIkConstraints) {
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_STREQ(data->hash, "h4sh");
    EXPECT_STREQ(data->version, "2.1.27");
    // Width and height come from the skeleton section and stay at 120, unlike bone positions.
    EXPECT_FLOAT_EQ(data->width, 120) << "the skeleton size is not scaled";

    ASSERT_EQ(data->bonesCount, 3);
    const spBoneData* hip = data->bones[1];
    EXPECT_EQ(hip->parent, data->bones[0]);
    EXPECT_FLOAT_EQ(hip->length, 10);
    EXPECT_FLOAT_EQ(hip->x, 20);
    EXPECT_FLOAT_EQ(hip->y, -8);
    EXPECT_FLOAT_EQ(hip->rotation, 30) << "angles are not scaled";
    // "ScaleX" in mixed case is still read, while "inheritRotation": 0 is taken as false just like
    // a JSON false.
    EXPECT_FLOAT_EQ(hip->scaleX, 2);
    EXPECT_FLOAT_EQ(hip->scaleY, 0.5f);
    EXPECT_EQ(hip->inheritScale, 0);
    EXPECT_EQ(hip->inheritRotation, 0);
    // Defaults: knee gives no inheritScale and gets 1, and root gives no scale and gets 1.
    EXPECT_EQ(data->bones[2]->inheritScale, 1);
    EXPECT_FLOAT_EQ(data->bones[0]->scaleX, 1);
    EXPECT_EQ(spSkeletonData_findBoneIndex(data, "knee"), 2);
    // Names are matched exactly: "Knee" finds nothing.
    EXPECT_EQ(spSkeletonData_findBone(data, "Knee"), nullptr);

    ASSERT_EQ(data->ikConstraintsCount, 2);
    const spIkConstraintData* leg = spSkeletonData_findIkConstraint(data, "leg");
    ASSERT_EQ(leg->bonesCount, 2);
    EXPECT_EQ(leg->bones[1], data->bones[2]);
    EXPECT_EQ(leg->target, data->bones[0]);
    // "bendPositive": false becomes a bend direction of -1, while leg's missing mix becomes 1.
    // Reach gives no bendPositive, so it gets 1, and its mix is read as given.
    EXPECT_EQ(leg->bendDirection, -1);
    EXPECT_FLOAT_EQ(leg->mix, 1);
    const spIkConstraintData* reach = data->ikConstraints[1];
    EXPECT_EQ(reach->bendDirection, 1);
    EXPECT_FLOAT_EQ(reach->mix, 0.25f);
}

TEST_F(SkeletonJsonTest, SlotsAndColours) {
    ASSERT_NE(data, nullptr) << error;
    ASSERT_EQ(data->slotsCount, 3);
    const spSlotData* torso = data->slots[0];
    EXPECT_EQ(torso->boneData, data->bones[1]);
    // "ff0000ff" is read as rr gg bb aa pairs divided by 255, giving r 1, g 0, b 0 and a 1.
    EXPECT_FLOAT_EQ(torso->r, 1);
    EXPECT_FLOAT_EQ(torso->g, 0);
    EXPECT_FLOAT_EQ(torso->a, 1);
    EXPECT_STREQ(torso->attachmentName, "plate");
    EXPECT_EQ(torso->additiveBlending, 0);

    const spSlotData* glow = data->slots[1];
    // An explicit null attachment gives a null name rather than an empty string.
    EXPECT_EQ(glow->attachmentName, nullptr);
    EXPECT_EQ(glow->additiveBlending, 1);
    EXPECT_FLOAT_EQ(glow->r, -1) << "a colour text of another length";
    EXPECT_FLOAT_EQ(glow->a, -1);

    const spSlotData* shin = data->slots[2];
    // In "zz00ff80" only the bad red pair is -1; the other pairs still read: b "ff" is 1 and a
    // "80" is 128/255.
    EXPECT_FLOAT_EQ(shin->r, -1) << "a pair that is not hexadecimal";
    EXPECT_FLOAT_EQ(shin->b, 1);
    EXPECT_NEAR(shin->a, 128.0f / 255, 1e-6);
}

TEST_F(SkeletonJsonTest, SkinsAndAttachments) {
    ASSERT_NE(data, nullptr) << error;
    ASSERT_EQ(data->skinsCount, 2);
    EXPECT_EQ(data->defaultSkin, data->skins[0]);

    auto* plate = attachment<spRegionAttachment>("default", "torso", "plate");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->type, SP_ATTACHMENT_REGION);
    EXPECT_STREQ(plate->path, "plate");
    // x 3 at scale 2 gives 6. No width is given, so the default 32 is scaled to 64.
    EXPECT_FLOAT_EQ(plate->x, 6);
    EXPECT_FLOAT_EQ(plate->width, 64) << "32 by default, scaled";
    EXPECT_FLOAT_EQ(plate->g, 1);
    EXPECT_NEAR(plate->a, 128.0f / 255, 1e-6);
    // 64 wide, turned a quarter: the bottom-left corner lands at (6 + 32, -32).
    EXPECT_NEAR(plate->offset[0], 38, 1e-4);
    EXPECT_NEAR(plate->offset[1], -32, 1e-4);

    auto* red = attachment<spRegionAttachment>("red", "torso", "plate");
    ASSERT_NE(red, nullptr);
    // The `name` key replaces the map key for the attachment's own name, while lookup still uses
    // the key "plate".
    EXPECT_STREQ(red->name, "plate-red");
    EXPECT_STREQ(red->path, "red/plate");
    EXPECT_FLOAT_EQ(red->width, 20);

    auto* box = attachment<spBoundingBoxAttachment>("default", "torso", "box");
    ASSERT_EQ(box->type, SP_ATTACHMENT_BOUNDING_BOX);
    ASSERT_EQ(box->verticesCount, 6);
    // Box vertices are scaled: the third value, 2, becomes 4.
    EXPECT_FLOAT_EQ(box->vertices[2], 4);

    auto* cloth = attachment<spMeshAttachment>("default", "shin", "cloth");
    ASSERT_EQ(cloth->type, SP_ATTACHMENT_MESH);
    ASSERT_EQ(cloth->verticesCount, 6);
    // Mesh vertices are scaled (4 becomes 8) but regionUVs are not. Height is absent, so it takes
    // the scaled default of 64.
    EXPECT_FLOAT_EQ(cloth->vertices[2], 8);
    EXPECT_FLOAT_EQ(cloth->regionUVs[2], 1) << "uvs are not scaled";
    EXPECT_FLOAT_EQ(cloth->uvs[5], 1);
    EXPECT_EQ(cloth->trianglesCount, 3);
    EXPECT_EQ(cloth->hullLength, 3);
    EXPECT_EQ(cloth->edgesCount, 4);
    EXPECT_FLOAT_EQ(cloth->width, 8);
    EXPECT_FLOAT_EQ(cloth->height, 64);

    auto* skin = attachment<spSkinnedMeshAttachment>("default", "glow", "skin");
    ASSERT_EQ(skin->type, SP_ATTACHMENT_SKINNED_MESH);
    EXPECT_EQ(skin->uvsCount, 4);
    // Each skinned vertex is a bone count followed by index, x, y and weight per bone. [1,
    // 1,2,3,1] becomes bones 1,1 and weights 4,6,1 after scaling x and y by 2. [2, 0,1,1,0.5,
    // 2,5,5,0.5] becomes bones 2,0,2 and weights 2,2,0.5, 10,10,0.5.
    const std::vector<int> bones(skin->bones, skin->bones + skin->bonesCount);
    EXPECT_EQ(bones, (std::vector<int>{1, 1, 2, 0, 2}));
    const std::vector<float> weights(skin->weights, skin->weights + skin->weightsCount);
    EXPECT_EQ(weights, (std::vector<float>{4, 6, 1, 2, 2, 0.5f, 10, 10, 0.5f}));
}

// Both kinds of mesh read colour, hull, edges and size alike: sizes scaled
// (32 by default), the colour only when given.
TEST(SkeletonJsonMeshes, BothKindsReadColourHullEdgesAndSize) {
    struct Case {
        const char* type;
        const char* geometry;
    };
    // The skinned geometry is two vertices of one bone each, [1, 0,2,3,1] and [1, 1,0,1,1],
    // matching the two uv pairs.
    const Case cases[] = {
        {"mesh", R"("uvs":[0,0,1,0,1,1],"vertices":[0,0,4,0,4,4],"triangles":[0,1,2])"},
        {"skinnedmesh", R"("uvs":[0,0,1,1],"vertices":[1,0,2,3,1,1,0,1,1,1],"triangles":[0,1,1])"},
    };
    for (const Case& c : cases) {
        const std::string type = c.type;
        std::string error;
        // Scale 2 again: the full attachment's width 10 and height 6 become 20 and 12, and the
        // bare one's default 32 becomes 64.
        spSkeletonData* data = test::readSkeleton(
            R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],"skins":{"default":{"s":{
            "full":{"type":")" + type + "\"," + c.geometry + R"(,"color":"ff800040","hull":4,"edges":[0,2,2,4,4,0],
            "width":10,"height":6},
            "bare":{"type":")" + type + "\"," + c.geometry + "}}}}}",
            &error, 2);
        ASSERT_NE(data, nullptr) << type << ": " << error;
        const int slot = spSkeletonData_findSlotIndex(data, "s");
        for (const char* name : {"full", "bare"}) {
            const bool full = std::string(name) == "full";
            spAttachment* read = spSkin_getAttachment(data->defaultSkin, slot, name);
            ASSERT_NE(read, nullptr) << type << " " << name;
            // A generic lambda, because both attachment structs use the same field names while
            // being unrelated types.
            auto check = [&](const auto* mesh) {
                EXPECT_FLOAT_EQ(mesh->r, 1) << type << " " << name;
                // Colour "ff800040" gives g 128/255, b 0 and a 64/255. Without a colour every
                // channel is 1.
                EXPECT_NEAR(mesh->g, full ? 128.0f / 255 : 1, 1e-6) << type << " " << name;
                EXPECT_FLOAT_EQ(mesh->b, full ? 0 : 1) << type << " " << name;
                EXPECT_NEAR(mesh->a, full ? 64.0f / 255 : 1, 1e-6) << type << " " << name;
                EXPECT_EQ(mesh->hullLength, full ? 4 : 0) << type << " " << name;
                EXPECT_EQ(mesh->edgesCount, full ? 6 : 0) << type << " " << name;
                if (full) {
                    ASSERT_NE(mesh->edges, nullptr);
                    EXPECT_EQ(mesh->edges[5], 0);
                }
                EXPECT_FLOAT_EQ(mesh->width, full ? 20 : 64) << type << " " << name;
                EXPECT_FLOAT_EQ(mesh->height, full ? 12 : 64) << type << " " << name;
            };
            // The type read from the document decides which struct the attachment is viewed as
            // before checking.
            if (read->type == SP_ATTACHMENT_MESH) {
                check(reinterpret_cast<spMeshAttachment*>(read));
            } else {
                ASSERT_EQ(read->type, SP_ATTACHMENT_SKINNED_MESH) << type;
                check(reinterpret_cast<spSkinnedMeshAttachment*>(read));
            }
        }
        spSkeletonData_dispose(data);
    }
}

TEST_F(SkeletonJsonTest, EventsAndTimelines) {
    ASSERT_NE(data, nullptr) << error;
    ASSERT_EQ(data->eventsCount, 2);
    const spEventData* step = spSkeletonData_findEvent(data, "step");
    EXPECT_EQ(step->intValue, 3);
    EXPECT_FLOAT_EQ(step->floatValue, 1.5f);
    EXPECT_STREQ(step->stringValue, "left");
    EXPECT_EQ(spSkeletonData_findEvent(data, "tick")->stringValue, nullptr);

    ASSERT_EQ(data->animationsCount, 2);
    const spAnimation* walk = spSkeletonData_findAnimation(data, "walk");
    ASSERT_NE(walk, nullptr);
    // Ten timelines: color and attachment for torso, rotate, translate and scale for hip, one IK,
    // two FFD, draw order and events.
    EXPECT_EQ(walk->timelinesCount, 10);
    // Duration is the latest key in any timeline; the tick event at 2.5 is later than the scale
    // key at 2. "idle" has no keys, so its duration is 0.
    EXPECT_FLOAT_EQ(walk->duration, 2.5f);
    EXPECT_FLOAT_EQ(spSkeletonData_findAnimation(data, "idle")->duration, 0);
    // Slot timelines first, then bones, IK, deformation, draw order, events.
    const spTimelineType order[] = {SP_TIMELINE_COLOR,        SP_TIMELINE_ATTACHMENT, SP_TIMELINE_ROTATE,
                                    SP_TIMELINE_TRANSLATE,    SP_TIMELINE_SCALE,      SP_TIMELINE_IKCONSTRAINT,
                                    SP_TIMELINE_FFD,          SP_TIMELINE_FFD,        SP_TIMELINE_DRAWORDER,
                                    SP_TIMELINE_EVENT};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(walk->timelines[i]->type, order[i]) << i;
    }

    auto* color = static_cast<const spColorTimeline*>(timeline(walk, SP_TIMELINE_COLOR));
    // The first color frame has no curve, so its segment is linear; "stepped" sits on the last
    // frame.
    EXPECT_FLOAT_EQ(color->curves[0], SP_CURVE_LINEAR);
    auto* attachments = static_cast<const spAttachmentTimeline*>(timeline(walk, SP_TIMELINE_ATTACHMENT));
    EXPECT_STREQ(attachments->attachmentNames[0], "box");
    EXPECT_EQ(attachments->attachmentNames[1], nullptr) << "a null name clears the slot";

    auto* rotate = static_cast<const spRotateTimeline*>(timeline(walk, SP_TIMELINE_ROTATE));
    EXPECT_EQ(rotate->boneIndex, 1);
    // Rotate frames are (time, angle) pairs, so index 3 is the second angle, 20, left unscaled.
    EXPECT_FLOAT_EQ(rotate->frames[3], 20);
    auto* translate = static_cast<const spTranslateTimeline*>(timeline(walk, SP_TIMELINE_TRANSLATE));
    // Translate frames are (time, x, y), so index 1 is x: 1 at scale 2.
    EXPECT_FLOAT_EQ(translate->frames[1], 2) << "translate keys are scaled";
    auto* scale = static_cast<const spScaleTimeline*>(timeline(walk, SP_TIMELINE_SCALE));
    EXPECT_FLOAT_EQ(scale->frames[1], 3) << "scale keys are not";

    auto* ik = static_cast<const spIkConstraintTimeline*>(timeline(walk, SP_TIMELINE_IKCONSTRAINT));
    EXPECT_EQ(ik->ikConstraintIndex, 1);
    // IK frames are (time, mix, bend) triples. Frame 0 has no mix and gets 0 and bend 1. Frame 1
    // has mix 0.5 and bendPositive false, which gives -1 at index 5.
    EXPECT_FLOAT_EQ(ik->frames[1], 0) << "a frame without mix has mix 0";
    EXPECT_FLOAT_EQ(ik->frames[2], 1);
    EXPECT_FLOAT_EQ(ik->frames[5], -1);

    auto* mesh = static_cast<const spFFDTimeline*>(timeline(walk, SP_TIMELINE_FFD, 0));
    ASSERT_EQ(mesh->frameVerticesCount, 6);
    // Setup vertices 0,0 8,0 8,8; the second frame adds 2,2 from float 2 on.
    EXPECT_EQ(std::vector<float>(mesh->frameVertices[0], mesh->frameVertices[0] + 6),
              (std::vector<float>{0, 0, 8, 0, 8, 8}));
    EXPECT_EQ(std::vector<float>(mesh->frameVertices[1], mesh->frameVertices[1] + 6),
              (std::vector<float>{0, 0, 10, 2, 8, 8}));
    auto* skinned = static_cast<const spFFDTimeline*>(timeline(walk, SP_TIMELINE_FFD, 1));
    // glow's skin has 1 + 2 = 3 (vertex, bone) pairs, hence 6 floats per frame.
    ASSERT_EQ(skinned->frameVerticesCount, 6) << "two floats per (vertex, bone) pair";
    // Offsets, not positions; values past the end are dropped.
    EXPECT_EQ(std::vector<float>(skinned->frameVertices[0], skinned->frameVertices[0] + 6),
              (std::vector<float>{0, 14, 16, 18, 20, 22}));

    auto* drawOrder = static_cast<const spDrawOrderTimeline*>(timeline(walk, SP_TIMELINE_DRAWORDER));
    ASSERT_NE(drawOrder->drawOrders[0], nullptr);
    // glow is slot 1; offset -1 moves it to index 0, so the order becomes 1, 0, 2.
    EXPECT_EQ(std::vector<int>(drawOrder->drawOrders[0], drawOrder->drawOrders[0] + 3), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(drawOrder->drawOrders[1], nullptr) << "a frame without offsets restores the setup order";

    auto* events = static_cast<const spEventTimeline*>(timeline(walk, SP_TIMELINE_EVENT));
    ASSERT_EQ(events->framesCount, 3);
    // The first step key gives no int or string, so both come from the event definition; the
    // second key overrides them with 9 and "right".
    EXPECT_EQ(events->events[0]->intValue, 3) << "values default to the definition";
    EXPECT_STREQ(events->events[0]->stringValue, "left");
    EXPECT_NE(events->events[0]->stringValue, step->stringValue) << "the event's own copy";
    EXPECT_EQ(events->events[1]->intValue, 9);
    EXPECT_STREQ(events->events[1]->stringValue, "right");
    EXPECT_EQ(events->events[2]->data, spSkeletonData_findEvent(data, "tick"));
}

TEST(SkeletonJsonReading, CurvesFromFrames) {
    std::string error;
    spSkeletonData* data = test::readSkeleton(R"({"bones":[{"name":"b"}],"animations":{"a":{"bones":{"b":{"rotate":[
        {"time":0,"curve":"stepped"},{"time":1,"curve":[0.25,0,0.75,1]},{"time":2,"curve":[1,2]},
        {"time":3,"curve":"Stepped"},{"time":4,"curve":"stepped"}]}}}}})",
                                              &error);
    ASSERT_NE(data, nullptr) << error;
    auto* rotate = static_cast<const spCurveTimeline*>(data->animations[0]->timelines[0]);
    // Five frames make four segments; whatever the last frame says about its curve has no segment
    // to store it in.
    ASSERT_EQ(rotate->curvesCount, 4 * SP_CURVE_SEGMENT_SIZE) << "no gap after the last frame";
    EXPECT_EQ(rotate->curves[0], SP_CURVE_STEPPED);
    EXPECT_EQ(rotate->curves[SP_CURVE_SEGMENT_SIZE], SP_CURVE_BEZIER);
    // A curve array of two numbers is not a Bezier and leaves the segment linear.
    EXPECT_EQ(rotate->curves[2 * SP_CURVE_SEGMENT_SIZE], SP_CURVE_LINEAR) << "a short curve array";
    EXPECT_EQ(rotate->curves[3 * SP_CURVE_SEGMENT_SIZE], SP_CURVE_LINEAR) << "\"stepped\" is compared exactly";
    spSkeletonData_dispose(data);
}

} // namespace
} // namespace spine
