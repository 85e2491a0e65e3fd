/*
 * Drives ui::Button in a UiFixture scene: the image shown for each state, zoom or tint on press,
 * the animated pressed action, texture loading, nine-slice cap insets, the title font and clone.
 * The fixture writes solid red, green and blue 20 x 20 PNGs for the normal, pressed and disabled
 * images, plus a white 40 x 30 one. Tests add buttons to the scene, feed touches with down, move
 * and up, render with frame() and sample pixels at the button's centre.
 */
#include <string>

#include "UiTestSupport.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

namespace kiln::test {
namespace {

using ui::Button;
using ui::Widget;

class ButtonTest : public UiFixture {
public:
    // The body runs after the members below are initialised, so the paths are already set when the
    // images are written.
    ButtonTest() {
        writeSolidPng(normal, 20, 20, Color4B(255, 0, 0, 255));
        writeSolidPng(pressed, 20, 20, Color4B(0, 255, 0, 255));
        writeSolidPng(disabled, 20, 20, Color4B(0, 0, 255, 255));
        writeSolidPng(big, 40, 30, Color4B(255, 255, 255, 255));
    }
    // folder must stay declared before the path strings: members initialise in declaration order,
    // and the strings call folder.file.
    TempFolder folder;
    std::string normal = folder.file("normal.png");
    std::string pressed = folder.file("pressed.png");
    std::string disabled = folder.file("disabled.png");
    std::string big = folder.file("big.png");
};

TEST_F(ButtonTest, TheImageFollowsThePressAndBrightStates) {
    Button* button = Button::create(normal, pressed, disabled);
    button->setPosition(Vec2(100, 100));
    scene->addChild(button);
    // With no size set, the button takes the normal image's 20 x 20.
    EXPECT_EQ(button->getContentSize(), Size(20, 20));
    frame();
    EXPECT_TRUE(pixelIs(100, 100, rgb(255, 0, 0)));
    EXPECT_EQ(button->getVirtualRenderer(), button->getRendererNormal());
    down(100, 100);
    frame();
    EXPECT_TRUE(pixelIs(100, 100, rgb(0, 255, 0)));
    EXPECT_EQ(button->getVirtualRenderer(), button->getRendererClicked());
    // Dragging off the button while still held shows the normal image again.
    move(300, 300);
    frame();
    EXPECT_TRUE(pixelIs(100, 100, rgb(255, 0, 0)));
    up(300, 300);
    button->setEnabled(false);  // alone: no image change
    frame();
    EXPECT_TRUE(pixelIs(100, 100, rgb(255, 0, 0)));
    // setBright(false) is what switches to the disabled image.
    button->setBright(false);
    frame();
    EXPECT_TRUE(pixelIs(100, 100, rgb(0, 0, 255)));
    EXPECT_EQ(button->getVirtualRenderer(), button->getRendererDisabled());
}

TEST_F(ButtonTest, WithoutAPressedImageThePressZoomsOrTints) {
    Button* zooming = Button::create(normal);
    zooming->setPosition(Vec2(100, 100));
    Button* tinted = Button::create(normal);
    tinted->setScale9Enabled(true);
    tinted->setContentSize(Size(40, 40));
    tinted->setPosition(Vec2(300, 100));
    scene->addChild(zooming);
    scene->addChild(tinted);
    frame();

    down(100, 100);
    // With no pressed image, a plain button scales its normal image and title to 1.1 on press, and
    // back to 1 on release.
    EXPECT_FLOAT_EQ(zooming->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(zooming->getTitleRenderer()->getScaleX(), 1.1f);
    up(100, 100);
    EXPECT_FLOAT_EQ(zooming->getRendererNormal()->getScaleX(), 1.0f);

    down(300, 100);
    // A nine-sliced button is tinted gray instead of zoomed, so the drawn red channel drops to
    // GRAY.r within a tolerance of 3.
    EXPECT_EQ(tinted->getRendererNormal()->getColor(), Color3B::GRAY);
    EXPECT_FLOAT_EQ(tinted->getRendererNormal()->getScaleX(), 1.0f);
    frame();
    EXPECT_TRUE(pixelIs(300, 100, rgb(Color3B::GRAY.r, 0, 0), 3));
    up(300, 100);
    EXPECT_EQ(tinted->getRendererNormal()->getColor(), Color3B::WHITE);
}

TEST_F(ButtonTest, ThePressedActionGrowsThePressedImageOverAFrame) {
    Button* button = Button::create(normal, pressed);
    button->setPressedActionEnabled(true);
    button->setZoomScale(0.5f);
    button->setPosition(Vec2(100, 100));
    scene->addChild(button);
    frame();
    down(100, 100);
    // With a pressed image and the pressed action on, the normal renderer jumps to 1 + 0.5 at
    // once, while the pressed image starts at 1 and grows.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f);
    // Four frames of 0.03 s, 0.12 s in all, are enough for the growth to reach 1.5.
    for (int i = 0; i < 4; ++i) {
        frame(0.03f);
    }
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.5f);
    up(100, 100);
    // After release both renderers settle back at 1.
    for (int i = 0; i < 4; ++i) {
        frame(0.03f);
    }
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f);
}

TEST_F(ButtonTest, LoadsAreSkippedWhenRepeatedAndNotRecordedWhenTheyFail) {
    Button* button = Button::create();
    LogCapture logs;
    button->loadTextureNormal(folder.file("missing.png"));
    EXPECT_FALSE(button->isNormalImageLoaded());
    EXPECT_TRUE(logs.contains("Button: could not load the image"));
    // A failed load leaves no size behind, so the rendered size stays zero.
    EXPECT_EQ(button->getVirtualRendererSize(), Size::ZERO);

    button->loadTexturePressed("no such frame", Widget::TextureResType::PLIST);
    EXPECT_FALSE(button->isPressedImageLoaded());

    button->loadTextureNormal(normal);
    EXPECT_TRUE(button->isNormalImageLoaded());
    EXPECT_EQ(button->getContentSize(), Size(20, 20));
    auto* source = button->getRendererNormal()->getSprite();
    button->loadTextureNormal(normal);  // same name and kind: not reloaded
    EXPECT_EQ(button->getRendererNormal()->getSprite(), source);

    // The same name as a frame name is another image.
    Texture2D* texture = director->getTextureCache()->addImage(big);
    // The frame is registered under the image's own path, so only the texture kind tells the two
    // loads apart. The 40 x 30 size shows the frame was used.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 40, 30)),
                                                    normal);
    button->loadTextureNormal(normal, Widget::TextureResType::PLIST);
    EXPECT_EQ(button->getContentSize(), Size(40, 30));
    // The frame cache is shared, so the frame is removed before other tests run.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
}

TEST_F(ButtonTest, NineSlicingAndInsetsFollowTheTextures) {
    Button* button = Button::create(normal, pressed, disabled);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    button->setCapInsetsNormalRenderer(Rect(2, 3, 30, 10));
    // Insets are checked per axis against the 20-pixel texture. Horizontally 2 + 30 exceeds 20, so
    // x and width become 0; vertically 3 + 10 fits and is kept.
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(0, 3, 0, 10)));
    button->setCapInsets(Rect(4, 4, 8, 30));
    // setCapInsets reaches the disabled renderer as well: 4 + 8 fits horizontally, but 4 + 30 does
    // not fit vertically.
    EXPECT_TRUE(button->getCapInsetsDisabledRenderer().equals(Rect(4, 0, 8, 0)));
    button->setScale9Enabled(true);
    // Nine-slicing clears ignoreContentAdaptWithSize, and turning nine-slicing off sets it again.
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->ignoreContentAdaptWithSize(true);  // refused while nine-sliced
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
}

TEST_F(ButtonTest, TheTitleTakesItsFontAndTheCloneCopiesAll) {
    Button* button = Button::create(normal, pressed);
    button->setTitleText("Go");
    button->setTitleFontName("DejaVu Sans");  // not a file: a system font
    button->setTitleFontSize(17.9f);
    // The button reports the size as the integer 17, while the label keeps 17.9 as its system font
    // size.
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 17.0f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 17.9f);
    EXPECT_EQ(button->getTitleRenderer()->getSystemFontName(), "DejaVu Sans");
    // A font file name switches the label to a TTF config, whose size is the integer 17.
    button->setTitleFontName(systemFontFile());
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontFilePath, systemFontFile());
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 17);
    button->setTitleColor(Color3B(1, 2, 3));
    button->setZoomScale(0.3f);
    button->setPressedActionEnabled(true);

    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "Button");
    EXPECT_TRUE(copy->isNormalImageLoaded());
    EXPECT_TRUE(copy->isPressedImageLoaded());
    // The original was made with normal and pressed images only, so the copy has no disabled image
    // either.
    EXPECT_FALSE(copy->isDisabledImageLoaded());
    EXPECT_EQ(copy->getTitleText(), "Go");
    EXPECT_EQ(copy->getTitleFontName(), systemFontFile());
    EXPECT_EQ(copy->getTitleColor(), Color3B(1, 2, 3));
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->isPressedActionEnabled());
    // The copy is touch-enabled like the original.
    EXPECT_TRUE(copy->isTouchEnabled());
}

} // namespace
} // namespace kiln::test
