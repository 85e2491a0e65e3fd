/*
 * Checks the check box widget on a live scene: taps toggle its selection, its callbacks arrive in
 * a fixed order, its state changes swap the visible images, and its size and clone come from the
 * background. The fixture writes one solid-coloured PNG per image, so reading a screen pixel shows
 * which image is drawn there.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "scene/Sprite.h"
#include "ui/CheckBox.h"

namespace kiln::test {
namespace {

using ui::CheckBox;
using ui::Widget;

class CheckBoxTest : public UiFixture {
public:
    CheckBoxTest() {
        // Each image gets its own colour so a pixel check names the drawn image; the crosses are
        // 10 x 10, half the 20 x 20 boxes, so a box's edge still shows around its cross.
        writeSolidPng(box, 20, 20, Color4B(255, 0, 0, 255));
        writeSolidPng(boxPressed, 20, 20, Color4B(0, 255, 0, 255));
        writeSolidPng(cross, 10, 10, Color4B(255, 255, 255, 255));
        writeSolidPng(boxDisabled, 20, 20, Color4B(0, 0, 255, 255));
        writeSolidPng(crossDisabled, 10, 10, Color4B(255, 255, 0, 255));
        writeSolidPng(bigBox, 30, 40, Color4B(255, 0, 255, 255));
    }
    // The folder is declared before the paths, so it exists when each path's initializer asks it
    // for a file name.
    TempFolder folder;
    std::string box = folder.file("box.png");
    std::string boxPressed = folder.file("box-pressed.png");
    std::string cross = folder.file("cross.png");
    std::string boxDisabled = folder.file("box-disabled.png");
    std::string crossDisabled = folder.file("cross-disabled.png");
    std::string bigBox = folder.file("big-box.png");
};

TEST_F(CheckBoxTest, EachTapTogglesAfterTheBaseCallbacks) {
    CheckBox* checkBox = CheckBox::create(box, boxPressed, cross, boxDisabled, crossDisabled);
    checkBox->setPosition(Vec2(100, 100));
    scene->addChild(checkBox);
    EXPECT_FALSE(checkBox->isSelected());
    EXPECT_FALSE(checkBox->getFrontCrossRenderer()->isVisible());
    std::vector<std::string> events;
    // Only ENDED is recorded, so each tap adds exactly one touch entry to the shared log.
    checkBox->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) {
            events.push_back("ended");
        }
    });
    checkBox->addClickEventListener([&](Ref*) { events.push_back("click"); });
    checkBox->addEventListener([&](Ref*, CheckBox::EventType type) {
        events.push_back(type == CheckBox::EventType::SELECTED ? "selected" : "unselected");
    });
    std::vector<int> editorCodes;
    checkBox->addCCSEventListener([&](Ref*, int code) { editorCodes.push_back(code); });

    // A frame must run before the first pixel read, or nothing is drawn yet.
    frame();
    EXPECT_TRUE(pixelIs(100, 100, rgb(255, 0, 0)));
    tap(100, 100);
    frame();
    // The 10 x 10 cross is centred on the 20 x 20 box at (100, 100), so the centre pixel turns
    // from the red box to the white cross once it is selected.
    EXPECT_TRUE(pixelIs(100, 100, rgb(255, 255, 255)));  // the cross
    tap(100, 100);
    // Per tap, the touch end and click listeners fire before the selection listener; the first tap
    // selects and the second unselects.
    EXPECT_EQ(events, (std::vector<std::string>{"ended", "click", "selected", "ended", "click", "unselected"}));
    // The editor listener gets one code per tap: 0 on the first, 1 on the second.
    EXPECT_EQ(editorCodes, (std::vector<int>{0, 1}));
    // The box spans 90..110 on both axes, so (300, 300) misses it and adds no entry to the log.
    tap(300, 300);  // outside: nothing
    EXPECT_EQ(events.size(), 6u);
}

TEST_F(CheckBoxTest, StatesSwapTheImagesAndKeepTheCross) {
    CheckBox* checkBox = CheckBox::create(box, boxPressed, cross, boxDisabled, crossDisabled);
    checkBox->setPosition(Vec2(100, 100));
    scene->addChild(checkBox);
    checkBox->setSelected(true);
    EXPECT_TRUE(checkBox->getFrontCrossRenderer()->isVisible());
    // Holding a touch down on a selected box swaps the normal background for the pressed one,
    // while the cross stays.
    down(100, 100);
    EXPECT_FALSE(checkBox->getBackGroundRenderer()->isVisible());
    EXPECT_TRUE(checkBox->getBackGroundSelectedRenderer()->isVisible());
    EXPECT_TRUE(checkBox->getFrontCrossRenderer()->isVisible());
    // The touch is cancelled, not ended, so the selection does not toggle before the box is
    // disabled.
    cancel(100, 100);
    // Turning brightness off shows the disabled background and the disabled cross, which takes the
    // normal cross's place.
    checkBox->setBright(false);
    EXPECT_TRUE(checkBox->getBackGroundDisabledRenderer()->isVisible());
    EXPECT_TRUE(checkBox->getFrontCrossDisabledRenderer()->isVisible());
    EXPECT_FALSE(checkBox->getFrontCrossRenderer()->isVisible());
    frame();
    EXPECT_TRUE(pixelIs(100, 100, rgb(255, 255, 0)));
    // (92, 92) lies inside the 90..110 box but outside the 95..105 cross, so it shows the blue
    // disabled background, while the centre shows the yellow disabled cross.
    EXPECT_TRUE(pixelIs(92, 92, rgb(0, 0, 255)));
    checkBox->setBright(true);
    EXPECT_TRUE(checkBox->getBackGroundRenderer()->isVisible());
    EXPECT_TRUE(checkBox->getFrontCrossRenderer()->isVisible());
    EXPECT_FALSE(checkBox->getFrontCrossDisabledRenderer()->isVisible());
}

TEST_F(CheckBoxTest, OnlyTheBackgroundSizesTheWidget) {
    CheckBox* checkBox = CheckBox::create(box, boxPressed, cross, boxDisabled, crossDisabled);
    EXPECT_EQ(checkBox->getContentSize(), Size(20, 20));
    // A cross larger than the box leaves the content size at the background's 20 x 20.
    checkBox->loadTextureFrontCross(bigBox);
    EXPECT_EQ(checkBox->getContentSize(), Size(20, 20));
    checkBox->loadTextureBackGround(bigBox);
    EXPECT_EQ(checkBox->getContentSize(), Size(30, 40));
    checkBox->setSelected(true);
    // The clone is checked after a selection and a new background, so it must carry both the
    // selected state and the 30 x 40 size.
    auto* copy = dynamic_cast<CheckBox*>(checkBox->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_EQ(copy->getContentSize(), Size(30, 40));
    EXPECT_EQ(copy->getDescription(), "CheckBox");
}

} // namespace
} // namespace kiln::test
