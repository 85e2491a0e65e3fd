/*
 * Checks how a sprite frame keeps its region, offset and untrimmed size in both points and pixels
 * under the director's content scale factor. It also checks how a frame gets its texture by file
 * name through the texture cache and shares that texture with its clones. The fixture works on the
 * process-wide director, so TearDown sets the scale factor back to 1 for the tests that follow.
 */
#include <gtest/gtest.h>

#include "director/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrame.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

class SpriteFrameTest : public ::testing::Test {
protected:
    // The director is one shared instance, so a scale left at 2 would change the point and pixel
    // conversions of every later test.
    void TearDown() override { director->setContentScaleFactor(1); }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
};

TEST_F(SpriteFrameTest, PointsAndPixelsFollowTheContentScale) {
    // Scale 1 makes both units equal, and scale 2 makes every conversion visible: for example, 50
    // points become 100 pixels.
    for (float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        director->setContentScaleFactor(s);

        // Point form: no rotation or offset, untrimmed size = the rect in pixels.
        SpriteFrame* byPoints = SpriteFrame::createWithTexture(nullptr, Rect(10, 20, 50, 40));
        EXPECT_TRUE(byPoints->getRect().equals(Rect(10, 20, 50, 40)));
        // At s = 2 the point rect (10, 20, 50, 40) becomes (20, 40, 100, 80) in pixels, and the
        // untrimmed size follows the rect's size.
        EXPECT_TRUE(byPoints->getRectInPixels().equals(Rect(10 * s, 20 * s, 50 * s, 40 * s)));
        EXPECT_TRUE(byPoints->getOriginalSizeInPixels().equals(Size(50 * s, 40 * s)));
        EXPECT_TRUE(byPoints->getOffset().equals(Vec2::ZERO));
        EXPECT_FALSE(byPoints->isRotated());

        // Pixel form: a region of 100 pixels is 100 / s points wide.
        SpriteFrame* byPixels = SpriteFrame::create("sheet.png", Rect(0, 0, 100, 60), true, Vec2(4, -2),
                                                    Size(120, 80));
        // The pixel form divides instead: at s = 2 the 100 by 60 pixel region is 50 by 30 points,
        // and the offset (4, -2) becomes (2, -1).
        EXPECT_TRUE(byPixels->getRect().equals(Rect(0, 0, 100 / s, 60 / s)));
        EXPECT_TRUE(byPixels->getOffset().equals(Vec2(4 / s, -2 / s)));
        EXPECT_TRUE(byPixels->getOriginalSize().equals(Size(120 / s, 80 / s)));
        EXPECT_TRUE(byPixels->isRotated());
        EXPECT_EQ(byPixels->getTextureFilename(), "sheet.png");

        // Paired setters keep both units; the untrimmed sizes are not paired.
        byPixels->setRect(Rect(1, 2, 3, 4));
        EXPECT_TRUE(byPixels->getRectInPixels().equals(Rect(s, 2 * s, 3 * s, 4 * s)));
        byPixels->setRectInPixels(Rect(8, 8, 8, 8));
        EXPECT_TRUE(byPixels->getRect().equals(Rect(8 / s, 8 / s, 8 / s, 8 / s)));
        byPixels->setOffset(Vec2(3, 3));
        EXPECT_TRUE(byPixels->getOffsetInPixels().equals(Vec2(3 * s, 3 * s)));
        byPixels->setOffsetInPixels(Vec2(6, 0));
        EXPECT_TRUE(byPixels->getOffset().equals(Vec2(6 / s, 0)));
        byPixels->setOriginalSize(Size(1, 1));
        // setOriginalSize changes only the point size, so the pixel size keeps the 120 by 80 the
        // frame was created with.
        EXPECT_TRUE(byPixels->getOriginalSizeInPixels().equals(Size(120, 80)));
    }
}

TEST_F(SpriteFrameTest, TextureByFileAndClones) {
    // An 8 by 8 image on disk, so the frame's texture has to come from the file.
    ASSERT_TRUE(test::writePng(folder.file("sheet.png"), 8, 8));
    SpriteFrame* byName = SpriteFrame::create(folder.file("sheet.png"), Rect(0, 0, 4, 4));
    Texture2D* loaded = byName->getTexture();
    ASSERT_NE(loaded, nullptr);
    // The frame's texture is the same object the cache holds under the file path.
    EXPECT_EQ(loaded, director->getTextureCache()->getTextureForKey(folder.file("sheet.png")));
    // Loaded through the cache, not kept by the frame.
    EXPECT_EQ(loaded->getReferenceCount(), 1u);

    // A missing file or an empty name still yields a frame, just one with no texture.
    EXPECT_EQ(SpriteFrame::create(folder.file("missing.png"), Rect(0, 0, 1, 1))->getTexture(), nullptr);
    EXPECT_EQ(SpriteFrame::create("", Rect(0, 0, 1, 1))->getTexture(), nullptr);

    SpriteFrame* original = SpriteFrame::createWithTexture(loaded, Rect(1, 2, 3, 4), true, Vec2(1, 1), Size(6, 6));
    // A clone is a separate frame that holds the same texture and copies the rect, rotation, pixel
    // offset and untrimmed pixel size.
    SpriteFrame* copy = original->clone();
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->getTexture(), loaded);
    EXPECT_EQ(loaded->getReferenceCount(), 3u);  // cache + both frames
    EXPECT_TRUE(copy->getRectInPixels().equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOffsetInPixels().equals(Vec2(1, 1)));
    EXPECT_TRUE(copy->getOriginalSizeInPixels().equals(Size(6, 6)));
}

} // namespace
} // namespace kiln
