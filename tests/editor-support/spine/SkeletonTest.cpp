/*
 * Tests for the spine runtime's skeleton: building it from JSON, ordering bone updates, composing
 * world transforms, solving IK, switching skins and restoring the setup pose. Each test builds a
 * `Posed` from a JSON string and reads the loaded skeleton through `spSkeleton` and `spBone`
 * fields. World values only exist after `spSkeleton_updateWorldTransform`, so tests call it before
 * reading them. `tip` turns a bone's length and world matrix into the skeleton-space point at its
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "editor-support/spine/Skeleton.h"
#include "editor-support/spine/SkeletonData.h"

namespace spine {
namespace {

// Owns data read from JSON and a skeleton on it.
struct Posed {
    // `data` is initialised with `&error` before `error` is read, which works only because `error`
    // is declared first and so is constructed first. A failed read leaves both `data` and
    // `skeleton` null, and tests check `skeleton` before going on.
    explicit Posed(const std::string& json) : data(test::readSkeleton(json, &error)) {
        skeleton = data ? spSkeleton_create(data) : nullptr;
    }
    // The skeleton is disposed before the data it was created from, so it never outlives the
    // bones, slots and skins it points into.
    ~Posed() {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
    }
    // Copying is deleted because two owners would dispose the same skeleton and data twice.
    Posed(const Posed&) = delete;
    Posed& operator=(const Posed&) = delete;

    // Looks a bone up by name, for example `bone("a")`.
    spBone* bone(const char* name) const { return spSkeleton_findBone(skeleton, name); }
    // Returns the names of the bones in update group `index`, in the order they are stored in
    // `boneCache[index]`. `index` must be below `boneCacheCount`, since the loop reads
    // `boneCacheCounts[index]` without a check.
    std::vector<std::string> group(int index) const {
        std::vector<std::string> names;
        for (int i = 0; i < skeleton->boneCacheCounts[index]; ++i) {
            names.emplace_back(skeleton->boneCache[index][i]->data->name);
        }
        return names;
    }

    // Declared before `data` so that it exists when the constructor passes `&error` to
    // `readSkeleton`.
    std::string error;
    spSkeletonData* data;
    spSkeleton* skeleton = nullptr;
};

// The tip of a bone in skeleton space.
void tip(const spBone* bone, float* x, float* y) {
    *x = bone->data->length * bone->m00 + bone->worldX;
    *y = bone->data->length * bone->m10 + bone->worldY;
}

// Checks how bones are split into update groups, with and without IK constraints.
TEST(SkeletonTest, UpdateGroupsFollowTheIkChains) {
    // Three bones in one chain and no IK give one group, in parent-before-child order, and the
    // first bone becomes the root.
    Posed plain(R"({"bones":[{"name":"a"},{"name":"b","parent":"a"},{"name":"c","parent":"b"}]})");
    ASSERT_NE(plain.skeleton, nullptr) << plain.error;
    ASSERT_EQ(plain.skeleton->boneCacheCount, 1);
    EXPECT_EQ(plain.group(0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(plain.skeleton->root, plain.bone("a"));

    // Two IK constraints share the target `t`: `arm` drives `b1` and `b2`, and `point` drives
    // `other`.
    Posed ik(R"({"bones":[{"name":"root"},{"name":"b1","parent":"root"},{"name":"b2","parent":"b1"},
        {"name":"b3","parent":"b2"},{"name":"other","parent":"root"},{"name":"t"}],
        "ik":[{"name":"arm","bones":["b1","b2"],"target":"t"},{"name":"point","bones":["other"],"target":"t"}]})");
    ASSERT_NE(ik.skeleton, nullptr) << ik.error;
    // This skeleton is expected to give three groups.
    ASSERT_EQ(ik.skeleton->boneCacheCount, 3);
    // Group 0 holds every bone.
    EXPECT_EQ(ik.group(0), (std::vector<std::string>{"root", "b1", "b2", "b3", "t"}));
    // Group 1 holds the bones driven by `arm` with their child `b3`, and also `other`.
    EXPECT_EQ(ik.group(1), (std::vector<std::string>{"b1", "b2", "b3", "other"}));
    // Group 2 holds only `other`, the bone driven by the second constraint.
    EXPECT_EQ(ik.group(2), (std::vector<std::string>{"other"}));
}

// Checks the root matrix, a child that inherits rotation and scale, a child that inherits neither,
// and a mirrored skeleton.
TEST(SkeletonTest, WorldTransformsComposeParentFirst) {
    Posed posed(R"({"bones":[{"name":"root","x":10,"y":20,"rotation":90,"scaleX":2},
        {"name":"child","parent":"root","x":3,"rotation":-90},
        {"name":"free","parent":"root","x":1,"inheritScale":false,"inheritRotation":false}]})");
    ASSERT_NE(posed.skeleton, nullptr) << posed.error;
    spSkeleton_updateWorldTransform(posed.skeleton);
    const spBone* root = posed.bone("root");
    // Rotation 90 and scaleX 2 give m00 = cos 90 · 2 = 0, m01 = -sin 90 · 1 = -1, m10 = sin 90 · 2
    // = 2 and m11 = cos 90 · 1 = 0.
    EXPECT_NEAR(root->m00, 0, 1e-6);
    EXPECT_NEAR(root->m01, -1, 1e-6);
    EXPECT_NEAR(root->m10, 2, 1e-6);
    EXPECT_NEAR(root->m11, 0, 1e-6);

    const spBone* child = posed.bone("child");
    // The child's local (3, 0) maps to worldX = 3 · m00 + 10 = 10 and worldY = 3 · m10 + 20 = 26.
    EXPECT_NEAR(child->worldX, 10, 1e-5);
    EXPECT_NEAR(child->worldY, 26, 1e-5);
    // The parent's 90 and the child's -90 add up to 0. The inherited scale of 2 then puts m00 at
    // cos 0 · 2 = 2.
    EXPECT_NEAR(child->worldRotation, 0, 1e-5);
    EXPECT_FLOAT_EQ(child->worldScaleX, 2);
    EXPECT_NEAR(child->m00, 2, 1e-5);

    const spBone* free = posed.bone("free");
    // With both inherit flags off, the bone keeps scale 1 and rotation 0. Its position still goes
    // through the parent's matrix: worldY = 1 · 2 + 20 = 22.
    EXPECT_FLOAT_EQ(free->worldScaleX, 1);
    EXPECT_FLOAT_EQ(free->worldRotation, 0);
    EXPECT_NEAR(free->worldY, 22, 1e-5);

    // A mirrored skeleton mirrors the root's position and matrix.
    posed.skeleton->flipX = 1;
    // Flipping X negates the root's worldX and its m01 term. The child lands at -10 because m00 is
    // 0, so its local x adds nothing.
    spSkeleton_updateWorldTransform(posed.skeleton);
    EXPECT_FLOAT_EQ(root->worldX, -10);
    EXPECT_NEAR(root->m01, 1, 1e-6);
    EXPECT_NEAR(child->worldX, -10, 1e-5);
}

// Round-trips the point (5, -2) through `spBone_localToWorld` and `spBone_worldToLocal` under each
// case's rotation, scales and flips.
TEST(SkeletonTest, WorldToLocalUndoesLocalToWorld) {
    struct Case {
        float rotation, scaleX, scaleY;
        int flipX, flipY;
    };
    // Unequal scales are where swapped matrix terms show.
    const Case cases[] = {{0, 1, 1, 0, 0},   {30, 2, 0.5f, 0, 0}, {-75, 3, 1, 0, 0}, {45, 1.5f, 4, 1, 0},
                          {120, 2, 1, 0, 1}, {200, 0.5f, 3, 1, 1}};
    // Each case builds a new skeleton, so no pose or flip is carried over from the previous case.
    for (const Case& c : cases) {
        Posed posed(R"({"bones":[{"name":"root","x":7,"y":-3},{"name":"b","parent":"root","x":4,"y":2}]})");
        ASSERT_NE(posed.skeleton, nullptr);
        spBone* bone = posed.bone("b");
        // The local pose is written directly and only reaches the world matrix through the update
        // below.
        bone->rotation = c.rotation;
        bone->scaleX = c.scaleX;
        bone->scaleY = c.scaleY;
        posed.skeleton->flipX = c.flipX;
        posed.skeleton->flipY = c.flipY;
        spSkeleton_updateWorldTransform(posed.skeleton);

        float wx;
        float wy;
        // Both conversions use the world matrix set by `spSkeleton_updateWorldTransform`, so that
        // call must come first.
        spBone_localToWorld(bone, 5, -2, &wx, &wy);
        float lx;
        float ly;
        spBone_worldToLocal(bone, wx, wy, &lx, &ly);
        EXPECT_NEAR(lx, 5, 1e-4) << c.rotation << " " << c.scaleX << " " << c.scaleY;
        EXPECT_NEAR(ly, -2, 1e-4) << c.rotation << " " << c.scaleX << " " << c.scaleY;
        // The bone's own origin is local (0, 0).
        spBone_worldToLocal(bone, bone->worldX, bone->worldY, &lx, &ly);
        EXPECT_NEAR(lx, 0, 1e-5);
        EXPECT_NEAR(ly, 0, 1e-5);
    }
}

// One-bone IK must aim the bone at its target. The result goes into `rotationIK`, and the animated
// `rotation` is left alone.
TEST(SkeletonTest, OneBoneIkPointsAtTheTarget) {
    Posed posed(R"({"bones":[{"name":"root"},{"name":"arm","parent":"root","length":5,"rotation":0},
        {"name":"target","x":0,"y":10}],"ik":[{"name":"k","bones":["arm"],"target":"target"}]})");
    ASSERT_NE(posed.skeleton, nullptr) << posed.error;
    spSkeleton_updateWorldTransform(posed.skeleton);
    const spBone* arm = posed.bone("arm");
    // The arm starts at the origin and the target is at (0, 10), so atan2(10, 0) gives 90 degrees.
    EXPECT_NEAR(arm->rotationIK, 90, 1e-4);
    EXPECT_NEAR(arm->worldRotation, 90, 1e-4);
    EXPECT_FLOAT_EQ(arm->rotation, 0) << "the animated rotation is kept";

    // At mix 0.5 the result lies halfway between the animated rotation and the solved one: 0 + (90
    // - 0) · 0.5 = 45.
    posed.skeleton->ikConstraints[0]->mix = 0.5f;
    spSkeleton_updateWorldTransform(posed.skeleton);
    EXPECT_NEAR(arm->rotationIK, 45, 1e-4);
}

// Two-bone IK must put the lower bone's tip on the target for both bend directions. It also checks
// a mix of 0 and a child bone of zero length.
TEST(SkeletonTest, TwoBoneIkReachesTheTargetWithEitherBend) {
    // `%s` is filled with the value of `bendPositive`. The chain starts at (2, 1) and the target
    // is at (14, 9), about 14.4 away, which is within the 10 + 10 reach.
    const char* json = R"({"bones":[{"name":"root","x":2,"y":1},{"name":"upper","parent":"root","length":10},
        {"name":"lower","parent":"upper","x":10,"length":10},{"name":"target","x":14,"y":9}],
        "ik":[{"name":"k","bones":["upper","lower"],"target":"target","bendPositive":%s}]})";
    float elbowY[2];
    for (int bend = 0; bend < 2; ++bend) {
        char text[512];
        // `text` holds 512 bytes, which is enough for the template with either word put in.
        std::snprintf(text, sizeof(text), json, bend ? "true" : "false");
        Posed posed(text);
        ASSERT_NE(posed.skeleton, nullptr) << posed.error;
        spSkeleton_updateWorldTransform(posed.skeleton);
        float x;
        float y;
        // `tip` gives the lower bone's end point, which should sit on the target.
        tip(posed.bone("lower"), &x, &y);
        EXPECT_NEAR(x, 14, 1e-3) << "bend " << bend;
        EXPECT_NEAR(y, 9, 1e-3) << "bend " << bend;
        elbowY[bend] = posed.bone("lower")->worldY;
        // `bendPositive` true is stored as 1 and false as -1.
        EXPECT_EQ(posed.skeleton->ikConstraints[0]->bendDirection, bend ? 1 : -1);
    }
    // The two bends are mirror solutions on either side of the line to the target.
    EXPECT_GT(std::fabs(elbowY[0] - elbowY[1]), 1);

    // With alpha 0 both bones keep their rotation.
    Posed still(R"({"bones":[{"name":"a","rotation":10,"length":4},{"name":"b","parent":"a","x":4,"rotation":20,"length":4},
        {"name":"t","x":-5,"y":-5}],"ik":[{"name":"k","bones":["a","b"],"target":"t","mix":0}]})");
    // Mix 0 is the alpha meant by the comment above: `rotationIK` equals each bone's setup
    // rotation.
    ASSERT_NE(still.skeleton, nullptr) << still.error;
    spSkeleton_updateWorldTransform(still.skeleton);
    // Both bones keep their own rotations, 10 and 20.
    EXPECT_FLOAT_EQ(still.bone("a")->rotationIK, 10);
    EXPECT_FLOAT_EQ(still.bone("b")->rotationIK, 20);

    // A child without length only turns the child.
    Posed stub(R"({"bones":[{"name":"a","length":4},{"name":"b","parent":"a","x":0,"length":0},
        {"name":"t","x":0,"y":5}],"ik":[{"name":"k","bones":["a","b"],"target":"t"}]})");
    // A parent of length 4 and a child at x 0 with length 0, aiming at (0, 5).
    ASSERT_NE(stub.skeleton, nullptr) << stub.error;
    spSkeleton_updateWorldTransform(stub.skeleton);
    // The parent keeps 0, and the child at the origin aims at (0, 5), which is 90 degrees.
    EXPECT_FLOAT_EQ(stub.bone("a")->rotationIK, 0);
    EXPECT_NEAR(stub.bone("b")->rotationIK, 90, 1e-4);
}

// Three slots on one bone. `head` shows `face` and `hand` shows `item` in the setup pose, and
// `hat` shows nothing. The default skin supplies `face` and `cap` but no `item`. `goblin` adds
// `spear`, and `elf` has `cap` but no `spear`.
const char* const kSkinned = R"({"bones":[{"name":"root"}],
  "slots":[{"name":"head","bone":"root","attachment":"face"},{"name":"hand","bone":"root","attachment":"item"},
           {"name":"hat","bone":"root"}],
  "skins":{"default":{"head":{"face":{}},"hat":{"cap":{}}},
           "goblin":{"head":{"face":{}},"hand":{"item":{},"spear":{}}},
           "elf":{"head":{"face":{}},"hand":{"item":{}},"hat":{"cap":{}}}}})";

// Walks one skeleton through the skins in `kSkinned` and checks which skin each slot's attachment
// comes from after each switch.
TEST(SkeletonTest, SkinsAttachWhatTheySupply) {
    Posed posed(kSkinned);
    ASSERT_NE(posed.skeleton, nullptr) << posed.error;
    spSkeleton* skeleton = posed.skeleton;
    // Attachments are compared by pointer, so each expected value is looked up in the skin it
    // should come from.
    spSkin* fallback = posed.data->defaultSkin;
    spSkin* goblin = spSkeletonData_findSkin(posed.data, "goblin");
    spSkin* elf = spSkeletonData_findSkin(posed.data, "elf");
    // Slot indexes follow the order of `slots` in `kSkinned`: head 0, hand 1, hat 2.
    spSlot* head = skeleton->slots[0];
    spSlot* hand = skeleton->slots[1];
    spSlot* hat = skeleton->slots[2];
    EXPECT_EQ(head->attachment, spSkin_getAttachment(fallback, 0, "face")) << "setup attachments from the default skin";
    // `item` is only in named skins, so without one the hand slot stays empty.
    EXPECT_EQ(hand->attachment, nullptr);

    // The first skin attaches the slots' setup attachments it holds.
    ASSERT_EQ(spSkeleton_setSkinByName(skeleton, "goblin"), 1);
    // Goblin supplies `face` and `item`, the setup names of head and hand.
    EXPECT_EQ(head->attachment, spSkin_getAttachment(goblin, 0, "face"));
    EXPECT_EQ(hand->attachment, spSkin_getAttachment(goblin, 1, "item"));
    // Hat has no setup attachment, so setting a skin leaves it empty.
    EXPECT_EQ(hat->attachment, nullptr);

    // A later skin swaps only what the old skin supplied and is still shown.
    spSlot_setAttachment(hand, spSkeleton_getAttachmentForSlotIndex(skeleton, 1, "spear"));
    // Hat's `cap` is not in goblin, so the lookup for the current skin falls back to the default
    // skin.
    spSlot_setAttachment(hat, spSkeleton_getAttachmentForSlotIndex(skeleton, 2, "cap"));
    EXPECT_EQ(hat->attachment, spSkin_getAttachment(fallback, 2, "cap")) << "the default skin fills in";
    // Elf takes over head's `face` because goblin supplied it and elf has one too.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "elf"), 1);
    EXPECT_EQ(head->attachment, spSkin_getAttachment(elf, 0, "face"));
    // Hand keeps goblin's spear because elf has no attachment of that name.
    EXPECT_EQ(hand->attachment, spSkin_getAttachment(goblin, 1, "spear")) << "elf has no spear";
    // Hat keeps the default skin's cap because goblin did not supply it.
    EXPECT_EQ(hat->attachment, spSkin_getAttachment(fallback, 2, "cap")) << "goblin did not supply the cap";

    // An unknown name or an empty name returns 0 and keeps the current skin.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "troll"), 0);
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, ""), 0);
    EXPECT_EQ(skeleton->skin, elf);
    // Passing null clears the skin and returns 1.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, nullptr), 1);
    EXPECT_EQ(skeleton->skin, nullptr);
    // A negative slot index gives null.
    EXPECT_EQ(spSkeleton_getAttachmentForSlotIndex(skeleton, -1, "face"), nullptr);
    // With no skin set, `item`, which only named skins hold, is not found.
    EXPECT_EQ(spSkeleton_getAttachmentForSlotIndex(skeleton, 1, "item"), nullptr);
}

// Changes bones, the IK constraint, a slot and the draw order, then checks that
// `spSkeleton_setToSetupPose` puts each back to its JSON value.
TEST(SkeletonTest, SetupPoseRestoresBonesSlotsAndOrder) {
    Posed posed(R"({"bones":[{"name":"root","x":1,"scaleY":2},{"name":"t"}],
        "ik":[{"name":"k","bones":["root"],"target":"t","bendPositive":false,"mix":0.5}],
        "slots":[{"name":"a","bone":"root","color":"ff000080","attachment":"x"},{"name":"b","bone":"root"}],
        "skins":{"default":{"a":{"x":{}}}}})");
    ASSERT_NE(posed.skeleton, nullptr) << posed.error;
    spSkeleton* skeleton = posed.skeleton;
    spBone* root = skeleton->bones[0];
    // Each changed value below differs from its setup value, so each check after the reset can
    // fail.
    root->x = 9;
    root->scaleY = 0;
    root->rotationIK = 33;
    skeleton->ikConstraints[0]->mix = 1;
    skeleton->ikConstraints[0]->bendDirection = 1;
    spSlot* a = skeleton->slots[0];
    spAttachment* x = a->attachment;
    ASSERT_NE(x, nullptr);
    // Clearing the slot shows that the reset has to bring `x` back.
    spSlot_setAttachment(a, nullptr);
    a->r = 0;
    // Reverses the draw order of the two slots.
    std::swap(skeleton->drawOrder[0], skeleton->drawOrder[1]);

    // Setting the shown attachment again still drops the deformation.
    spSlot_setAttachment(a, x);
    // A deform count set by hand, to see whether attaching the same attachment again clears it.
    a->attachmentVerticesCount = 4;
    // The same attachment is set again. The check below expects the count to go back to 0 anyway.
    spSlot_setAttachment(a, x);
    EXPECT_EQ(a->attachmentVerticesCount, 0);
    spSlot_setAttachment(a, nullptr);

    // Restores the setup pose of bones, constraints, slots and draw order.
    spSkeleton_setToSetupPose(skeleton);
    EXPECT_FLOAT_EQ(root->x, 1);
    EXPECT_FLOAT_EQ(root->scaleY, 2);
    EXPECT_FLOAT_EQ(root->rotationIK, 0);
    EXPECT_FLOAT_EQ(skeleton->ikConstraints[0]->mix, 0.5f);
    EXPECT_EQ(skeleton->ikConstraints[0]->bendDirection, -1);
    EXPECT_EQ(a->attachment, x);
    EXPECT_FLOAT_EQ(a->r, 1);
    // The colour "ff000080" has alpha 0x80, so `a` becomes 128 / 255, about 0.502. Red is 0xff, so
    // `r` is 1.
    EXPECT_NEAR(a->a, 128.0f / 255, 1e-6);
    // Slot `a` is first in setup order again after the swap.
    EXPECT_EQ(skeleton->drawOrder[0], a);

    // `spSkeleton_update` adds the step to the skeleton's clock, which starts at 0 here.
    spSkeleton_update(skeleton, 0.25f);
    EXPECT_FLOAT_EQ(skeleton->time, 0.25f);
}

} // namespace
} // namespace spine
