#include <string>

#include "UiTestSupport.h"
#include "scene/Sprite.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"

namespace kiln::test {
namespace {

using ui::ImageView;
using ui::LoadingBar;

class ImageViewTest : public UiFixture {
public:
    ImageViewTest() {
        writeSolidPng(red, 20, 10, Color4B(255, 0, 0, 255));
        writePng(halves, 200, 20, [](int col, int) {
            return col < 100 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255);
        });
    }
    TempFolder folder;
    std::string red = folder.file("red.png");
    std::string halves = folder.file("halves.png");
};

TEST_F(ImageViewTest, TheImageStretchesToTheWidget) {
    ImageView* image = ImageView::create(red);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getContentSize(), Size(20, 10));
    image->ignoreContentAdaptWithSize(false);
    image->setContentSize(Size(100, 50));
    image->setPosition(Vec2(200, 200));
    scene->addChild(image);
    frame();
    EXPECT_TRUE(pixelIs(155, 180, rgb(255, 0, 0)));
    EXPECT_TRUE(pixelIs(145, 180, rgb(0, 0, 0)));

    image->setScale9Enabled(true);
    frame();
    EXPECT_TRUE(pixelIs(246, 222, rgb(255, 0, 0)));
    EXPECT_EQ(dynamic_cast<ui::Scale9Sprite*>(image->getVirtualRenderer())->getPreferredSize(), Size(100, 50));
}

TEST_F(ImageViewTest, NineSlicingSuspendsIgnoringTheSize) {
    ImageView* image = ImageView::create(red);
    EXPECT_TRUE(image->isIgnoreContentAdaptWithSize());
    image->setScale9Enabled(true);
    EXPECT_FALSE(image->isIgnoreContentAdaptWithSize());
    image->setScale9Enabled(false);
    EXPECT_TRUE(image->isIgnoreContentAdaptWithSize());
}

TEST_F(ImageViewTest, RepeatedAndFailedLoads) {
    ImageView* image = ImageView::create(red);
    auto* renderer = dynamic_cast<ui::Scale9Sprite*>(image->getVirtualRenderer());
    Sprite* source = renderer->getSprite();
    image->loadTexture(red);
    EXPECT_EQ(renderer->getSprite(), source);
    LogCapture logs;
    image->loadTexture(folder.file("missing.png"));
    EXPECT_TRUE(logs.contains("ImageView: could not load the image"));
    EXPECT_EQ(image->getTextureFile(), red);
    EXPECT_EQ(image->getVirtualRendererSize(), Size(20, 10));
    image->loadTexture(red, ui::Widget::TextureResType::PLIST);  // no such frame
    EXPECT_EQ(image->getTextureFile(), red);
    image->loadTexture(halves);
    EXPECT_EQ(image->getContentSize(), Size(200, 20));
    auto* copy = dynamic_cast<ImageView*>(image->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTextureFile(), halves);
    EXPECT_EQ(copy->getDescription(), "ImageView");
}

TEST_F(ImageViewTest, TheLoadingBarShowsItsPercentFromEitherEnd) {
    LoadingBar* bar = LoadingBar::create(halves, 25);
    ASSERT_NE(bar, nullptr);
    bar->setPosition(Vec2(300, 300));  // 200 x 20, local x 0 at world 200
    scene->addChild(bar);
    frame();
    auto* renderer = dynamic_cast<ui::Scale9Sprite*>(bar->getVirtualRenderer());
    EXPECT_FLOAT_EQ(renderer->getSprite()->getTextureRect().size.width, 50);
    EXPECT_TRUE(pixelIs(240, 300, rgb(255, 0, 0)));
    EXPECT_TRUE(pixelIs(260, 300, rgb(0, 0, 0)));

    bar->setDirection(LoadingBar::Direction::RIGHT);
    frame();
    // The left 50 points of the image, mirrored, against the right end.
    EXPECT_TRUE(pixelIs(390, 300, rgb(255, 0, 0)));
    EXPECT_TRUE(pixelIs(340, 300, rgb(0, 0, 0)));

    bar->setPercent(150);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
    bar->setPercent(-5);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);
}

TEST_F(ImageViewTest, TheNineSlicedBarStretchesAndUnifiedSizingAppliesEarlyPercents) {
    LoadingBar* bar = LoadingBar::create();
    bar->setScale9Enabled(true);
    bar->setContentSize(Size(300, 20));
    bar->loadTexture(halves);
    bar->setPercent(40);
    scene->addChild(bar);
    frame();
    auto* renderer = dynamic_cast<ui::Scale9Sprite*>(bar->getVirtualRenderer());
    EXPECT_EQ(renderer->getPreferredSize(), Size(120, 20));

    LoadingBar* unified = LoadingBar::create();
    unified->setPercent(30);  // before any image: only stored
    unified->setUnifySizeEnabled(true);
    unified->loadTexture(halves);
    scene->addChild(unified);
    frame();  // the refit after the size change applies it
    auto* unifiedRenderer = dynamic_cast<ui::Scale9Sprite*>(unified->getVirtualRenderer());
    EXPECT_FLOAT_EQ(unifiedRenderer->getSprite()->getTextureRect().size.width, 60);

    LogCapture logs;
    unified->loadTexture(folder.file("missing.png"));
    EXPECT_TRUE(logs.contains("LoadingBar: could not load the image"));
    EXPECT_EQ(unified->getVirtualRendererSize(), Size(200, 20));
}

} // namespace
} // namespace kiln::test
