/*
 * Renders image views and loading bars into the test scene, then checks pixels, renderer scales
 * and texture rects against images written at set-up. The fixture writes a 20 x 10 solid red PNG
 * and a 200 x 20 PNG whose left 100 columns are red and right 100 are blue, so one pixel tells
 * which part of which image was drawn. Table-driven tests run the same steps over each nine-slice
 * widget and each image-holding widget. Other tests cover repeated and failed loads, cloning, the
 * bar's fill direction, percent clamping, and unified sizing applying a percent stored before any
 * image.
 */
#include <functional>
#include <string>

#include "support/UiTestSupport.h"
#include "scene/Sprite.h"
#include "ui/ImageView.h"
#include "ui/Button.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

namespace kiln::test {
namespace {

using ui::ImageView;
using ui::LoadingBar;

class ImageViewTest : public UiFixture {
public:
    ImageViewTest() {
        writeSolidPng(red, 20, 10, Color4B(255, 0, 0, 255));
        // Colour depends only on the column: the left half is red and the right half blue.
        writePng(halves, 200, 20, [](int col, int) {
            return col < 100 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255);
        });
    }
    // Declared before red and halves so that it exists when their initializers call folder.file.
    // The constructor body then writes both files to those paths.
    TempFolder folder;
    std::string red = folder.file("red.png");
    std::string halves = folder.file("halves.png");
};

TEST_F(ImageViewTest, TheImageStretchesToTheWidget) {
    ImageView* image = ImageView::create(red);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getContentSize(), Size(20, 10));
    // Keeping its size lets setContentSize stretch the 20 x 10 image to 100 x 50.
    image->ignoreContentAdaptWithSize(false);
    image->setContentSize(Size(100, 50));
    image->setPosition(Vec2(200, 200));
    scene->addChild(image);
    frame();
    // Centred on (200, 200), the image spans x 150..250 and y 175..225, so x 155 is red and x 145
    // is outside.
    EXPECT_TRUE(pixelIs(155, 180, rgb(255, 0, 0)));
    EXPECT_TRUE(pixelIs(145, 180, rgb(0, 0, 0)));

    image->setScale9Enabled(true);
    frame();
    // In nine-slice mode the renderer's preferred size takes the content size, and a point near
    // the corner is still covered.
    EXPECT_TRUE(pixelIs(246, 222, rgb(255, 0, 0)));
    EXPECT_EQ(dynamic_cast<ui::Scale9Sprite*>(image->getVirtualRenderer())->getPreferredSize(), Size(100, 50));
}

TEST_F(ImageViewTest, NineSlicingSuspendsIgnoringTheSize) {
    ImageView* image = ImageView::create(red);
    // An image view ignores its size by default and takes the texture's size. Nine slicing turns
    // that off, and leaving nine slicing restores it.
    EXPECT_TRUE(image->isIgnoreContentAdaptWithSize());
    image->setScale9Enabled(true);
    EXPECT_FALSE(image->isIgnoreContentAdaptWithSize());
    image->setScale9Enabled(false);
    EXPECT_TRUE(image->isIgnoreContentAdaptWithSize());
}

// Every nine-slice widget: nine-slice mode turns ignoring the size off and
// refuses turning it on; leaving the mode gives back the earlier setting.
TEST_F(ImageViewTest, EveryNineSliceWidgetSuspendsIgnoringTheSize) {
    struct Row {
        const char* name;
        std::function<ui::Widget*()> make;
        std::function<void(ui::Widget*, bool)> setScale9;
    };
    // Make builds a fresh widget, and setScale9 casts back to the row's own class to reach its
    // setScale9Enabled.
    const Row rows[] = {
        {"image view", [] { return ImageView::create(); },
         [](ui::Widget* w, bool on) { static_cast<ImageView*>(w)->setScale9Enabled(on); }},
        {"loading bar", [] { return LoadingBar::create(); },
         [](ui::Widget* w, bool on) { static_cast<LoadingBar*>(w)->setScale9Enabled(on); }},
        {"slider", [] { return ui::Slider::create(); },
         [](ui::Widget* w, bool on) { static_cast<ui::Slider*>(w)->setScale9Enabled(on); }},
        {"button", [] { return ui::Button::create(); },
         [](ui::Widget* w, bool on) { static_cast<ui::Button*>(w)->setScale9Enabled(on); }},
    };
    for (const Row& row : rows) {
        // Both earlier settings are tried, to show that the restored value is the saved one and
        // not a fixed default.
        for (bool before : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (before ? " ignoring its size" : " keeping its size"));
            ui::Widget* widget = row.make();
            ASSERT_NE(widget, nullptr);
            widget->ignoreContentAdaptWithSize(before);
            row.setScale9(widget, true);
            EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
            // While nine slicing is on, a request to ignore the size is refused.
            widget->ignoreContentAdaptWithSize(true);
            EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
            row.setScale9(widget, false);
            EXPECT_EQ(widget->isIgnoreContentAdaptWithSize(), before);
        }
    }
}

// A widget that keeps its size stretches its image to it; without an image
// the renderer stays at scale 1.
TEST_F(ImageViewTest, ImagesStretchToTheSizeAndNoImageStaysUnscaled) {
    struct Row {
        const char* name;
        std::function<ui::Widget*(const std::string&)> make;
    };
    const Row rows[] = {
        {"image view", [](const std::string& file) {
             ImageView* image = ImageView::create();
             image->loadTexture(file);
             return static_cast<ui::Widget*>(image);
         }},
        {"loading bar", [](const std::string& file) {
             LoadingBar* bar = LoadingBar::create();
             bar->loadTexture(file);
             // The percent is set to full so the bar shows the whole image and its scale compares
             // with the image view's.
             bar->setPercent(100);
             return static_cast<ui::Widget*>(bar);
         }},
    };
    for (const Row& row : rows) {
        // An empty file name loads no image.
        for (const std::string& file : {red, std::string()}) {
            SCOPED_TRACE(std::string(row.name) + (file.empty() ? " without an image" : " with an image"));
            ui::Widget* widget = row.make(file);
            ASSERT_NE(widget, nullptr);
            widget->ignoreContentAdaptWithSize(false);
            widget->setContentSize(Size(100, 30));
            scene->addChild(widget);
            frame();
            Node* renderer = widget->getVirtualRenderer();
            // Scale is content size over image size: 100 / 20 = 5 and 30 / 10 = 3. With no image
            // the scale stays 1.
            EXPECT_FLOAT_EQ(renderer->getScaleX(), file.empty() ? 1.0f : 5.0f);
            EXPECT_FLOAT_EQ(renderer->getScaleY(), file.empty() ? 1.0f : 3.0f);
            // Removed so the next row starts from an empty scene.
            widget->removeFromParent();
        }
    }
}

TEST_F(ImageViewTest, RepeatedAndFailedLoads) {
    ImageView* image = ImageView::create(red);
    auto* renderer = dynamic_cast<ui::Scale9Sprite*>(image->getVirtualRenderer());
    Sprite* source = renderer->getSprite();
    // Loading the same file again keeps the existing sprite rather than building a new one.
    image->loadTexture(red);
    EXPECT_EQ(renderer->getSprite(), source);
    LogCapture logs;
    // A failed load logs a message and keeps the previous file and renderer size.
    image->loadTexture(folder.file("missing.png"));
    EXPECT_TRUE(logs.contains("ImageView: could not load the image"));
    EXPECT_EQ(image->getTextureFile(), red);
    EXPECT_EQ(image->getVirtualRendererSize(), Size(20, 10));
    // With no frame of that name, the image view keeps its earlier file.
    image->loadTexture(red, ui::Widget::TextureResType::PLIST);  // no such frame
    EXPECT_EQ(image->getTextureFile(), red);
    image->loadTexture(halves);
    // Still ignoring its size, the view takes the new texture's 200 x 20.
    EXPECT_EQ(image->getContentSize(), Size(200, 20));
    // The clone carries the texture file and reports the same description.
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
    // 25 percent of the 200-point image cuts the texture rect to 50 points.
    EXPECT_FLOAT_EQ(renderer->getSprite()->getTextureRect().size.width, 50);
    // Local x 40 falls inside the 50-point fill, and local x 60 falls past it.
    EXPECT_TRUE(pixelIs(240, 300, rgb(255, 0, 0)));
    EXPECT_TRUE(pixelIs(260, 300, rgb(0, 0, 0)));

    // RIGHT anchors the fill to the right end, so it spans world 350..400: 390 lies inside and 340
    // lies left of it.
    bar->setDirection(LoadingBar::Direction::RIGHT);
    frame();
    // The left 50 points of the image, mirrored, against the right end.
    EXPECT_TRUE(pixelIs(390, 300, rgb(255, 0, 0)));
    EXPECT_TRUE(pixelIs(340, 300, rgb(0, 0, 0)));

    // The percent is clamped to 0..100.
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
    // In nine-slice mode the fill is a preferred size rather than a cut texture: 40 percent of 300
    // gives 120 wide, at the full 20 high.
    bar->setPercent(40);
    scene->addChild(bar);
    frame();
    auto* renderer = dynamic_cast<ui::Scale9Sprite*>(bar->getVirtualRenderer());
    EXPECT_EQ(renderer->getPreferredSize(), Size(120, 20));

    LoadingBar* unified = LoadingBar::create();
    unified->setPercent(30);  // before any image: only stored
    // Unified sizing makes the bar take the image size on load. The stored 30 percent then applies
    // to 200 points, giving 60.
    unified->setUnifySizeEnabled(true);
    unified->loadTexture(halves);
    scene->addChild(unified);
    frame();  // the refit after the size change applies it
    auto* unifiedRenderer = dynamic_cast<ui::Scale9Sprite*>(unified->getVirtualRenderer());
    EXPECT_FLOAT_EQ(unifiedRenderer->getSprite()->getTextureRect().size.width, 60);

    LogCapture logs;
    // The failed load keeps the 200 x 20 renderer size of the last good image.
    unified->loadTexture(folder.file("missing.png"));
    EXPECT_TRUE(logs.contains("LoadingBar: could not load the image"));
    EXPECT_EQ(unified->getVirtualRendererSize(), Size(200, 20));
}

} // namespace
} // namespace kiln::test
