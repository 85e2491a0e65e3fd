/*
 * Draws clipped and background-filled layouts into the test scene and reads pixels back to check
 * what each clipping mode lets through. RedCover gives a red layer far larger than the layouts, so
 * any red pixel marks what a clip let through. Clipped gives a layout with its type, position and
 * size set and clipping already on. The tests cover stencil and scissor clipping, switching type
 * while clipping, nesting layouts with each other and with clipping nodes, the scissor following
 * transforms, the limit on stencil depth, the computed clipping rectangle, and the drawing order
 * of solid, gradient and image backgrounds.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "scene/ClippingNode.h"
#include "scene/DrawNode.h"
#include "scene/LayerColor.h"
#include "ui/Layout.h"

namespace kiln::test {
namespace {

using ui::Layout;

const Pixel RED = rgb(255, 0, 0);
const Pixel BLACK = rgb(0, 0, 0);

// A red square covering the whole window from a node at `position`.
LayerColor* redCover(Vec2 position = Vec2(-1000, -1000)) {
    // The layer reaches from -1000 to 2000 on both axes.
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 3000, 3000);
    layer->setPosition(position);
    return layer;
}

Layout* clipped(Layout::ClippingType type, Vec2 position, Size size) {
    Layout* layout = Layout::create();
    layout->setContentSize(size);
    layout->setPosition(position);
    layout->setClippingType(type);
    layout->setClippingEnabled(true);
    return layout;
}

class LayoutDrawTest : public UiFixture {};

TEST_F(LayoutDrawTest, EachClippingTypeClipsToTheLayout) {
    for (Layout::ClippingType type : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        // The type's integer value labels failures from this pass of the loop.
        SCOPED_TRACE(static_cast<int>(type));
        Layout* layout = clipped(type, Vec2(100, 100), Size(100, 100));
        layout->addChild(redCover());
        scene->addChild(layout);
        frame();
        // The layout spans 100..200 on both axes. Points just inside its corners are red, and
        // points three units past its left and top edges are black.
        EXPECT_TRUE(pixelIs(150, 150, RED));
        EXPECT_TRUE(pixelIs(102, 197, RED));
        EXPECT_TRUE(pixelIs(97, 150, BLACK));
        EXPECT_TRUE(pixelIs(150, 203, BLACK));
        EXPECT_TRUE(pixelIs(500, 500, BLACK));
        // Removed so the next type draws into an empty scene.
        layout->removeFromParent();
    }
}

TEST_F(LayoutDrawTest, SwitchingTheTypeWhileClippingKeepsClipping) {
    Layout* layout = clipped(Layout::ClippingType::SCISSOR, Vec2(100, 100), Size(100, 100));
    layout->addChild(redCover());
    scene->addChild(layout);
    // Switched to stencil after being added with clipping on, the clip must still hold at (250,
    // 250), outside the 100..200 square.
    layout->setClippingType(Layout::ClippingType::STENCIL);
    frame();
    EXPECT_TRUE(pixelIs(150, 150, RED));
    EXPECT_TRUE(pixelIs(250, 250, BLACK));
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    frame();
    EXPECT_TRUE(pixelIs(150, 150, RED));
    EXPECT_TRUE(pixelIs(250, 250, BLACK));
    // With clipping off, the red cover reaches beyond the layout.
    layout->setClippingEnabled(false);
    frame();
    EXPECT_TRUE(pixelIs(250, 250, RED));
}

TEST_F(LayoutDrawTest, NestedClippingShowsTheIntersection) {
    const Layout::ClippingType types[] = {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR};
    for (Layout::ClippingType outerType : types) {
        for (Layout::ClippingType innerType : types) {
            // Outer and inner type values label each combination.
            SCOPED_TRACE(std::to_string(static_cast<int>(outerType)) + "/" +
                         std::to_string(static_cast<int>(innerType)));
            Layout* outer = clipped(outerType, Vec2(100, 100), Size(200, 200));  // 100..300
            Layout* inner = clipped(innerType, Vec2(100, 100), Size(200, 200));  // 200..400
            inner->addChild(redCover());
            outer->addChild(inner);
            scene->addChild(outer);
            frame();
            // Only 200..300 lies inside both. 150 is inside only the outer, 350 is inside only the
            // inner, and (250, 350) is past the outer's top.
            EXPECT_TRUE(pixelIs(250, 250, RED));
            EXPECT_TRUE(pixelIs(150, 150, BLACK));
            EXPECT_TRUE(pixelIs(350, 350, BLACK));
            EXPECT_TRUE(pixelIs(250, 350, BLACK));
            outer->removeFromParent();
        }
    }
}

// Clipping nodes and stencil layouts take their bits from one counter: a
// clipping node inside a layout must not clear the layout's bit, nor the
// other way round.
TEST_F(LayoutDrawTest, ClippingNodesAndStencilLayoutsNestBothWays) {
    // Builds the stencil for a clipping node: a solid white rectangle in the node's local space.
    auto square = [](Vec2 from, Vec2 to) {
        DrawNode* stencil = DrawNode::create();
        stencil->drawSolidRect(from, to, Color4F(1, 1, 1, 1));
        return stencil;
    };
    {
        SCOPED_TRACE("clipping node in a layout");
        Layout* outer = clipped(Layout::ClippingType::STENCIL, Vec2(100, 100), Size(200, 200));  // 100..300
        ClippingNode* inner = ClippingNode::create(square(Vec2(100, 100), Vec2(300, 300)));   // 200..400
        inner->addChild(redCover());
        outer->addChild(inner);
        scene->addChild(outer);
        frame();
        // Only the intersection, 200..300, shows, so neither clip undid the other's stencil bit.
        EXPECT_TRUE(pixelIs(250, 250, RED));
        EXPECT_TRUE(pixelIs(150, 150, BLACK));
        EXPECT_TRUE(pixelIs(350, 350, BLACK));
        outer->removeFromParent();
    }
    {
        SCOPED_TRACE("layout in a clipping node");
        ClippingNode* outer = ClippingNode::create(square(Vec2(100, 100), Vec2(300, 300)));  // 100..300
        Layout* inner = clipped(Layout::ClippingType::STENCIL, Vec2(200, 200), Size(200, 200));  // 200..400
        inner->addChild(redCover());
        outer->addChild(inner);
        scene->addChild(outer);
        frame();
        // The same intersection shows with the nesting reversed.
        EXPECT_TRUE(pixelIs(250, 250, RED));
        EXPECT_TRUE(pixelIs(150, 150, BLACK));
        EXPECT_TRUE(pixelIs(350, 350, BLACK));
        outer->removeFromParent();
    }
}

TEST_F(LayoutDrawTest, AnOuterScissorStillClipsWhatItDrawsAfterANestedOne) {
    Layout* outer = clipped(Layout::ClippingType::SCISSOR, Vec2(100, 100), Size(200, 200));
    Layout* inner = clipped(Layout::ClippingType::SCISSOR, Vec2(50, 50), Size(100, 100));
    outer->addChild(inner, 0);
    outer->addChild(redCover(), 1);  // drawn after the nested layout closed its scissor
    scene->addChild(outer);
    frame();
    // 120 lies inside the outer 100..300 but outside the inner 150..250. Red there shows the outer
    // scissor was restored after the inner one ended, rather than left at the inner rectangle or
    // switched off.
    EXPECT_TRUE(pixelIs(120, 120, RED));
    EXPECT_TRUE(pixelIs(50, 50, BLACK));
    EXPECT_TRUE(pixelIs(350, 350, BLACK));
}

TEST_F(LayoutDrawTest, TheScissorFollowsAMoveOrScaleAfterEntering) {
    Layout* layout = clipped(Layout::ClippingType::SCISSOR, Vec2(100, 100), Size(100, 100));
    layout->addChild(redCover());
    scene->addChild(layout);
    frame();
    EXPECT_TRUE(pixelIs(150, 150, RED));
    // Moving to (300, 300) after the first frame must move the scissor too, so it now spans
    // 300..400.
    layout->setPosition(Vec2(300, 300));
    frame();
    EXPECT_TRUE(pixelIs(350, 350, RED));
    EXPECT_TRUE(pixelIs(150, 150, BLACK));
    // Scaled twice about its lower-left corner, the layout spans 300..500, so 480 is inside and
    // 520 outside.
    layout->setScale(2.0f);
    frame();
    EXPECT_TRUE(pixelIs(480, 480, RED));
    EXPECT_TRUE(pixelIs(520, 520, BLACK));
}

TEST_F(LayoutDrawTest, TheScissorOfACentredLayoutStartsAtItsLowerLeftCorner) {
    Layout* layout = clipped(Layout::ClippingType::SCISSOR, Vec2(200, 200), Size(100, 100));
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));  // occupies 150..250
    layout->addChild(redCover());
    scene->addChild(layout);
    frame();
    // The scissor starts at the position minus half the size, 150, not at the position 200.
    EXPECT_TRUE(pixelIs(245, 245, RED));
    EXPECT_TRUE(pixelIs(155, 155, RED));
    EXPECT_TRUE(pixelIs(140, 140, BLACK));
    EXPECT_TRUE(pixelIs(255, 255, BLACK));
}

TEST_F(LayoutDrawTest, StencilLevelsBeyondTheBitsKeepTheOuterClip) {
    // Ten nested stencil layouts, each 5 points inside the last: level i
    // covers (100 + 5i) .. (400 - 5i). Eight levels get a bit.
    Layout* outermost = nullptr;
    Layout* parent = nullptr;
    // Each level is a child of the previous one, so the offsets of 5 add up in world space.
    for (int level = 0; level < 10; ++level) {
        const float size = 300.0f - 10.0f * static_cast<float>(level);
        Layout* layout = clipped(Layout::ClippingType::STENCIL, level == 0 ? Vec2(100, 100) : Vec2(5, 5),
                                 Size(size, size));
        if (parent) {
            parent->addChild(layout);
        } else {
            outermost = layout;
        }
        parent = layout;
    }
    // The red cover goes in the innermost layout, under all ten clips.
    parent->addChild(redCover());
    // Capture starts before the tree is added and drawn, so a message from either step is caught.
    LogCapture logs;
    scene->addChild(outermost);
    frame();
    EXPECT_TRUE(pixelIs(250, 250, RED));
    EXPECT_TRUE(pixelIs(137, 250, RED));  // inside level 7, outside levels 8 and 9
    EXPECT_TRUE(pixelIs(132, 250, BLACK));  // outside level 7
    EXPECT_TRUE(pixelIs(50, 50, BLACK));
    EXPECT_TRUE(logs.contains("stencil clipping nested deeper than 8 levels"));
}

TEST_F(LayoutDrawTest, ClippingRectanglesIntersectWithTheEnclosingLayout) {
    Layout* outer = clipped(Layout::ClippingType::SCISSOR, Vec2(100, 100), Size(200, 200));
    Layout* left = clipped(Layout::ClippingType::SCISSOR, Vec2(-30, 50), Size(100, 50));
    Layout* outside = clipped(Layout::ClippingType::SCISSOR, Vec2(250, 50), Size(100, 50));
    outer->addChild(left);
    outer->addChild(outside);
    scene->addChild(outer);
    // No frame is needed here because the rectangle comes from the current transforms. Left spans
    // x 70..170 and y 150..200 in world space; cut to the outer 100..300, it keeps x 100..170
    // (width 70) and its full height of 50.
    const Rect leftRect = left->getClippingRect();
    EXPECT_FLOAT_EQ(leftRect.origin.x, 100);
    EXPECT_FLOAT_EQ(leftRect.origin.y, 150);
    EXPECT_FLOAT_EQ(leftRect.size.width, 70);
    EXPECT_FLOAT_EQ(leftRect.size.height, 50);
    // Outside spans x 350..450, wholly right of the outer, so the intersection has width 0.
    EXPECT_FLOAT_EQ(outside->getClippingRect().size.width, 0);
}

TEST_F(LayoutDrawTest, AMovedScissorLayoutForgetsItsFormerClippingParent) {
    Layout* outer = clipped(Layout::ClippingType::SCISSOR, Vec2(100, 100), Size(100, 100));
    Layout* inner = clipped(Layout::ClippingType::SCISSOR, Vec2(50, 50), Size(200, 200));
    inner->addChild(redCover());
    outer->addChild(inner);
    scene->addChild(outer);
    frame();
    // The inner spans 150..350, but the outer limits it to 150..200, so 170 is red and 250 black.
    EXPECT_TRUE(pixelIs(170, 170, RED));
    EXPECT_TRUE(pixelIs(250, 250, BLACK));  // the outer clip holds
    // The retain keeps a reference while the layout has no parent. The release after re-adding
    // drops that reference once the scene holds one.
    inner->retain();
    inner->removeFromParent();
    outer->removeFromParent();  // the former parent goes away
    // A frame is drawn with the former parent gone before the inner layout is added again.
    frame();
    scene->addChild(inner);
    inner->release();
    frame();
    // Added directly to the scene at (50, 50) with size 200, it spans 50..250 with no outer limit.
    EXPECT_TRUE(pixelIs(60, 60, RED));
    EXPECT_TRUE(pixelIs(240, 240, RED));  // only its own rectangle now
    EXPECT_TRUE(pixelIs(260, 260, BLACK));
}

TEST_F(LayoutDrawTest, BackgroundsDrawUnderTheContent) {
    TempFolder folder;
    const std::string image = folder.file("yellow.png");
    ASSERT_TRUE(writeSolidPng(image, 10, 10, Color4B(255, 255, 0, 255)));

    Layout* solid = Layout::create();
    solid->setContentSize(Size(100, 100));
    solid->setPosition(Vec2(100, 100));
    solid->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    solid->setBackGroundColor(Color3B(0, 255, 0));
    // The blue square at world 140..160 lies under the green background because of its negative z.
    LayerColor* under = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    under->setPosition(Vec2(40, 40));
    solid->addChild(under, -5);  // negative z: drawn under the background
    // The blue square at world 100..120 is drawn over the background.
    LayerColor* over = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    over->setPosition(Vec2(0, 0));
    solid->addChild(over);

    Layout* gradient = Layout::create();
    gradient->setContentSize(Size(100, 100));
    gradient->setPosition(Vec2(300, 100));
    gradient->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    gradient->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 0, 255));
    // The vector (0, -1) puts the first colour at the top and the second at the bottom.
    gradient->setBackGroundColorVector(Vec2(0, -1));

    Layout* picture = Layout::create();
    picture->setContentSize(Size(100, 100));
    picture->setPosition(Vec2(500, 100));
    picture->setBackGroundImage(image);

    Layout* stretched = Layout::create();
    stretched->setContentSize(Size(100, 100));
    stretched->setPosition(Vec2(700, 100));
    stretched->setBackGroundImageScale9Enabled(true);
    stretched->setBackGroundImage(image);

    for (Layout* layout : {solid, gradient, picture, stretched}) {
        scene->addChild(layout);
    }
    frame();
    EXPECT_TRUE(pixelIs(150, 150, rgb(0, 255, 0)));
    EXPECT_TRUE(pixelIs(110, 110, rgb(0, 0, 255)));
    // The gradient is checked with bounds rather than exact values: red dominates near the top and
    // blue near the bottom.
    const Pixel top = readPixel(350, 195);
    const Pixel bottom = readPixel(350, 105);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 55);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 55);
    // The 10 x 10 image is centred in the 100 x 100 layout, covering 545..555, so 550 is yellow
    // and 510 is not.
    EXPECT_TRUE(pixelIs(550, 150, rgb(255, 255, 0)));
    EXPECT_TRUE(pixelIs(510, 110, BLACK));  // the plain image keeps its 10 x 10
    EXPECT_EQ(picture->getBackGroundImageTextureSize(), Size(10, 10));
    EXPECT_TRUE(pixelIs(703, 103, rgb(255, 255, 0)));  // the nine-sliced one fills the layout

    solid->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    picture->removeBackGroundImage();
    // Removing the image resets its reported texture size to zero.
    EXPECT_EQ(picture->getBackGroundImageTextureSize(), Size::ZERO);
    frame();
    // With no background type the layout draws nothing of its own, so the negative-z square is no
    // longer hidden.
    EXPECT_TRUE(pixelIs(180, 180, BLACK));
    EXPECT_TRUE(pixelIs(150, 150, rgb(0, 0, 255)));  // no background hides it now
    EXPECT_TRUE(pixelIs(550, 150, BLACK));
}

} // namespace
} // namespace kiln::test
