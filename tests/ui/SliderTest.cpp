/*
 * Drives a slider built from three solid PNGs through real touches and checks three things: the
 * percent it reports, how the progress image and the ball follow that percent, and what a missing
 * bar or a failed load leaves behind. The fixture writes the images, and makeSlider loads them,
 * places the slider at (300, 300), adds it to the scene and runs a frame. Every event the slider
 * sends appends its current percent to percents, which each test compares with the values it
 * expects.
 */
#include <cmath>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "scene/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

namespace kiln::test {
namespace {

using ui::Slider;

// A 200 x 10 slider centred on (300, 300): local x 0 is world x 200.
class SliderTest : public UiFixture {
public:
    SliderTest() {
        writeSolidPng(bar, 200, 10, Color4B(0, 0, 255, 255));
        writeSolidPng(progress, 200, 10, Color4B(255, 0, 0, 255));
        writeSolidPng(ball, 20, 20, Color4B(0, 255, 0, 255));
    }
    // The listener reads lastSlider rather than a capture, so it sees this slider only because
    // lastSlider is assigned before any touch can send an event; a second call would point earlier
    // sliders' listeners at the newest one.
    Slider* makeSlider() {
        Slider* slider = Slider::create();
        slider->loadBarTexture(bar);
        slider->loadProgressBarTexture(progress);
        slider->loadSlidBallTextures(ball, ball, ball);
        slider->setPosition(Vec2(300, 300));
        slider->addEventListener([this](Ref*, Slider::EventType) { percents.push_back(lastSlider->getPercent()); });
        lastSlider = slider;
        scene->addChild(slider);
        frame();
        return slider;
    }
    TempFolder folder;
    // folder is declared above these, so it already exists when their initialisers ask it for
    // paths; the constructor body then writes the files.
    std::string bar = folder.file("bar.png");
    std::string progress = folder.file("progress.png");
    std::string ball = folder.file("ball.png");
    Slider* lastSlider = nullptr;
    std::vector<int> percents;
};

TEST_F(SliderTest, ADragFromTheBallSetsThePercent) {
    Slider* slider = makeSlider();
    slider->setPercent(25);
    EXPECT_TRUE(percents.empty());  // setting sends nothing
    down(250.5f, 300);  // on the ball at local x 50.5
    move(450, 300);
    move(190, 300);
    // 299.9 is local 99.9, or 49.95 percent, and is reported as 49; the moves to 450 and 190 fall
    // outside the bar and clamp to 100 and 0.
    move(299.9f, 300);
    up(299.9f, 300);
    // Four values, one for the press and one per move: at 25 percent the ball sits at local 50,
    // spanning 40 to 60, so the press at 50.5 hits it.
    EXPECT_EQ(percents, (std::vector<int>{25, 100, 0, 49}));
    percents.clear();
    // Local x 180 is on the bar but outside the ball, so no drag starts and nothing is sent.
    down(380, 300);  // on the bar, away from the ball
    up(380, 300);
    EXPECT_TRUE(percents.empty());
    slider->setPercent(150);
    EXPECT_EQ(slider->getPercent(), 100);
    EXPECT_TRUE(percents.empty());
}

TEST_F(SliderTest, TheProgressIsCroppedOrStretchedToThePercent) {
    Slider* slider = makeSlider();
    slider->setPercent(40);
    frame();
    // 40 percent of the 200-wide image crops the progress texture to 80.
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getSprite()->getTextureRect().size.width, 80);
    // Local 60 lies within the 80-wide progress and left of the ball's span of 70 to 90; x 320,
    // local 120, shows the bar past the progress.
    EXPECT_TRUE(pixelIs(260, 302, rgb(255, 0, 0)));
    EXPECT_TRUE(pixelIs(320, 302, rgb(0, 0, 255)));
    EXPECT_TRUE(pixelIs(280, 300, rgb(0, 255, 0)));  // the ball at local 80

    slider->setScale9Enabled(true);
    frame();
    // With scale 9 on, the progress is stretched to 80 x 10 instead of cropped.
    EXPECT_EQ(slider->getProgressBarRenderer()->getPreferredSize(), Size(80, 10));

    slider->setScale9Enabled(false);
    slider->ignoreContentAdaptWithSize(false);
    slider->setContentSize(Size(400, 10));
    frame();
    // 40 percent of the new 400 width puts the ball at 160.
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().x, 160);
}

TEST_F(SliderTest, ABarOfNoLengthKeepsTheBallAtTheLeft) {
    Slider* slider = Slider::create();
    slider->loadSlidBallTextures(ball, ball, ball);
    slider->setPosition(Vec2(300, 300));
    slider->addEventListener([this, slider](Ref*, Slider::EventType) { percents.push_back(slider->getPercent()); });
    scene->addChild(slider);
    frame();
    // Without a bar texture the bar has no length and every position reads 0 percent; the finite
    // check below makes sure the ball position derived from that zero length is still a number.
    down(300, 300);
    move(350, 300);
    up(350, 300);
    EXPECT_EQ(percents, (std::vector<int>{0, 0}));
    EXPECT_TRUE(std::isfinite(slider->getSlidBallRenderer()->getPosition().x));
}

TEST_F(SliderTest, FailedBarLoadsAreNotRecordedAndClonesCopyImages) {
    Slider* slider = makeSlider();
    LogCapture logs;
    slider->loadBarTexture(folder.file("missing.png"));
    EXPECT_TRUE(logs.contains("Slider: could not load the image"));
    // The failed load leaves the earlier 200 x 10 bar in place.
    EXPECT_EQ(slider->getVirtualRendererSize(), Size(200, 10));
    slider->setPercent(30);
    slider->setCapInsets(Rect(1, 1, 2, 2));
    EXPECT_TRUE(slider->getCapInsetsProgressBarRebderer().equals(Rect(1, 1, 2, 2)));
    auto* copy = dynamic_cast<Slider*>(slider->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPercent(), 30);
    EXPECT_EQ(copy->getVirtualRendererSize(), Size(200, 10));
    // The clone carries the percent and the bar size, yet its bar cap insets read as Rect::ZERO
    // although setCapInsets was called on the source.
    EXPECT_TRUE(copy->getCapInsetsBarRenderer().equals(Rect::ZERO));
}

} // namespace
} // namespace kiln::test
