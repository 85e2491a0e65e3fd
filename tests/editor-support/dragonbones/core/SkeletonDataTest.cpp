/*
 * Tests the geometry helpers: turning a transform into a matrix, making a transform relative to a
 * parent, bringing angles into range and truncating floats to ints with limits. It also tests
 * blend mode names, name lookups in skeleton, skin and atlas data, bone sorting, and when
 * DragonBonesData is deleted. Data objects are built by hand, without parsing. CountedData raises
 * s_deleted in its destructor, so the lifetime tests can see which step of owner release or user
 * removal frees the data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editor-support/dragonbones/core/DataTypes.h"
#include "editor-support/dragonbones/core/GeometryTypes.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"

namespace dragonBones {
namespace {

// Tolerance for float results that come from trigonometry.
constexpr float kNear = 1e-5f;

TEST(GeometryTypesTest, MatricesAndRelativeTransforms) {
    Transform t;
    t.x = 10;
    t.y = 5;
    t.skewY = kPi / 2;
    t.scaleX = 2;
    t.scaleY = 3;
    Matrix m;
    // skewY is a quarter turn, so the x axis turns onto y. scaleX 2 lands in b, scaleY 3 lands in
    // d, and a and c are about 0.
    t.toMatrix(m, true);
    EXPECT_NEAR(m.a, 0, kNear);
    EXPECT_NEAR(m.b, 2, kNear);
    EXPECT_NEAR(m.c, 0, kNear);
    EXPECT_NEAR(m.d, 3, kNear);
    EXPECT_EQ(m.tx, 10);
    EXPECT_EQ(m.ty, 5);
    // With false the scales are left out, so the same turn gives unit values in b and d.
    t.toMatrix(m, false);
    EXPECT_NEAR(m.b, 1, kNear);
    EXPECT_NEAR(m.d, 1, kNear);

    Transform parent;
    parent.x = 10;
    parent.scaleX = parent.scaleY = 2;
    parent.skewX = parent.skewY = 0.5f;
    Transform child;
    child.x = 30;
    child.skewX = child.skewY = 0.25f;
    child.scaleX = 4;
    Transform flat = parent;
    flat.skewX = flat.skewY = 0;
    Transform straight = child;
    // The parent is unskewed and at x 10 with scale 2, so the child's x becomes (30 − 10) / 2 =
    // 10.
    straight.transformWith(flat);
    EXPECT_NEAR(straight.x, 10, kNear);
    EXPECT_NEAR(straight.y, 0, kNear);
    EXPECT_EQ(straight.scaleX, 4);  // scales are kept
    // With a rotated parent the skews become differences, and mapping the
    // result back through the parent gives the original point.
    child.transformWith(parent);
    // The skews become differences: 0.25 − 0.5 = −0.25.
    EXPECT_NEAR(child.skewX, -0.25f, kNear);
    Matrix pm;
    parent.toMatrix(pm, true);
    // Running the relative child back through the parent's matrix gives the child's original point
    // (30, 0).
    EXPECT_NEAR(pm.a * child.x + pm.c * child.y + pm.tx, 30, 1e-4);
    EXPECT_NEAR(pm.b * child.x + pm.d * child.y + pm.ty, 0, 1e-4);
}

TEST(GeometryTypesTest, AnglesAreBroughtIntoHalfTurns) {
    struct Case {
        float in;
        float out;
    } cases[] = {{3 * kPi / 2, -kPi / 2}, {-3 * kPi / 2, kPi / 2}, {0.5f, 0.5f},
                 {4.5f * kPi, kPi / 2},  {kTwoPi, 0},             {-kPi / 4, -kPi / 4}};
    // Each angle is brought within a half turn either side of zero: 3π/2 gives −π/2, 4.5π gives
    // π/2 and 2π gives 0.
    for (const Case& c : cases) {
        EXPECT_NEAR(formatRadian(c.in), c.out, 1e-5) << c.in;
    }
    // NaN gives 0 and out-of-range values stop at the int32 limits. Other values are truncated
    // toward zero, so −2.9 gives −2.
    EXPECT_EQ(truncToInt(std::nanf("")), 0);
    EXPECT_EQ(truncToInt(1e20f), INT32_MAX);
    EXPECT_EQ(truncToInt(-1e20f), INT32_MIN);
    EXPECT_EQ(truncToInt(-2.9f), -2);
}

TEST(SkeletonDataTest, BlendModesAreNamedAsInFiles) {
    struct Case {
        const char* name;
        BlendMode mode;
    } cases[] = {{"add", BlendMode::ADD},          {"hardLight", BlendMode::HARD_LIGHT},
                 {"normal", BlendMode::NORMAL},     {"subtract", BlendMode::SUBTRACT},
                 {"multiply", BlendMode::MULTIPLY}, {"Add", BlendMode::NORMAL},
                 {"", BlendMode::NORMAL},           {"nonsense", BlendMode::NORMAL}};
    for (const Case& c : cases) {
        // Only the exact lowercase names match; "Add", the empty string and unknown names all give
        // NORMAL.
        EXPECT_EQ(getBlendModeByString(c.name), c.mode) << c.name;
    }
}

SkinData* addSkin(ArmatureData& armature, const std::string& name) {
    auto* skin = new SkinData();
    skin->name = name;
    armature.skinDataList.push_back(skin);
    return skin;
}

TEST(SkeletonDataTest, SkinLookupsFindTheDefaultSkin) {
    ArmatureData none;
    // With no skins, both lookups give nullptr.
    EXPECT_EQ(none.getSkinData(""), nullptr);
    EXPECT_EQ(none.getDefaultSkinData(), nullptr);

    ArmatureData named;
    addSkin(named, "a");
    SkinData* fallback = addSkin(named, "default");
    // An empty name finds the skin called "default" even when it is not first.
    EXPECT_EQ(named.getSkinData(""), fallback);
    EXPECT_EQ(named.getSkinData("a")->name, "a");
    EXPECT_EQ(named.getSkinData("b"), nullptr);

    ArmatureData plain;
    SkinData* first = addSkin(plain, "a");
    addSkin(plain, "b");
    // With no "default" skin, an empty name gives the first skin.
    EXPECT_EQ(plain.getSkinData(""), first);

    ArmatureData unnamed;
    addSkin(unnamed, "x");
    SkinData* empty = addSkin(unnamed, "");
    // A skin with an empty name counts as the default even though "x" comes before it.
    EXPECT_EQ(unnamed.getDefaultSkinData(), empty);
}

TEST(SkeletonDataTest, LookupsReturnTheFirstExactMatch) {
    DragonBonesData data;
    for (const char* name : {"hero", "Hero", "hero"}) {
        auto* armature = new ArmatureData();
        armature->name = name;
        data.armatureDataList.push_back(armature);
    }
    // Lookups match case exactly and return the first of any duplicates, here index 0.
    EXPECT_EQ(data.getArmatureData("hero"), data.armatureDataList[0]);
    EXPECT_EQ(data.getArmatureData("Hero"), data.armatureDataList[1]);
    EXPECT_EQ(data.getArmatureData("HERO"), nullptr);

    TextureAtlasData atlas;
    auto* texture = new TextureData();
    texture->name = "t";
    texture->frame = new Rectangle(1, 2, 3, 4);
    atlas.textureDataList.push_back(texture);
    EXPECT_EQ(atlas.getTextureData("t"), texture);
    EXPECT_EQ(atlas.getTextureData("u"), nullptr);
    // Disposing the atlas empties its texture list.
    atlas.dispose();
    EXPECT_TRUE(atlas.textureDataList.empty());
}

TEST(SkeletonDataTest, BonesSortRootsFirstAndParentCyclesEnd) {
    ArmatureData armature;
    auto add = [&](const char* name, const char* parent) {
        auto* bone = new BoneData();
        bone->name = name;
        bone->parent = parent;
        armature.boneDataList.push_back(bone);
    };
    add("child", "parent");
    add("parent", "grand");
    add("grand", "");
    add("loopA", "loopB");
    add("loopB", "loopA");
    // grand has no parent, so it comes first, followed by parent and then child. The loopA/loopB
    // cycle still ends the sort, and all five bones are kept.
    armature.sortBoneDataList();
    std::vector<std::string> names;
    for (BoneData* bone : armature.boneDataList) {
        names.push_back(bone->name);
    }
    EXPECT_EQ(names[0], "grand");
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("grand"), at("parent"));
    EXPECT_LT(at("parent"), at("child"));
    EXPECT_EQ(names.size(), 5u);
}

// Counts its deletions through the data's destructor.
int s_deleted = 0;
class CountedData : public DragonBonesData {
public:
    ~CountedData() override { ++s_deleted; }
};

TEST(SkeletonDataTest, DataInUseOutlivesItsOwnersRelease) {
    s_deleted = 0;
    auto* data = new CountedData();
    data->addUser();
    data->addUser();
    // Two users still hold the data, so the owner's release does not delete it; only the second
    // removeUser does.
    DragonBonesData::release(data);
    EXPECT_EQ(s_deleted, 0);
    data->removeUser();
    EXPECT_EQ(s_deleted, 0);
    data->removeUser();
    EXPECT_EQ(s_deleted, 1);

    // Unused data goes at once; users alone never delete it.
    auto* unused = new CountedData();
    unused->addUser();
    unused->removeUser();
    EXPECT_EQ(s_deleted, 1);
    // Release deletes at once here because no user remains.
    DragonBonesData::release(unused);
    EXPECT_EQ(s_deleted, 2);
}

// Owners (names in factories) and users (armatures) in turn: the data goes
// when the last of either lets go, never while one holds it.
TEST(SkeletonDataTest, OwnersAndUsersHoldTheDataInAnyOrder) {
    enum Step { Own, Release, Use, Unuse };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // deletedAfter counts steps from 1. For example, {Own, Use, Release, Unuse} gives 4
        // because the last Unuse frees the data. A case whose data survives every step expects 0.
        size_t deletedAfter;  // steps taken when the data went; 0: kept
    } cases[] = {
        {"owner alone", {Own, Release}, 2},
        {"user outlives owner", {Own, Use, Release, Unuse}, 4},
        {"owner taken again while used", {Own, Use, Release, Own, Unuse}, 0},
        {"taken again, then released", {Own, Use, Release, Own, Unuse, Release}, 6},
        {"two owners", {Own, Own, Release}, 0},
        {"two owners and a user", {Own, Own, Use, Release, Release, Unuse}, 6},
        {"a second release gives nothing", {Use, Release, Release}, 0},
        {"never handed over", {Use, Unuse}, 0},
    };
    for (const Case& c : cases) {
        s_deleted = 0;
        auto* data = new CountedData();
        size_t deletedAfter = 0;
        // The loop stops right after the deleting step, so no later step touches freed memory.
        for (size_t i = 0; i < c.steps.size() && deletedAfter == 0; ++i) {
            switch (c.steps[i]) {
            case Own: data->addOwner(); break;
            case Release: DragonBonesData::release(data); break;
            case Use: data->addUser(); break;
            case Unuse: data->removeUser(); break;
            }
            if (s_deleted > 0) {
                deletedAfter = i + 1;
            }
        }
        EXPECT_EQ(deletedAfter, c.deletedAfter) << c.name;
        // No case may run the destructor more than once.
        EXPECT_LE(s_deleted, 1) << c.name;
        if (deletedAfter == 0) {
            // Data that survived every step is freed here so the next case starts from a count of
            // 0.
            delete data;
        }
    }
}

} // namespace
} // namespace dragonBones
