/*
 * Exercises the armature data records directly, with no scene except in the last test. It checks
 * how `subtract` builds a change record from two transform records, what `FrameData::copy` takes
 * and keeps, the round trip between a transform record and a matrix, re-expressing a node under a
 * parent, how display names become texture names, name-keyed containers, and sprite hit testing.
 * Each test builds plain records, calls one operation, and compares fields within float
 * tolerances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/SpriteFixtures.h"
#include "core/AffineTransform.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "scene/Sprite.h"

namespace kiln {
namespace {

using namespace kilnstudio;

// Single-precision pi, so expected angles are computed at the same precision as the records' float
// fields.
constexpr float kPi = 3.14159265358979f;

// The x fields (1 to 4) must always give a change of 3, whatever the skew, colour or turn settings
// of the case.
TEST(DatasTest, SubtractGivesTheChangeWithColourLimitsAndTurns) {
    struct Case {
        const char* name;
        float fromSkew, toSkew;
        bool limit;
        float toTurns;
        bool fromColour, toColour;
        float expectedSkewX;
        int expectedAlpha;
        bool expectedHasColour;
    };
    // With limit on, a skew change larger than pi is taken the short way: from -3 to 3 the change
    // is 6, above pi, so it becomes 6 - 2pi, about -0.283. One extra turn then adds 2pi to x,
    // giving 6 again.
    const Case cases[] = {
        {"plain", 0.5f, 1.5f, true, 0, false, false, 1.0f, 0, false},
        {"colour on one side", 0, 0, true, 0, true, false, 0, 0, true},
        {"limited to the short way", -3.0f, 3.0f, true, 0, false, false, 6.0f - 2 * kPi, 0, false},
        {"not limited", -3.0f, 3.0f, false, 0, false, false, 6.0f, 0, false},
        {"one extra turn after limiting", -3.0f, 3.0f, true, 1, false, false, 6.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseData from, to, change;
        from.x = 1;
        to.x = 4;
        from.skewX = c.fromSkew;
        to.skewX = c.toSkew;
        from.skewY = c.fromSkew;
        to.skewY = c.toSkew;
        to.extraTurns = c.toTurns;
        from.hasColor = c.fromColour;
        to.hasColor = c.toColour;
        // With colour on either side the expected alpha change is -255, which depends on `from`
        // keeping a default alpha of 255 while `to` has 0.
        to.a = 0;
        // Set before `subtract` to show that the call leaves zOrder alone.
        change.zOrder = 9;
        change.subtract(&from, &to, c.limit);
        EXPECT_FLOAT_EQ(change.x, 3);
        EXPECT_NEAR(change.skewX, c.expectedSkewX, 1e-5);
        // The y skew turns the other way.
        const float expectedSkewY = c.expectedSkewX - 2 * 2 * kPi * c.toTurns;
        // For one turn the y skew is 6 - 4pi, so the error from the 4pi term needs a looser
        // tolerance than x.
        EXPECT_NEAR(change.skewY, expectedSkewY, 1e-4);
        EXPECT_EQ(change.hasColor, c.expectedHasColour);
        EXPECT_EQ(change.a, c.expectedHasColour ? -255 : 0);
        EXPECT_EQ(change.r, 0);
        EXPECT_EQ(change.zOrder, 9);
    }
}

TEST(DatasTest, FrameCopyDuplicatesEasingParametersAndKeepsIndexAndTexts) {
    FrameData source;
    source.duration = 4;
    source.displayIndex = 2;
    source.easing = -1;
    source.easingParamCount = 3;
    source.easingParams = new float[3]{0.1f, 0.2f, 0.3f};
    source.blendFunc = BlendFunc::ADDITIVE;
    source.tweenEnabled = false;
    source.frameIndex = 40;
    source.eventName = "from";
    source.x = 7;

    FrameData target;
    target.frameIndex = 3;
    target.eventName = "kept";
    // The copy takes the timing, display, blend and transform fields but keeps the target's own
    // frame index and event name.
    target.copy(&source);
    EXPECT_EQ(target.duration, 4);
    EXPECT_EQ(target.displayIndex, 2);
    EXPECT_EQ(target.blendFunc, BlendFunc::ADDITIVE);
    EXPECT_FALSE(target.tweenEnabled);
    EXPECT_FLOAT_EQ(target.x, 7);
    EXPECT_EQ(target.frameIndex, 3);
    EXPECT_EQ(target.eventName, "kept");
    ASSERT_EQ(target.easingParamCount, 3);
    // The copy owns a separate parameter array, so writing to the source afterwards must not show
    // in the target.
    ASSERT_NE(target.easingParams, source.easingParams);
    source.easingParams[1] = 9;
    EXPECT_FLOAT_EQ(target.easingParams[1], 0.2f);

    FrameData none;
    // Copying from a frame with no easing parameters leaves a count of 0 and a null array rather
    // than keeping the old ones.
    target.copy(&none);
    EXPECT_EQ(target.easingParamCount, 0);
    EXPECT_EQ(target.easingParams, nullptr);

    // From a plain transform record only the transform is taken.
    BaseData plain;
    plain.x = 11;
    target.copy(&plain);
    EXPECT_FLOAT_EQ(target.x, 11);
    // The duration of 1 comes from the earlier copy of the default frame; copying the plain record
    // left it unchanged.
    EXPECT_EQ(target.duration, 1);
}

TEST(DatasTest, MatrixRoundTripAndParentSpace) {
    struct Case {
        float x, y, skewX, skewY, scaleX, scaleY;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1, 1},
        {10, -5, 0.5f, -0.5f, 2, 3},      // a rotation
        {3, 4, 0.3f, 0.1f, 1.5f, 0.5f},   // a skew
        {-7, 2, 3.0f, -3.0f, 1, 1},
    };
    for (const Case& c : cases) {
        BaseData in;
        in.x = c.x;
        in.y = c.y;
        in.skewX = c.skewX;
        in.skewY = c.skewY;
        in.scaleX = c.scaleX;
        in.scaleY = c.scaleY;
        Mat4 m;
        TransformHelp::nodeToMatrix(in, m);
        // m[0] and m[4] carry the scaled cosine of the y skew and the scaled sine of the x skew,
        // which fixes how the skews map into the matrix.
        EXPECT_NEAR(m.m[0], c.scaleX * std::cos(c.skewY), 1e-5);
        EXPECT_NEAR(m.m[4], c.scaleY * std::sin(c.skewX), 1e-5);
        BaseData out;
        TransformHelp::matrixToNode(m, out);
        EXPECT_NEAR(out.x, c.x, 1e-5);
        EXPECT_NEAR(out.y, c.y, 1e-5);
        EXPECT_NEAR(out.scaleX, c.scaleX, 1e-5);
        EXPECT_NEAR(out.scaleY, c.scaleY, 1e-5);
        // Skews read back from the matrix may land on another turn, as in the 3.0 / -3.0 case, so
        // they are compared modulo 2pi.
        EXPECT_NEAR(std::remainder(out.skewX - c.skewX, 2 * kPi), 0, 1e-5);
        EXPECT_NEAR(std::remainder(out.skewY - c.skewY, 2 * kPi), 0, 1e-5);

        AffineTransform a;
        TransformHelp::nodeToMatrix(in, a);
        // The affine overload must agree with the matrix one, with the y translation in ty.
        EXPECT_NEAR(a.c, m.m[4], 1e-6);
        EXPECT_NEAR(a.ty, c.y, 1e-6);
    }

    // A world-space point re-expressed under a parent turned a quarter.
    BaseData parent;
    parent.x = 10;
    parent.skewX = -kPi / 2;
    parent.skewY = kPi / 2;
    BaseData node;
    node.x = 10;
    node.y = 5;
    // The parent sits at x 10, turned by -pi/2. The node's offset (0, 5) turned back by a quarter
    // gives (5, 0), and its y skew loses the parent's pi/2.
    TransformHelp::transformFromParent(node, parent);
    EXPECT_NEAR(node.x, 5, 1e-5);
    EXPECT_NEAR(node.y, 0, 1e-5);
    EXPECT_NEAR(node.skewY, -kPi / 2, 1e-5);
}

// Everything from the last dot on is dropped, so "a.b.png" keeps "a.b", "dir/x." becomes "dir/x",
// ".png" becomes empty, and a name without a dot is unchanged.
TEST(DatasTest, DisplayNamesToTextureNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"hand.png", "hand"}, {"hand", "hand"}, {"a.b.png", "a.b"}, {".png", ""}, {"dir/x.", "dir/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayData::changeDisplayToTexture(c.first), c.second) << c.first;
    }
}

TEST(DatasTest, ContainersKeyByNameAndKeepOrder) {
    AnimationData animation;
    for (int i = 0; i < 2; ++i) {
        MovementData* movement = MovementData::create();
        movement->name = "walk";
        movement->duration = i;
        animation.addMovement(movement);
    }
    // Two movements share the name "walk": the lookup holds one, the later with duration 1, while
    // the order list still records both additions.
    EXPECT_EQ(animation.getMovementCount(), 1);
    EXPECT_EQ(animation.movementOrder.size(), 2u);
    EXPECT_EQ(animation.getMovement("walk")->duration, 1);
    EXPECT_EQ(animation.getMovement("run"), nullptr);

    BoneData* bone = BoneData::create();
    bone->name = "arm";
    bone->addDisplayData(SpriteDisplayData::create());
    EXPECT_EQ(bone->getDisplayData(0)->displayType, CS_DISPLAY_SPRITE);
    // Display lookups outside the list, above or below, give null rather than failing.
    EXPECT_EQ(bone->getDisplayData(1), nullptr);
    EXPECT_EQ(bone->getDisplayData(-1), nullptr);
    ArmatureData armature;
    armature.addBoneData(bone);
    EXPECT_EQ(armature.getBoneData("arm"), bone);
    EXPECT_EQ(armature.getBoneData("leg"), nullptr);
    EXPECT_FLOAT_EQ(armature.dataVersion, 0.1f);

    BaseData colour;
    colour.setColor(Color4B(1, 2, 3, 4));
    EXPECT_EQ(colour.a, 4);
    EXPECT_EQ(colour.getColor(), Color4B(1, 2, 3, 4));
}

// The sprite is 10 by 20, anchored at its lower left and placed at (100, 50). World (105, 70) maps
// to (5, 20) on its top edge and counts as inside. World (99, 60) maps to (-1, 10), which is
// outside, but the local point is still written.
TEST(DatasTest, SpriteHitTestFillsThePointInSpriteSpace) {
    test::SpriteSceneEnv sceneEnv;
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    sprite->setContentSize(Size(10, 20));
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(100, 50);
    Vec2 local;
    EXPECT_TRUE(isSpriteContainPoint(sprite, Vec2(105, 70), local));
    EXPECT_TRUE(local.equals(Vec2(5, 20)));
    EXPECT_FALSE(isSpriteContainPoint(sprite, Vec2(99, 60), local));
    EXPECT_TRUE(local.equals(Vec2(-1, 10)));
}

} // namespace
} // namespace kiln
