/*
 * Tests the colour conversions in ControlUtils and the ControlColourPicker panel, which combines a
 * hue ring (ControlHuePicker) with a saturation and brightness picker returned by getcolourPicker.
 * The fixture places the panel at (480, 320) in the scene. The ExtensionFixture touch helpers
 * (down, move, up, tap) drive it, and EventRecorder collects the VALUE_CHANGED events sent by the
 * panel or one of its pickers. The tests cover reference ownership and how touch positions map to
 * hue, saturation and brightness. They also show that setColor moves the markers without events,
 * that the slider callbacks ignore wrong senders, what the ring draws, and that create fails when
 * the sprite sheet lacks the panel frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ExtensionTestSupport.h"
#include "extensions/ControlColourPicker.h"
#include "extensions/ControlHuePicker.h"
#include "extensions/ControlSaturationBrightnessPicker.h"
#include "extensions/ControlUtils.h"
#include "platform/FileUtils.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"

namespace kiln::test {
namespace {

using extension::Control;
using extension::ControlColourPicker;
using extension::ControlUtils;
using extension::HSV;
using extension::RGBA;
using ET = Control::EventType;

TEST(ControlUtilsTest, HsvRoundTrips) {
    const struct {
        // Colour channels are in the range 0 to 1, and hue is in degrees.
        double r, g, b;
        double hue;  // -1: no hue
    } colours[] = {
        {1, 0, 0, 0},     {1, 1, 0, 60},   {0, 1, 0, 120},       {0, 1, 1, 180},     {0, 0, 1, 240},
        {1, 0, 1, 300},   {0.8, 0.2, 0.4, 340}, {0.1, 0.5, 0.3, 150}, {0.25, 0.5, 1, 220},
        {0, 0, 0, -1},    {0.5, 0.5, 0.5, -1}, {1, 1, 1, -1},
    };
    // Every colour is converted to HSV and back, and the hue and all channels are checked to
    // within 1e-9.
    for (const auto& c : colours) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        HSV hsv = ControlUtils::HSVfromRGB(RGBA{c.r, c.g, c.b, 1});
        // Greys, where r = g = b, must give a hue of -1 rather than NaN.
        EXPECT_FALSE(std::isnan(hsv.h));
        // For example, (0.8, 0.2, 0.4) has red as its maximum, so hue = 60 * (0.2 - 0.4) / 0.6 =
        // -20, which wraps to 340.
        EXPECT_NEAR(hsv.h, c.hue, 1e-9);
        RGBA back = ControlUtils::RGBfromHSV(hsv);
        EXPECT_NEAR(back.r, c.r, 1e-9);
        EXPECT_NEAR(back.g, c.g, 1e-9);
        EXPECT_NEAR(back.b, c.b, 1e-9);
        // Alpha passes through the round trip as 1.
        EXPECT_EQ(back.a, 1);
    }
    // No saturation is the grey of the value, whatever the hue.
    RGBA white = ControlUtils::RGBfromHSV(HSV{120, 0, 1});
    // Each channel comes back as 1, so the three sum to 3.
    EXPECT_EQ(white.r + white.g + white.b, 3);

    // The union runs from x -5 to 10 and y 0 to 25, so its origin is (-5, 0) and its size is (15,
    // 25).
    Rect u = ControlUtils::RectUnion(Rect(0, 0, 10, 10), Rect(-5, 5, 10, 20));
    EXPECT_EQ(u.origin, Vec2(-5, 0));
    EXPECT_EQ(u.size, Size(15, 25));
}

// The panel centred at (480, 320); its ring and disc are centred 10 points
// left of that, at (470, 320).
class ColourPickerTest : public ExtensionFixture {
protected:
    // A failed create returns null unchanged, so the test's ASSERT catches it.
    ControlColourPicker* makePicker() {
        ControlColourPicker* picker = ControlColourPicker::create();
        if (picker) {
            picker->setPosition(Vec2(480, 320));
            scene->addChild(picker);
        }
        return picker;
    }
    // The centre of the ring and disc in scene coordinates.
    static constexpr float cx = 470;
    static constexpr float cy = 320;
};

TEST_F(ColourPickerTest, PanelIsAutoreleasedAndOwnsItsPickers) {
    // This panel is created without makePicker, so only the test's own retain keeps it alive.
    ControlColourPicker* picker = ControlColourPicker::create();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getContentSize(), Size(196, 176));
    picker->retain();
    frame();  // drains the pool
    // A count of 1 after the pool drains shows create returned an autoreleased object.
    EXPECT_EQ(picker->getReferenceCount(), 1u);
    // Kept by the retaining setter and as a child, nothing more.
    extension::ControlHuePicker* hue = picker->getHuePicker();
    // The hue ring's count of 2 is the retaining setter plus the child link.
    EXPECT_EQ(hue->getReferenceCount(), 2u);
    EXPECT_EQ(picker->getcolourPicker()->getReferenceCount(), 2u);
    hue->retain();
    picker->release();
    // The test's retain keeps the ring alive, so its count can be read after the panel has
    // released it.
    EXPECT_EQ(hue->getReferenceCount(), 1u);  // the panel is gone and let go
    hue->release();
}

TEST_F(ColourPickerTest, HueRingTakesTouchesInItsBandAndReadsTheAngle) {
    ControlColourPicker* picker = makePicker();
    ASSERT_NE(picker, nullptr);
    EventRecorder* rec = EventRecorder::create();
    rec->listen(picker, ET::VALUE_CHANGED);
    extension::ControlHuePicker* ring = picker->getHuePicker();
    // The disc above the ring claims the touches within its radius (60).
    EventRecorder* ringEvents = EventRecorder::create();
    ringEvents->listen(ring, ET::VALUE_CHANGED);

    // Each case is an offset from the ring centre, whether the ring handles the touch, and the hue
    // expected if it does.
    const struct {
        float dx, dy;
        bool taken;
        float hue;
    } cases[] = {
        {-70, 0, true, 0},  {0, -70, true, 90}, {70, 0, true, 180}, {0, 70, true, 270},
        {-62, 0, true, 0}, {0, 79, true, 270}, {0, 81, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // Both recorders are cleared so each case counts only its own tap.
        rec->events.clear();
        ringEvents->events.clear();
        down(cx + c.dx, cy + c.dy);
        up(cx + c.dx, cy + c.dy);
        EXPECT_EQ(ringEvents->events.size(), c.taken ? 1u : 0u);
        EXPECT_EQ(rec->events.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            // The hue is reduced modulo 360, so a reading of 360 compares equal to the expected 0.
            float hue = std::fmod(ring->getHue(), 360.0f);
            EXPECT_NEAR(hue, c.hue, 0.01);
            EXPECT_NEAR(picker->getHSV().h, ring->getHue(), 0.01);
            // The marker sits under the finger's direction, on the ring.
            Vec2 marker = ring->getSlider()->getPosition() - Vec2(-10, 0);
            float turn = std::atan2(marker.y, marker.x) - std::atan2(c.dy, c.dx);
            // A cosine of 1 means the marker lies in the same direction as the touch, and
            // comparing cosines avoids wraparound at ±180 degrees.
            EXPECT_NEAR(std::cos(turn), 1, 1e-4);
            // The marker always sits at radius 65, whether the touch was 62 or 79 out.
            EXPECT_NEAR(marker.length(), 65, 0.01);
        }
    }
}

TEST_F(ColourPickerTest, DiscGivesSaturationAndBrightness) {
    ControlColourPicker* picker = makePicker();
    ASSERT_NE(picker, nullptr);
    EventRecorder* rec = EventRecorder::create();
    rec->listen(picker, ET::VALUE_CHANGED);
    extension::ControlSaturationBrightnessPicker* disc = picker->getcolourPicker();
    // The box spans x -35..24 and y -25..35 in the panel.
    down(480 - 35, 320 + 35);
    // The top-left corner of the box gives full saturation and full brightness.
    EXPECT_NEAR(disc->getSaturation(), 1, 1e-5);
    EXPECT_NEAR(disc->getBrightness(), 1, 1e-5);
    move(480 + 24, 320 - 25);
    // At the bottom-right corner, the box is 59 wide and 60 tall. Saturation falls left to right
    // to 1 - 59 / 60 = 1/60, and brightness falls to 0.
    EXPECT_NEAR(disc->getSaturation(), 1.0f / 60, 1e-5);
    EXPECT_NEAR(disc->getBrightness(), 0, 1e-5);
    // The press and the move each send one event.
    EXPECT_EQ(rec->events.size(), 2u);
    // Inside the disc, outside the box: the nearest box edge's values, while
    // the marker follows the finger.
    move(cx - 55, cy);
    // The touch is at panel x -65, left of the box's edge at -35, so saturation is 1. At panel y
    // 0, brightness is (0 - (-25)) / 60 = 25/60.
    EXPECT_NEAR(disc->getSaturation(), 1, 1e-5);
    EXPECT_NEAR(disc->getBrightness(), 25.0f / 60, 1e-5);
    EXPECT_NEAR(disc->getSlider()->getPosition().x, -65, 1e-3);
    EXPECT_NEAR(disc->getSlider()->getPosition().y, 0, 1e-3);
    up(cx - 55, cy);
    // Releasing the touch sends a third event. The panel's HSV then carries the disc's values.
    EXPECT_EQ(rec->events.size(), 3u);
    EXPECT_NEAR(picker->getHSV().s, 1, 1e-5);
    EXPECT_NEAR(picker->getHSV().v, 25.0 / 60, 1e-5);
}

TEST_F(ColourPickerTest, SettingTheColourMovesTheMarkersSilently) {
    ControlColourPicker* picker = makePicker();
    ASSERT_NE(picker, nullptr);
    EventRecorder* rec = EventRecorder::create();
    rec->listen(picker, ET::VALUE_CHANGED);
    // setColor sends no VALUE_CHANGED, because the check is made right after it.
    picker->setColor(Color3B(0, 255, 0));
    EXPECT_TRUE(rec->events.empty());
    EXPECT_NEAR(picker->getHuePicker()->getHue(), 120, 1e-3);
    // The disc's background is tinted with the pure hue, which for green is the colour itself.
    EXPECT_EQ(picker->getcolourPicker()->getBackground()->getColor(), Color3B(0, 255, 0));
    // A grey has no hue: the ring keeps its hue, the values give the grey.
    picker->setColor(Color3B(128, 128, 128));
    // A grey carries no hue, so the ring keeps the hue of 120 from green. Only the saturation and
    // value change.
    EXPECT_NEAR(picker->getHuePicker()->getHue(), 120, 1e-3);
    EXPECT_FALSE(std::isnan(picker->getHSV().h));
    EXPECT_NEAR(picker->getHSV().s, 0, 1e-9);

    picker->setEnabled(false);
    // Disabling the panel disables the ring and dims its marker to opacity 128.
    EXPECT_FALSE(picker->getHuePicker()->isEnabled());
    EXPECT_EQ(picker->getHuePicker()->getSlider()->getOpacity(), 128);
    tap(cx - 70, cy);
    // A tap on the disabled ring sends nothing.
    EXPECT_TRUE(rec->events.empty());
}

// Scripts may hand the slider callbacks any sender: only a picker of the
// right kind changes the colour.
TEST_F(ColourPickerTest, SliderCallbacksIgnoreSendersOfAnotherKind) {
    ControlColourPicker* picker = makePicker();
    ASSERT_NE(picker, nullptr);
    picker->setColor(Color3B(0, 255, 0));
    // The HSV values after setting green are the baseline that the ignored calls must leave alone.
    const double hue = picker->getHSV().h;
    const double saturation = picker->getHSV().s;
    Node* stranger = Node::create();
    // A plain Node is rejected by both callbacks. The disc is rejected as a sender for the hue
    // callback.
    picker->hueSliderValueChanged(stranger, ET::VALUE_CHANGED);
    picker->colourSliderValueChanged(stranger, ET::VALUE_CHANGED);
    picker->hueSliderValueChanged(picker->getcolourPicker(), ET::VALUE_CHANGED);
    EXPECT_DOUBLE_EQ(hue, picker->getHSV().h);
    EXPECT_DOUBLE_EQ(saturation, picker->getHSV().s);
    picker->getHuePicker()->setHue(240);
    // The callback reads the hue from the ring it was given, which here is the 240 just set.
    picker->hueSliderValueChanged(picker->getHuePicker(), ET::VALUE_CHANGED);
    EXPECT_NEAR(picker->getHSV().h, 240, 1e-3);
}

TEST_F(ColourPickerTest, DrawsTheRingFromTheSheet) {
    makePicker();
    // One frame is rendered before the pixels are read. Each check allows a tolerance of 40 per
    // channel.
    frame();
    // Hue 90 lies below the ring's centre, 180 right of it, 270 above it.
    EXPECT_TRUE(pixelIs(static_cast<int>(cx), static_cast<int>(cy) - 70, rgb(128, 255, 0), 40));
    // Hue 180 is cyan.
    EXPECT_TRUE(pixelIs(static_cast<int>(cx) + 70, static_cast<int>(cy), rgb(0, 255, 255), 40));
    EXPECT_TRUE(pixelIs(static_cast<int>(cx), static_cast<int>(cy) + 70, rgb(128, 0, 255), 40));
    // The disc under the default colour (hue 0, black): dark at the bottom.
    EXPECT_TRUE(pixelIs(static_cast<int>(cx), static_cast<int>(cy) - 50, rgb(0, 0, 0), 30));
}

TEST_F(ColourPickerTest, MissingPanelFrameFailsInitialisation) {
    // A sheet whose list lacks the panel frame, found before the real one.
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // The test writes a copy of the sheet whose list lacks the panel background frame, as
    // described above.
    FileUtils* files = FileUtils::getInstance();
    // The sheet's frames are removed from the cache, so create has to load the sheet again from
    // disk.
    cache->removeSpriteFramesFromFile(ControlColourPicker::kSpriteSheetPlist);
    std::string plist = files->getStringFromFile(ControlColourPicker::kSpriteSheetPlist);
    size_t at = plist.find("<key>menuColourPanelBackground.png</key>");
    ASSERT_NE(at, std::string::npos);
    // Only the key is renamed. The sheet is otherwise the same, so the failure can come only from
    // the missing frame.
    plist.replace(at, std::string("<key>menuColourPanelBackground.png</key>").size(), "<key>renamed.png</key>");
    std::filesystem::create_directories(folder.file("extensions"));
    // The edited list and a copy of the real image are placed in the test folder, under the same
    // relative paths.
    writeText(folder.file(ControlColourPicker::kSpriteSheetPlist), plist);
    std::filesystem::copy_file(files->fullPathForFilename(ControlColourPicker::kSpriteSheetImage),
                               folder.file(ControlColourPicker::kSpriteSheetImage));
    // The folder is added at the front of the search path, so its edited list is found first.
    files->addSearchPath(folder.path(), true);
    // Cached path lookups are dropped, so the next load resolves to the folder's copy.
    files->purgeCachedEntries();
    EXPECT_EQ(ControlColourPicker::create(), nullptr);
    // The edited sheet's frames are removed again, so they do not stay in the shared cache.
    cache->removeSpriteFramesFromFile(ControlColourPicker::kSpriteSheetPlist);
}

} // namespace
} // namespace kiln::test
