/*
 * Tests animations and timelines applied straight to a skeleton, with no animation state. Animated
 * builds a one-bone skeleton (rotation 10, scale 2 by 1, position 1, 2) with an IK constraint and
 * two slots, and adds the animations passed in as JSON members. Its fire() applies an animation
 * over a time span and returns each fired event as "name@int". Tests call spAnimation_apply or
 * spAnimation_mix with explicit lastTime and time values and check bone, slot colour, attachment,
 * IK, draw order and vertex results. Curve handling, the frame search and empty timelines are also
 * tested on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "editor-support/spine/Animation.h"
#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {
namespace {

// A skeleton of one bone "b" (rotation 10, scale 2 by 1) and two slots on it,
// with the animations of `animations` (a JSON object's members).
struct Animated {
    // The JSON also holds IK constraint "k" on b, a mesh m and an attachment n in slot s, and n in
    // slot t, which has no setup attachment. skeleton stays null when the data does not parse, and
    // tests assert it before use.
    explicit Animated(const std::string& animations = "")
        : data(test::readSkeleton(R"({"bones":[{"name":"b","rotation":10,"scaleX":2,"x":1,"y":2}],
            "ik":[{"name":"k","bones":["b"],"target":"b","mix":1}],
            "slots":[{"name":"s","bone":"b","attachment":"m"},{"name":"t","bone":"b"}],
            "skins":{"default":{"s":{"m":{"type":"mesh","uvs":[0,0,1,0,1,1],"vertices":[0,0,4,0,4,4],"triangles":[0,1,2]},
                                   "n":{}},
                                   "t":{"n":{}}}},
            "events":{"e":{},"f":{}},
            "animations":{)" + animations + "}}",
                                  &error)) {
        skeleton = data ? spSkeleton_create(data) : nullptr;
    }
    ~Animated() {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
    }
    Animated(const Animated&) = delete;
    Animated& operator=(const Animated&) = delete;

    const spAnimation* animation(const char* name) const { return spSkeletonData_findAnimation(data, name); }
    spBone* bone() const { return skeleton->bones[0]; }

    // Names of the events fired between two times.
    std::vector<std::string> fire(const char* name, float lastTime, float time, int loop = 0) {
        const spAnimation* a = animation(name);
        // The buffer has room for spAnimation_maxEvents(a) + 1 pointers. apply writes the events
        // it fires there and puts their number in count.
        std::vector<spEvent*> events(static_cast<size_t>(spAnimation_maxEvents(a)) + 1);
        int count = 0;
        spAnimation_apply(a, skeleton, lastTime, time, loop, events.data(), &count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // Each event is named by its data name and int value, so two events that share a name
            // are told apart, as with "e@1" and "e@3".
            names.emplace_back(std::string(events[i]->data->name) + "@" + std::to_string(events[i]->intValue));
        }
        return names;
    }

    std::string error;
    spSkeletonData* data;
    spSkeleton* skeleton = nullptr;
};

TEST(AnimationTest, CurvesLinearSteppedAndBezier) {
    // Four frames leave three gaps between them, and the curves hold one segment per gap.
    spRotateTimeline* timeline = spRotateTimeline_create(4);
    EXPECT_FLOAT_EQ(spCurveTimeline_getCurvePercent(timeline, 0, 0.3f), 0.3f) << "linear at creation";
    // Stepped holds the earlier key's value across the gap, so the percent is 0 even at 0.9.
    spCurveTimeline_setStepped(timeline, 0);
    EXPECT_FLOAT_EQ(spCurveTimeline_getCurvePercent(timeline, 0, 0.9f), 0);

    // Control points on the diagonal are close to linear.
    spCurveTimeline_setCurve(timeline, 1, 0, 0, 1, 1);
    // Control points (0,0) and (1,1) lie on the diagonal, and the result is expected within 0.03
    // of linear at each tried percent.
    for (float p : {0.05f, 0.25f, 0.5f, 0.8f, 0.97f}) {
        EXPECT_NEAR(spCurveTimeline_getCurvePercent(timeline, 1, p), p, 0.03f) << p;
    }
    // An ease-in lags behind, symmetric around the middle.
    spCurveTimeline_setCurve(timeline, 2, 0.5f, 0, 1, 0.5f);
    // Control points (0.5,0) and (1,0.5) start flat, so a quarter of the way in, the percent is
    // above 0 but below 0.25.
    const float early = spCurveTimeline_getCurvePercent(timeline, 2, 0.25f);
    EXPECT_LT(early, 0.25f);
    EXPECT_GT(early, 0);
    // The first float of a segment marks its kind, and gap 2 starts at 2 * SP_CURVE_SEGMENT_SIZE.
    EXPECT_EQ(timeline->curves[2 * SP_CURVE_SEGMENT_SIZE], SP_CURVE_BEZIER);
    // The gap after the last frame does not exist.
    spCurveTimeline_setStepped(timeline, 3);
    // A gap 3 would follow the last frame, so setting it to stepped leaves curvesCount at three
    // segments.
    EXPECT_EQ(timeline->curvesCount, 3 * SP_CURVE_SEGMENT_SIZE);
    spTimeline_dispose(timeline);
}

// _spBinarySearch sees a frame every step floats, with the frame's time first. It returns the
// index of the first frame whose time is strictly greater than the target, so a time equal to
// frame 1's gives index 2.
TEST(AnimationTest, FrameSearchFindsTheFirstLaterFrame) {
    const float oneFloat[] = {0, 1, 2, 3, 4};
    struct Case {
        float time;
        int found;
    };
    const Case cases[] = {{0, 1}, {0.5f, 1}, {1, 2}, {1.5f, 2}, {2, 3}, {3.9f, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(_spBinarySearch(oneFloat, 5, c.time, 1), c.found) << c.time;
    }
    // These are pairs with times 0, 1 and 2 at indices 0, 2 and 4, so 1.5 lands at the frame at 4.
    // A length of 4 leaves only two frames, and 0.5 gives index 2.
    const float pairs[] = {0, 9, 1, 9, 2, 9};
    EXPECT_EQ(_spBinarySearch(pairs, 6, 1.5f, 2), 4);
    EXPECT_EQ(_spBinarySearch(pairs, 4, 0.5f, 2), 2) << "two frames";
}

TEST(AnimationTest, BoneTimelines) {
    Animated a(R"("spin":{"bones":{"b":{"rotate":[{"time":0,"angle":340},{"time":1,"angle":0},{"time":2,"angle":60,"curve":"stepped"},{"time":3,"angle":90}]}}},
        "move":{"bones":{"b":{"translate":[{"time":1,"x":10,"y":20},{"time":2,"x":20,"y":0}],
                                "scale":[{"time":1,"x":1.5,"y":2},{"time":2,"x":3,"y":4}]}}})");
    ASSERT_NE(a.skeleton, nullptr) << a.error;
    const spAnimation* spin = a.animation("spin");
    spBone* bone = a.bone();

    // From 350 to 10 (setup 10 + keys) the short way: forward through 0.
    spAnimation_apply(spin, a.skeleton, -1, 0.5f, 0, nullptr, nullptr);
    EXPECT_NEAR(std::fmod(bone->rotation + 720, 360.0f), 0, 1e-3);
    // At 0.75 the rotation is three quarters of the 20-degree step from 350: 350 + 15 = 365, which
    // is 5.
    spAnimation_apply(spin, a.skeleton, -1, 0.75f, 0, nullptr, nullptr);
    EXPECT_NEAR(std::fmod(bone->rotation + 360, 360.0f), 5, 1e-3);
    // Exactly at a key its value applies; a stepped gap holds it.
    spAnimation_apply(spin, a.skeleton, -1, 2, 0, nullptr, nullptr);
    // Key 60 at time 2 plus the setup 10 gives 70.
    EXPECT_NEAR(bone->rotation, 70, 1e-3);
    spAnimation_apply(spin, a.skeleton, -1, 2.99f, 0, nullptr, nullptr);
    EXPECT_NEAR(bone->rotation, 70, 1e-3);
    // Past the last key, its value holds: 90 + 10 = 100.
    spAnimation_apply(spin, a.skeleton, -1, 9, 0, nullptr, nullptr);
    EXPECT_NEAR(bone->rotation, 100, 1e-3);
    // Mixed halfway from 100 toward 10 + 60 = 70.
    spAnimation_mix(spin, a.skeleton, -1, 2, 0, nullptr, nullptr, 0.5f);
    EXPECT_NEAR(bone->rotation, 85, 1e-3);

    const spAnimation* move = a.animation("move");
    bone->x = 1;
    bone->y = 2;
    // At 0.5 both timelines are before their first key at 1, so x stays at 1.
    spAnimation_apply(move, a.skeleton, -1, 0.5f, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 1) << "before the first key nothing happens";
    // At 1.5, translate is halfway from (10,20) to (20,0), so x = 1 + 15 and y = 2 + 10. Scale is
    // halfway from (1.5,2) to (3,4), which is (2.25,3).
    spAnimation_apply(move, a.skeleton, -1, 1.5f, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 1 + 15);
    EXPECT_FLOAT_EQ(bone->y, 2 + 10);
    // Scale keys multiply the setup scale (2 by 1).
    EXPECT_FLOAT_EQ(bone->scaleX, 2 * 2.25f);
    // 3 times the setup scaleY of 1.
    EXPECT_FLOAT_EQ(bone->scaleY, 3);
    // At 5 the last keys hold: x = 1 + 20 = 21 and scaleX = 3 * 2 = 6, each reached halfway from
    // the current 16 and 4.5.
    spAnimation_mix(move, a.skeleton, -1, 5, 0, nullptr, nullptr, 0.5f);
    EXPECT_FLOAT_EQ(bone->x, 16 + (21 - 16) * 0.5f);
    EXPECT_FLOAT_EQ(bone->scaleX, 4.5f + (6 - 4.5f) * 0.5f);
}

TEST(AnimationTest, SlotAndIkTimelines) {
    Animated a(R"("look":{"slots":{"t":{"color":[{"time":0,"color":"ff000000"},{"time":1,"color":"00ff00ff"}],
                                        "attachment":[{"time":0.5,"name":"n"},{"time":1,"name":null}]},
                               "s":{"attachment":[{"time":0.5,"name":"n"}]}},
                     "ik":{"k":[{"time":0,"mix":0,"bendPositive":false},{"time":1,"mix":1}]}})");
    ASSERT_NE(a.skeleton, nullptr) << a.error;
    const spAnimation* look = a.animation("look");
    // slots[1] is t, which has no setup attachment.
    spSlot* t = a.skeleton->slots[1];
    spIkConstraint* ik = a.skeleton->ikConstraints[0];

    // At 0.25 the colour is a quarter of the way from ff000000 to 00ff00ff: r goes from 1 toward 0
    // and gives 0.75, while g and a go from 0 toward 1 and give 0.25. The attachment key at 0.5 is
    // not reached, and the IK mix is a quarter of the way from 0 to 1.
    spAnimation_apply(look, a.skeleton, -1, 0.25f, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(t->r, 0.75f);
    EXPECT_FLOAT_EQ(t->g, 0.25f);
    EXPECT_FLOAT_EQ(t->a, 0.25f);
    EXPECT_EQ(t->attachment, nullptr);
    EXPECT_FLOAT_EQ(ik->mix, 0.25f);
    EXPECT_EQ(ik->bendDirection, -1) << "the bend of the previous key";

    // Mixing blends the colour and the IK mix; the bend jumps.
    ik->mix = 1;
    // At time 0 the key's mix is 0, so mixing halfway from the set 1 gives 0.5.
    spAnimation_mix(look, a.skeleton, -1, 0, 0, nullptr, nullptr, 0.5f);
    EXPECT_FLOAT_EQ(ik->mix, 0.5f);
    t->r = 0;
    // t's red at the key at time 0 is 1, so mixing halfway from 0 gives 0.5.
    spAnimation_mix(look, a.skeleton, -1, 0, 0, nullptr, nullptr, 0.5f);
    EXPECT_FLOAT_EQ(t->r, 0.5f);
    // From 0.9 to 5 the last IK key applies, and with no bendPositive given it sets the bend to 1.
    spAnimation_apply(look, a.skeleton, 0.9f, 5, 0, nullptr, nullptr);
    EXPECT_EQ(ik->bendDirection, 1);

    // Attachment keys apply in the update that reaches them.
    spAnimation_apply(look, a.skeleton, 0.25f, 0.75f, 0, nullptr, nullptr);
    ASSERT_NE(t->attachment, nullptr);
    EXPECT_STREQ(t->attachment->name, "n");
    t->attachment = nullptr;
    // Unlike event keys, an attachment key equal to lastTime counts as reached: from 0.6 the key
    // at 0.5 is behind, but a span starting at 0.5 applies it.
    spAnimation_apply(look, a.skeleton, 0.6f, 0.75f, 0, nullptr, nullptr);
    EXPECT_EQ(t->attachment, nullptr) << "already past that key";
    spAnimation_apply(look, a.skeleton, 0.5f, 0.75f, 0, nullptr, nullptr);
    EXPECT_NE(t->attachment, nullptr) << "an update starting on the key applies it again";
    spAnimation_apply(look, a.skeleton, 0.75f, 1.5f, 0, nullptr, nullptr);
    EXPECT_EQ(t->attachment, nullptr) << "a null name clears";

    // Wrapping from 0.75 to 0.25 applies the last key of the pass.
    spSlot* s = a.skeleton->slots[0];
    // The setup pose gives s its mesh m back.
    spSlot_setToSetupPose(s);
    spAttachment* mesh = s->attachment;
    // When lastTime is above time, the keys after lastTime belong to the pass, and s's key at 0.5
    // is not after 0.75.
    spAnimation_apply(look, a.skeleton, 0.75f, 0.25f, 0, nullptr, nullptr);
    EXPECT_EQ(s->attachment, mesh) << "s's only key, at 0.5, was passed before the wrap";
    // From 0.4 down to 0.25, the key at 0.5 does lie after lastTime, so n is set.
    spAnimation_apply(look, a.skeleton, 0.4f, 0.25f, 0, nullptr, nullptr);
    EXPECT_STREQ(s->attachment->name, "n");
}

TEST(AnimationTest, EventsFireOncePerPassInFrameOrder) {
    Animated a(R"("beat":{"events":[{"time":0,"name":"e","int":1},{"time":0.5,"name":"f","int":2},
                                   {"time":0.5,"name":"e","int":3},{"time":1,"name":"f","int":4}]})");
    ASSERT_NE(a.skeleton, nullptr) << a.error;
    // Events fire in the span after lastTime up to and including time. A key at 0 fires from -1
    // but not from 0, and keys at 0.5 fire for a span that ends at 0.5.
    EXPECT_EQ(a.fire("beat", -1, 0), (std::vector<std::string>{"e@1"})) << "a key at 0 fires from -1";
    EXPECT_EQ(a.fire("beat", 0, 0.4f), (std::vector<std::string>{})) << "and not again from 0";
    // Keys that share time 0.5 fire in file order, so f@2 comes before e@3.
    EXPECT_EQ(a.fire("beat", 0.4f, 0.5f), (std::vector<std::string>{"f@2", "e@3"}));
    EXPECT_EQ(a.fire("beat", 0.5f, 1), (std::vector<std::string>{"f@4"}));
    EXPECT_EQ(a.fire("beat", 1, 2), (std::vector<std::string>{})) << "past the last key";
    // Looping from 0.9 to 1.1 wraps: the keys after 0.9, then those up to 0.1.
    EXPECT_EQ(a.fire("beat", 0.9f, 1.1f, 1), (std::vector<std::string>{"f@4", "e@1"}));
    // With a duration of 1, the span from 1.9 to 2.6 wraps once: f@4 fires after 0.9, then e@1,
    // f@2 and e@3 up to 0.6.
    EXPECT_EQ(a.fire("beat", 1.9f, 2.6f, 1), (std::vector<std::string>{"f@4", "e@1", "f@2", "e@3"}));

    int count = 0;
    // With a null event list, apply reports no events and count stays 0.
    spAnimation_apply(a.animation("beat"), a.skeleton, -1, 5, 0, nullptr, &count);
    EXPECT_EQ(count, 0) << "no list, no events";
    // Four, one per event key in beat.
    EXPECT_EQ(spAnimation_maxEvents(a.animation("beat")), 4);
}

TEST(AnimationTest, DrawOrderAndDeformation) {
    Animated a(R"("shuffle":{"drawOrder":[{"time":1,"offsets":[{"slot":"s","offset":1}]},{"time":2}],
                   "ffd":{"default":{"s":{"m":[{"time":0},{"time":1,"vertices":[2,2,2,2,2,2]}]}}}})");
    ASSERT_NE(a.skeleton, nullptr) << a.error;
    const spAnimation* shuffle = a.animation("shuffle");
    spSkeleton* skeleton = a.skeleton;
    spSlot* s = skeleton->slots[0];

    // At 1.5 the draw-order key at 1 moves s one place later, so t draws first. The ffd key at 1
    // is passed, so each coordinate of the mesh's vertices (0,0), (4,0) and (4,4) moves by 2.
    spAnimation_apply(shuffle, skeleton, -1, 1.5f, 0, nullptr, nullptr);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[1]);
    EXPECT_EQ(skeleton->drawOrder[1], s);
    ASSERT_EQ(s->attachmentVerticesCount, 6);
    EXPECT_EQ(std::vector<float>(s->attachmentVertices, s->attachmentVertices + 6),
              (std::vector<float>{2, 2, 6, 2, 6, 6}));

    // Halfway, blended halfway toward the keyed positions.
    spAnimation_apply(shuffle, skeleton, -1, 0.5f, 0, nullptr, nullptr);
    EXPECT_EQ(std::vector<float>(s->attachmentVertices, s->attachmentVertices + 6),
              (std::vector<float>{1, 1, 5, 1, 5, 5}));
    // At time 1 the keyed vertex 0 is 0 + 2 = 2, so mixing halfway from the current 1 gives 1.5.
    spAnimation_mix(shuffle, skeleton, -1, 1, 0, nullptr, nullptr, 0.5f);
    EXPECT_FLOAT_EQ(s->attachmentVertices[0], 1.5f);

    spAnimation_apply(shuffle, skeleton, -1, 2.5f, 0, nullptr, nullptr);
    EXPECT_EQ(skeleton->drawOrder[0], s) << "a frame without an order restores the setup order";

    // A slot showing another attachment is not deformed; before the first key
    // the deformation goes.
    spSlot_setAttachment(s, spSkeleton_getAttachmentForSlotIndex(skeleton, 0, "n"));
    // With n showing, the ffd timeline for m leaves s with no vertices.
    spAnimation_apply(shuffle, skeleton, -1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(s->attachmentVerticesCount, 0);
    spSlot_setAttachment(s, spSkeleton_getAttachmentForSlotIndex(skeleton, 0, "m"));
    spAnimation_apply(shuffle, skeleton, -1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(s->attachmentVerticesCount, 6);
    spAnimation_apply(shuffle, skeleton, -1, -0.5f, 0, nullptr, nullptr);
    EXPECT_EQ(s->attachmentVerticesCount, 0);
}

TEST(AnimationTest, LoopingTakesTimesModuloTheDuration) {
    Animated a(R"("turn":{"bones":{"b":{"rotate":[{"time":0,"angle":0},{"time":2,"angle":40}]}}})");
    ASSERT_NE(a.skeleton, nullptr) << a.error;
    // turn lasts 2 s. When looping, 5 becomes 5 mod 2 = 1, halfway from 0 to 40, so 10 + 20. When
    // not looping, 5 is past the end and the last key holds, so 10 + 40.
    spAnimation_apply(a.animation("turn"), a.skeleton, -1, 5, 1, nullptr, nullptr);
    EXPECT_NEAR(a.bone()->rotation, 10 + 20, 1e-3);
    spAnimation_apply(a.animation("turn"), a.skeleton, -1, 5, 0, nullptr, nullptr);
    EXPECT_NEAR(a.bone()->rotation, 10 + 40, 1e-3);
}

TEST(AnimationTest, TimelinesWithoutFramesDoNothing) {
    Animated a;
    ASSERT_NE(a.skeleton, nullptr) << a.error;
    // One timeline of each kind, all with zero frames, applied from -1 to 1 with an event list and
    // alpha 1. None fires an event or moves the bone from its setup rotation of 10.
    spTimeline* timelines[] = {spRotateTimeline_create(0), spColorTimeline_create(0),
                               spAttachmentTimeline_create(0), spEventTimeline_create(0),
                               spDrawOrderTimeline_create(0, 2), spFFDTimeline_create(0, 0),
                               spIkConstraintTimeline_create(0)};
    spEvent* events[1];
    int count = 0;
    for (spTimeline* timeline : timelines) {
        // Each timeline is disposed right after its apply.
        spTimeline_apply(timeline, a.skeleton, -1, 1, events, &count, 1);
        spTimeline_dispose(timeline);
    }
    EXPECT_EQ(count, 0);
    EXPECT_FLOAT_EQ(a.bone()->rotation, 10);
}

} // namespace
} // namespace spine
