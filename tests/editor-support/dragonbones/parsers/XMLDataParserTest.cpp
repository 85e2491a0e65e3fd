/*
 * Checks that the DragonBones XML reader turns skeleton and texture-atlas documents into the
 * expected data objects. The helpers build the test documents: skeleton wraps a body in a
 * dragonBones root with a chosen frame rate, boneClip adds one bone with one clip and one timeline
 * at 10 frames per second, and frameOf fetches one of that timeline's frames. Each test parses a
 * document and compares fields with values worked out from its attributes. Those values cover
 * millisecond times, lengths divided by the parse scale, angles in radians, defaults for absent or
 * unreadable text, and transforms made relative to parents and to the first key frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "editor-support/dragonbones/DragonBonesTestKit.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "support/LogCapture.h"

namespace dragonBones {
namespace {

// Absolute tolerance for results built from several float subtractions, where EXPECT_FLOAT_EQ's
// relative ULP check would be too strict near zero.
constexpr float kNear = 1e-5f;
// Degrees-to-radians factor (pi / 180), used to write expected skews in the degrees the files use.
constexpr float kDeg = 0.017453292f;

// Owns the parsed result; an empty frameRate leaves the attribute out altogether, so callers can
// test an absent rate as well as a bad one.
std::unique_ptr<DragonBonesData> skeleton(const std::string& body, const std::string& frameRate = "24") {
    // The version attribute is fixed here, so every document built by this helper has the same
    // version.
    std::string xml = "<dragonBones name=\"s\" version=\"2.3\"" +
                      (frameRate.empty() ? std::string() : " frameRate=\"" + frameRate + "\"") + ">" + body +
                      "</dragonBones>";
    return std::unique_ptr<DragonBonesData>(test::parseSkeleton(xml));
}

// One armature with one bone "b" and one clip "a" whose timeline on "b" has
// the given frames.
std::unique_ptr<DragonBonesData> boneClip(const std::string& frames, const std::string& clipAttrs = "duration=\"10\"",
                                          const std::string& timelineAttrs = "") {
    // Runs at 10 frames per second so that one frame is exactly 100 ms, which keeps expected
    // positions and durations round (3 frames give 300).
    return skeleton("<armature name=\"arm\"><bone name=\"b\"><transform x=\"0\" y=\"0\"/></bone>"
                    "<animation name=\"a\" " +
                        clipAttrs + "><timeline name=\"b\" " + timelineAttrs + ">" + frames +
                        "</timeline></animation></armature>",
                    "10");
}

// Reads the first armature's first clip's first timeline; at() throws on a bad index instead of
// reading past the list, and the cast relies on bone timelines holding transform frames.
TransformFrame* frameOf(DragonBonesData* data, size_t index) {
    return static_cast<TransformFrame*>(
        data->armatureDataList[0]->animationDataList[0]->timelineList[0]->frameList.at(index));
}

// Frame counts are converted to milliseconds at the document's rate and rounded: 1 frame at 24 is
// 41.67 and becomes 42, 3 frames at 24 is 125 exactly, 1 frame at 30 is 33.3 and becomes 33. The
// -1 case shows that negatives round to -42, mirroring the positive case.
TEST(XMLDataParserTest, FrameCountsBecomeRoundedMilliseconds) {
    struct Case {
        const char* rate;
        int frames;
        int ms;
    } cases[] = {{"24", 1, 42}, {"24", 3, 125}, {"30", 1, 33}, {"10", 7, 700}, {"24", -1, -42}};
    // A fresh document is parsed for each row, so one row's rate cannot leak into the next.
    for (const Case& c : cases) {
        auto data = skeleton("<armature name=\"a\"><animation name=\"x\" duration=\"" + std::to_string(c.frames) +
                                 "\"/></armature>",
                             c.rate);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->armatureDataList[0]->animationDataList[0]->duration, c.ms)
            << c.frames << " frames at " << c.rate;
    }
}

// At 10 frames per second each 3-frame key lasts 300 ms and starts where the previous one ended.
// The clip lasts 10 frames, or 1000 ms, so the last frame, starting at 600, is stretched to 400.
TEST(XMLDataParserTest, FramesArePlacedOneAfterAnotherAndTheLastFillsTheClip) {
    auto data = boneClip("<frame duration=\"3\"/><frame duration=\"3\"/><frame duration=\"3\"/>");
    ASSERT_TRUE(data);
    int positions[] = {0, 300, 600};
    int durations[] = {300, 300, 400};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frameOf(data.get(), i)->position, positions[i]);
        EXPECT_EQ(frameOf(data.get(), i)->duration, durations[i]);
    }
    // The clip's own frames too.
    auto clip = skeleton("<armature name=\"a\"><animation name=\"x\" duration=\"10\">"
                         "<frame duration=\"4\" event=\"e\"/><frame duration=\"4\" sound=\"s\" action=\"go\"/>"
                         "</animation></armature>",
                         "10");
    const auto& frames = clip->armatureDataList[0]->animationDataList[0]->frameList;
    ASSERT_EQ(frames.size(), 2u);
    // The clip's own frames follow the same rule: the second starts at 4 × 100 = 400 and is
    // stretched to 1000 − 400 = 600.
    EXPECT_EQ(frames[1]->position, 400);
    EXPECT_EQ(frames[1]->duration, 600);
    EXPECT_EQ(frames[0]->event, "e");
    EXPECT_EQ(frames[1]->sound, "s");
    EXPECT_EQ(frames[1]->action, "go");
    // Frames attached to the clip itself, not to a timeline, are tagged as plain frames.
    EXPECT_EQ(frames[0]->frameType, FrameType::FRAME);
}

// Visibility is the inverse of hide. The table separates an absent tweenEasing (10) from a present
// but invalid one such as NaN, null, undefined or empty (20), and from text that cannot be read at
// all, which gives 0.
TEST(XMLDataParserTest, AttributeTextsReadAsTheReadersSay) {
    struct Case {
        const char* attrs;
        bool visible;
        float easing;
    } cases[] = {
        {"", true, 10},                              // absent: no easing given
        {"hide=\"NaN\" tweenEasing=\"NaN\"", true, 20},  // invalid texts
        {"hide=\"2\" tweenEasing=\"0\"", false, 0},      // an integer is a boolean; 0 is a number
        {"hide=\"true\" tweenEasing=\"-1\"", false, -1},
        {"hide=\"false\" tweenEasing=\"null\"", true, 20},
        {"hide=\"undefined\" tweenEasing=\"\"", true, 20},
        {"hide=\"yes\" tweenEasing=\"abc\"", true, 0},   // unreadable: false and 0
    };
    // Each row gets its own single-frame clip, so the only difference between rows is the frame's
    // attribute text.
    for (const Case& c : cases) {
        auto data = boneClip(std::string("<frame duration=\"10\" ") + c.attrs + "/>");
        ASSERT_TRUE(data);
        TransformFrame* frame = frameOf(data.get(), 0);
        EXPECT_EQ(frame->visible, c.visible) << c.attrs;
        EXPECT_EQ(frame->tweenEasing, c.easing) << c.attrs;
    }

    // The two inherit flags default differently when absent: inheritRotation reads as true and
    // inheritScale as false, as bone y shows.
    auto bones = skeleton("<armature name=\"a\"><bone name=\"x\" inheritRotation=\"0\" inheritScale=\"1\"/>"
                          "<bone name=\"y\"/></armature>");
    const auto& list = bones->armatureDataList[0]->boneDataList;
    EXPECT_FALSE(list[0]->inheritRotation);
    EXPECT_TRUE(list[0]->inheritScale);
    EXPECT_TRUE(list[1]->inheritRotation);
    EXPECT_FALSE(list[1]->inheritScale);
}

TEST(XMLDataParserTest, AbsentKeysTakeTheirDefaults) {
    auto data = skeleton("<armature name=\"a\"><bone name=\"b\"><transform x=\"1\"/></bone>"
                         "<skin><slot name=\"s\" parent=\"b\"><display name=\"d\" type=\"image\"/></slot></skin>"
                         "<animation name=\"x\" duration=\"2\"><timeline name=\"b\"><frame duration=\"2\">"
                         "<colorTransform aM=\"50\" rO=\"-3\"/></frame></timeline></animation></armature>");
    ASSERT_TRUE(data);
    ArmatureData* armature = data->armatureDataList[0];
    BoneData* bone = armature->boneDataList[0];
    // The transform gives only x, so y, skews and scales all come from defaults.
    EXPECT_EQ(bone->global.scaleX, 1);  // absent scales are the identity, not 0
    EXPECT_EQ(bone->global.scaleY, 1);
    EXPECT_EQ(bone->parent, "");
    SlotData* slot = armature->skinDataList[0]->slotDataList[0];
    EXPECT_EQ(slot->blendMode, BlendMode::NORMAL);
    EXPECT_EQ(slot->zOrder, 0);
    EXPECT_EQ(armature->skinDataList[0]->name, "");
    AnimationData* clip = armature->animationDataList[0];
    // The clip has no frameRate of its own, so it takes the document's 24.
    EXPECT_EQ(clip->frameRate, 24);
    EXPECT_EQ(clip->playTimes, 0);
    EXPECT_EQ(clip->fadeTime, 0);
    EXPECT_EQ(clip->scale, 1);
    // With no tweenEasing on the clip, the expected value is 30, not 0.
    EXPECT_EQ(clip->tweenEasing, 30);
    EXPECT_TRUE(clip->autoTween);
    TransformTimeline* timeline = clip->timelineList[0];
    EXPECT_EQ(timeline->scale, 1);  // absent: the default, not 0 (it divides)
    EXPECT_EQ(timeline->offset, 0);
    TransformFrame* frame = static_cast<TransformFrame*>(timeline->frameList[0]);
    EXPECT_TRUE(frame->tweenScale);
    EXPECT_EQ(frame->displayIndex, 0);
    EXPECT_EQ(frame->tweenRotate, 0);
    ASSERT_NE(frame->color, nullptr);
    // Multipliers are percentages: aM of 50 becomes 0.5.
    EXPECT_FLOAT_EQ(frame->color->alphaMultiplier, 0.5f);
    EXPECT_EQ(frame->color->redMultiplier, 1);  // absent multipliers leave the colour
    EXPECT_EQ(frame->color->greenMultiplier, 1);
    EXPECT_EQ(frame->color->blueMultiplier, 1);
    // Offsets stay integers as written, and an absent offset is 0.
    EXPECT_EQ(frame->color->redOffset, -3);
    EXPECT_EQ(frame->color->alphaOffset, 0);
}

// An empty, zero or negative document rate gives the clip a rate of 30, so 3 frames become 100 ms;
// the capture must exist before parsing to catch the warning.
TEST(XMLDataParserTest, ZeroOrAbsentRatesAndScalesAreRefused) {
    kiln::test::LogCapture log;
    for (const char* rate : {"", "0", "-5"}) {
        auto data = skeleton("<armature name=\"a\"><animation name=\"x\" duration=\"3\"/></armature>", rate);
        ASSERT_TRUE(data);
        AnimationData* clip = data->armatureDataList[0]->animationDataList[0];
        EXPECT_EQ(clip->frameRate, 30) << "rate '" << rate << "'";
        EXPECT_EQ(clip->duration, 100);
    }
    // Only a line containing "frame rate" counts; the test does not check how many times it is
    // logged.
    bool logged = false;
    for (const std::string& line : log.lines()) {
        logged = logged || line.find("frame rate") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    // A timeline scale of 0 is read as 1, while a nonzero scale such as 0.5 and the offset are
    // kept as written.
    auto zero = boneClip("<frame duration=\"10\"/>", "duration=\"10\"", "scale=\"0\"");
    EXPECT_EQ(zero->armatureDataList[0]->animationDataList[0]->timelineList[0]->scale, 1);
    auto half = boneClip("<frame duration=\"10\"/>", "duration=\"10\"", "scale=\"0.5\" offset=\"0.25\"");
    EXPECT_EQ(half->armatureDataList[0]->animationDataList[0]->timelineList[0]->scale, 0.5f);
    EXPECT_EQ(half->armatureDataList[0]->animationDataList[0]->timelineList[0]->offset, 0.25f);
}

// Parsed with scale 2: positions and pivots are halved, skews become radians, and scale factors
// and bone length are left as written.
TEST(XMLDataParserTest, LengthsAreDividedByTheScaleAndAnglesTurnedIntoRadians) {
    std::string xml = "<dragonBones name=\"s\" version=\"2.3\" frameRate=\"24\"><armature name=\"a\">"
                      "<bone name=\"b\" length=\"40\"><transform x=\"10\" y=\"-4\" skX=\"90\" skY=\"-45\" scX=\"2\" "
                      "scY=\"0.5\"/></bone><skin><slot name=\"s\" parent=\"b\" z=\"3\" blendMode=\"add\">"
                      "<display name=\"d\" type=\"image\"><transform x=\"6\" y=\"8\" pX=\"20\" pY=\"10\"/></display>"
                      "</slot></skin></armature></dragonBones>";
    std::unique_ptr<DragonBonesData> data(test::parseSkeleton(xml, 2));
    ASSERT_TRUE(data);
    BoneData* bone = data->armatureDataList[0]->boneDataList[0];
    // x 10 / 2 = 5 and y −4 / 2 = −2; skew 90° gives pi/2.
    EXPECT_FLOAT_EQ(bone->global.x, 5);
    EXPECT_FLOAT_EQ(bone->global.y, -2);
    EXPECT_FLOAT_EQ(bone->global.skewX, 1.5707963f);
    EXPECT_FLOAT_EQ(bone->global.skewY, -45 * kDeg);
    EXPECT_FLOAT_EQ(bone->global.scaleX, 2);
    EXPECT_FLOAT_EQ(bone->length, 40);  // unscaled
    SlotData* slot = data->armatureDataList[0]->skinDataList[0]->slotDataList[0];
    EXPECT_EQ(slot->blendMode, BlendMode::ADD);
    EXPECT_EQ(slot->zOrder, 3);
    DisplayData* display = slot->displayDataList[0];
    // The display's transform x of 6 halves to 3, and its pivot (20, 10) halves to (10, 5).
    EXPECT_FLOAT_EQ(display->transform.x, 3);
    EXPECT_FLOAT_EQ(display->pivot.x, 10);
    EXPECT_FLOAT_EQ(display->pivot.y, 5);

    // The atlas is also read at scale 2: region x 4 → 2, height 10 → 5, frame x −2 → −1, frame
    // width 24 → 12.
    std::unique_ptr<TextureAtlasData> atlas(test::parseAtlas(
        "<TextureAtlas imagePath=\"a.png\"><SubTexture name=\"t\" x=\"4\" y=\"8\" width=\"20\" height=\"10\" "
        "rotated=\"true\" frameX=\"-2\" frameY=\"-4\" frameWidth=\"24\" frameHeight=\"16\"/>"
        "<SubTexture name=\"u\" width=\"2\" height=\"2\" frameWidth=\"0\" frameHeight=\"4\"/></TextureAtlas>",
        2));
    ASSERT_TRUE(atlas);
    // The atlas carries no name attribute, so its name reads as empty.
    EXPECT_EQ(atlas->name, "");
    EXPECT_EQ(atlas->imagePath, "a.png");
    TextureData* t = atlas->getTextureData("t");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->rotated);
    EXPECT_FLOAT_EQ(t->region.x, 2);
    EXPECT_FLOAT_EQ(t->region.height, 5);
    ASSERT_NE(t->frame, nullptr);
    EXPECT_FLOAT_EQ(t->frame->x, -1);
    EXPECT_FLOAT_EQ(t->frame->width, 12);
    // Sub-texture u gives frameWidth 0, so no frame is made even though frameHeight is 4; with
    // rotated absent it reads as false.
    EXPECT_EQ(atlas->getTextureData("u")->frame, nullptr);  // a frame needs both sizes
    EXPECT_FALSE(atlas->getTextureData("u")->rotated);
}

// Display type names map to kinds: "shape" is stored as IMAGE. Text size keeps only its low 8 bits
// (300 → 44), and width only its low 16 bits (70000 → 4464).
TEST(XMLDataParserTest, DisplaysTextsGridsAndAreasAreRead) {
    auto data = skeleton(
        "<armature name=\"a\"><bone name=\"b\"><rectangle name=\"hit\" width=\"4\" height=\"6\"/>"
        "<ellipse name=\"e\"/></bone><skin name=\"default\"><slot name=\"s\" parent=\"b\" blendMode=\"screen\">"
        "<display name=\"one\" type=\"armature\"/><display name=\"two\" type=\"frame\"/>"
        "<display name=\"three\" type=\"text\"><text bold=\"1\" size=\"300\" width=\"70000\" face=\"Sans\" "
        "text=\"hi\" alignH=\"justify\" alignV=\"center\"><color a=\"255\" r=\"1\" g=\"2\" b=\"3\"/></text></display>"
        "<display name=\"four\" type=\"shape\"><scalingGrid left=\"1\" right=\"2\" top=\"3\" bottom=\"4\"/></display>"
        "</slot></skin><rectangle name=\"r\"/></armature>");
    ASSERT_TRUE(data);
    ArmatureData* armature = data->armatureDataList[0];
    const auto& displays = armature->skinDataList[0]->slotDataList[0]->displayDataList;
    ASSERT_EQ(displays.size(), 4u);
    EXPECT_EQ(displays[0]->type, DisplayType::ARMATURE);
    EXPECT_EQ(displays[1]->type, DisplayType::FRAME);
    EXPECT_EQ(displays[2]->type, DisplayType::TEXT);
    // The "shape" display is expected to be stored as an image.
    EXPECT_EQ(displays[3]->type, DisplayType::IMAGE);
    EXPECT_EQ(armature->skinDataList[0]->slotDataList[0]->blendMode, BlendMode::SCREEN);
    TextData* text = displays[2]->textData;
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->bold);
    EXPECT_FALSE(text->italic);
    EXPECT_EQ(text->size, 300 & 0xFF);
    EXPECT_EQ(text->width, 70000 & 0xFFFF);
    EXPECT_EQ(text->face, "Sans");
    EXPECT_EQ(text->blue, 3);
    EXPECT_EQ(text->alignH, AlignHType::JUSTIFY);
    EXPECT_EQ(text->alignV, AlignVType::CENTER);
    // Only the display with a scalingGrid element has the flag set; the others keep the default
    // false.
    EXPECT_TRUE(displays[3]->scalingGrid);
    EXPECT_EQ(displays[3]->scalingGridBottom, 4);
    EXPECT_FALSE(displays[0]->scalingGrid);
    // Bone b holds its own two areas; the armature-level rectangle r goes to the armature's list,
    // not to the bone's.
    ASSERT_EQ(armature->boneDataList[0]->areaDataList.size(), 2u);
    EXPECT_EQ(armature->boneDataList[0]->areaDataList[0]->areaType, AreaType::RECTANGLE);
    EXPECT_EQ(armature->boneDataList[0]->areaDataList[1]->areaType, AreaType::ELLIPSE);
    EXPECT_EQ(static_cast<RectangleData*>(armature->boneDataList[0]->areaDataList[0])->height, 6);
    ASSERT_EQ(armature->areaDataList.size(), 1u);
}

// Both kinds of area, on a bone and on the armature: name and size as given,
// the transform's lengths and the pivot divided by the scale, angles in
// radians; without a transform, the identity.
template <class Area>
void expectArea(IAreaData* read, AreaType type, const char* name, bool transformed, const std::string& where) {
    // In a void helper, a fatal ASSERT returns from the helper only, so the remaining checks in
    // the caller's loop still run.
    ASSERT_NE(read, nullptr) << where;
    ASSERT_EQ(read->areaType, type) << where;
    auto* area = static_cast<Area*>(read);
    EXPECT_EQ(area->name, name) << where;
    // Width and height are kept as written (8, 6) even though the parse scale is 2, while
    // transform x and y and the pivot are halved: 10 → 5, −4 → −2, pivot (4, 2) → (2, 1).
    EXPECT_FLOAT_EQ(area->width, transformed ? 8 : 0) << where;
    EXPECT_FLOAT_EQ(area->height, transformed ? 6 : 0) << where;
    EXPECT_FLOAT_EQ(area->transform.x, transformed ? 5 : 0) << where;
    EXPECT_FLOAT_EQ(area->transform.y, transformed ? -2 : 0) << where;
    EXPECT_FLOAT_EQ(area->transform.skewX, transformed ? 90 * kDeg : 0) << where;
    EXPECT_FLOAT_EQ(area->transform.skewY, transformed ? -45 * kDeg : 0) << where;
    EXPECT_FLOAT_EQ(area->transform.scaleX, transformed ? 2 : 1) << where;
    // The transform gives no scY, so scaleY is 1 in both shapes.
    EXPECT_FLOAT_EQ(area->transform.scaleY, 1) << where;  // absent: the identity
    EXPECT_FLOAT_EQ(area->pivot.x, transformed ? 2 : 0) << where;
    EXPECT_FLOAT_EQ(area->pivot.y, transformed ? 1 : 0) << where;
}

// The same four areas appear under the bone and directly under the armature, so one table of
// expectations checks both places at scale 2.
TEST(XMLDataParserTest, AreasOfBothKindsReadSizeTransformAndPivotAnywhere) {
    const std::string full = " width=\"8\" height=\"6\"><transform x=\"10\" y=\"-4\" skX=\"90\" skY=\"-45\" "
                             "scX=\"2\" pX=\"4\" pY=\"2\"/>";
    const std::string areas = "<rectangle name=\"r1\"" + full + "</rectangle><ellipse name=\"e1\"" + full +
                              "</ellipse><rectangle name=\"r2\"/><ellipse name=\"e2\"/>";
    // This document has no version attribute, unlike the ones the skeleton helper builds.
    std::string xml = "<dragonBones name=\"s\" frameRate=\"24\"><armature name=\"a\"><bone name=\"b\">" + areas +
                      "</bone>" + areas + "</armature></dragonBones>";
    std::unique_ptr<DragonBonesData> data(test::parseSkeleton(xml, 2));
    ASSERT_TRUE(data);
    ArmatureData* armature = data->armatureDataList[0];
    // Each entry pairs a label for failure messages with the list it checks, so the same loop
    // covers bone and armature areas.
    const std::pair<const char*, std::vector<IAreaData*>*> owners[] = {
        {"bone", &armature->boneDataList[0]->areaDataList}, {"armature", &armature->areaDataList}};
    for (const auto& owner : owners) {
        // Rectangles first, then ellipses, each in file order.
        const std::vector<IAreaData*>& list = *owner.second;
        ASSERT_EQ(list.size(), 4u) << owner.first;
        expectArea<RectangleData>(list[0], AreaType::RECTANGLE, "r1", true, std::string(owner.first) + " r1");
        expectArea<RectangleData>(list[1], AreaType::RECTANGLE, "r2", false, std::string(owner.first) + " r2");
        expectArea<EllipseData>(list[2], AreaType::ELLIPSE, "e1", true, std::string(owner.first) + " e1");
        expectArea<EllipseData>(list[3], AreaType::ELLIPSE, "e2", false, std::string(owner.first) + " e2");
    }
}

// Each channel's value lands in its own field: colour offsets clamped to
// +-255, multipliers as percentages; unreadable values are the defaults.
TEST(XMLDataParserTest, ColourChannelsReadIntoTheirOwnFields) {
    // Channel order in both arrays is alpha, red, green, blue, matching how the fields are
    // gathered below.
    struct Case {
        const char* attrs;
        int offsets[4];         // alpha, red, green, blue
        float multipliers[4];
    } cases[] = {
        {"aO=\"10\" rO=\"-20\" gO=\"30\" bO=\"-40\" aM=\"10\" rM=\"20\" gM=\"30\" bM=\"40\"",
         {10, -20, 30, -40}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"aO=\"256\" rO=\"-256\" gO=\"99999\" bO=\"-99999\" aM=\"0\" rM=\"250\" gM=\"-50\" bM=\"100\"",
         {255, -255, 255, -255}, {0, 2.5f, -0.5f, 1}},
        {"aO=\"x\" rO=\"\" bO=\"-\" aM=\"x\" rM=\"\"", {0, 0, 0, 0}, {1, 1, 1, 1}},
    };
    // Row two shows that offsets are clamped to ±255 while multipliers are not (250 → 2.5, −50 →
    // −0.5). Row three shows that unreadable or absent channels fall back to offset 0 and
    // multiplier 1.
    for (const Case& c : cases) {
        auto data = boneClip(std::string("<frame duration=\"10\"><colorTransform ") + c.attrs + "/></frame>");
        ASSERT_TRUE(data);
        const ColorTransform* color = frameOf(data.get(), 0)->color;
        ASSERT_NE(color, nullptr) << c.attrs;
        // The fields are gathered into arrays in the table's channel order, so one loop compares
        // all four channels.
        const int offsets[] = {color->alphaOffset, color->redOffset, color->greenOffset, color->blueOffset};
        const float multipliers[] = {color->alphaMultiplier, color->redMultiplier, color->greenMultiplier,
                                     color->blueMultiplier};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(offsets[i], c.offsets[i]) << c.attrs << " offset " << i;
            EXPECT_FLOAT_EQ(multipliers[i], c.multipliers[i]) << c.attrs << " multiplier " << i;
        }
    }
    auto text = skeleton("<armature name=\"a\"><skin><slot name=\"s\"><display name=\"t\" type=\"text\">"
                         "<text><color a=\"4\" r=\"3\" g=\"2\" b=\"1\"/></text></display></slot></skin></armature>");
    ASSERT_TRUE(text);
    TextData* read = text->armatureDataList[0]->skinDataList[0]->slotDataList[0]->displayDataList[0]->textData;
    ASSERT_NE(read, nullptr);
    // Text colour channels are stored as given, each in its own field, without percentage scaling.
    EXPECT_EQ((std::vector<int>{read->alpha, read->red, read->green, read->blue}), (std::vector<int>{4, 3, 2, 1}));
}

// Every length of a sub-texture is divided by the atlas scale.
TEST(XMLDataParserTest, EverySubTextureLengthIsDividedByTheScale) {
    // At scale 4: region (4, 8, 20, 10) becomes (1, 2, 5, 2.5), and frame (−2, −4, 24, 16) becomes
    // (−0.5, −1, 6, 4).
    std::unique_ptr<TextureAtlasData> atlas(test::parseAtlas(
        "<TextureAtlas name=\"n\" imagePath=\"a.png\"><SubTexture name=\"t\" x=\"4\" y=\"8\" width=\"20\" "
        "height=\"10\" frameX=\"-2\" frameY=\"-4\" frameWidth=\"24\" frameHeight=\"16\"/></TextureAtlas>",
        4));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->name, "n");
    TextureData* t = atlas->getTextureData("t");
    ASSERT_NE(t, nullptr);
    // The rotated attribute is absent here, so it reads as false.
    EXPECT_FALSE(t->rotated);
    EXPECT_EQ((std::vector<float>{t->region.x, t->region.y, t->region.width, t->region.height}),
              (std::vector<float>{1, 2, 5, 2.5f}));
    ASSERT_NE(t->frame, nullptr);
    EXPECT_EQ((std::vector<float>{t->frame->x, t->frame->y, t->frame->width, t->frame->height}),
              (std::vector<float>{-0.5f, -1, 6, 4}));
}

// Bones are listed child first. The parsed list must put each parent before its children, and each
// local transform is taken from the global one through the parent's.
TEST(XMLDataParserTest, BoneTransformsBecomeRelativeToTheirParents) {
    // Listed child first: the reader sorts parents before children.
    auto data = skeleton("<armature name=\"a\">"
                         "<bone name=\"child\" parent=\"parent\"><transform x=\"30\" y=\"0\"/></bone>"
                         "<bone name=\"parent\" parent=\"grand\"><transform x=\"10\" y=\"0\" scX=\"2\" scY=\"2\"/></bone>"
                         "<bone name=\"grand\"><transform x=\"0\" y=\"0\"/></bone>"
                         "<bone name=\"orphan\" parent=\"missing\"><transform x=\"7\" y=\"0\"/></bone>"
                         "</armature>");
    ArmatureData* armature = data->armatureDataList[0];
    std::vector<std::string> order;
    for (BoneData* bone : armature->boneDataList) {
        order.push_back(bone->name);
    }
    // Roots come first, including orphan, whose parent does not exist. The parent follows, and the
    // child comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"grand", "orphan", "parent", "child"}));
    BoneData* child = armature->getBoneData("child");
    // The parent's global x is 10 with scale 2, so the child's global 30 becomes (30 − 10) / 2 =
    // 10 in the parent's space.
    EXPECT_NEAR(child->transform.x, 10, kNear);  // (30 − 10) / 2
    EXPECT_NEAR(child->transform.y, 0, kNear);
    EXPECT_NEAR(child->global.x, 30, kNear);
    EXPECT_NEAR(armature->getBoneData("orphan")->transform.x, 7, kNear);  // a missing parent: a root
}

// The first key frame, minus the setup pose, becomes the timeline's origin; later frames are
// stored relative to the first.
TEST(XMLDataParserTest, KeyFramesBecomeRelativeToTheSetupPoseAndTheFirstFrame) {
    auto data = boneClip("<frame duration=\"5\"><transform x=\"10\" y=\"4\" skX=\"30\" skY=\"30\" scX=\"2\" "
                         "scY=\"1\" pX=\"2\" pY=\"2\"/></frame>"
                         "<frame duration=\"5\"><transform x=\"16\" y=\"4\" skX=\"60\" skY=\"60\" scX=\"3\" "
                         "scY=\"1\" pX=\"5\" pY=\"2\"/></frame>");
    TransformTimeline* timeline = data->armatureDataList[0]->animationDataList[0]->timelineList[0];
    EXPECT_TRUE(timeline->transformed);
    EXPECT_NEAR(timeline->originTransform.x, 10, kNear);
    EXPECT_NEAR(timeline->originTransform.skewX, 30 * kDeg, kNear);
    // Setup scale 1 is subtracted: 2 − 1 = 1. Position and skew subtract the setup's zero and stay
    // 10 and 30°.
    EXPECT_NEAR(timeline->originTransform.scaleX, 1, kNear);  // 2 − the bone's 1
    EXPECT_NEAR(timeline->originPivot.x, 2, kNear);
    TransformFrame* first = frameOf(data.get(), 0);
    TransformFrame* second = frameOf(data.get(), 1);
    EXPECT_NEAR(first->transform.x, 0, kNear);
    EXPECT_NEAR(first->transform.skewX, 0, kNear);
    EXPECT_NEAR(first->transform.scaleX, 0, kNear);
    // The second frame minus the first: x 16 − 10 = 6, skew 60° − 30° = 30°, scale 3 − 2 = 1,
    // pivot 5 − 2 = 3.
    EXPECT_NEAR(second->transform.x, 6, kNear);
    EXPECT_NEAR(second->transform.skewY, 30 * kDeg, kNear);
    EXPECT_NEAR(second->transform.scaleX, 1, kNear);
    EXPECT_NEAR(second->pivot.x, 3, kNear);
    EXPECT_NEAR(second->global.x, 16, kNear);  // as the file gives it
    // Bone b has a timeline in this clip, so no timeline name is listed as hidden.
    EXPECT_TRUE(data->armatureDataList[0]->animationDataList[0]->hideTimelineNameList.empty());
}

// The second frame's skew is stored relative to the first. With no tweenRotate it takes the
// shorter way: 170° → −170° is +20, not −340. With tweenRotate n, whole turns push it that way:
// 40° → 10° with n = 1 is −30 + 360 = 330. With n = −1 and 10° → 40° it is 30 − 360 = −330.
TEST(XMLDataParserTest, RotationsUnwrapTheShorterWayOrByTheExtraTurns) {
    struct Case {
        const char* firstAttrs;
        float first;
        float second;
        float expected;  // the second frame's stored skew, degrees
    } cases[] = {
        {"", 170, -170, 20},                // the shorter way, not −340
        {"", -170, 170, -20},
        {"tweenRotate=\"1\"", 40, 10, 330},  // smaller next skew: one turn added
        {"tweenRotate=\"2\"", 40, 10, 690},  // two turns
        {"tweenRotate=\"1\"", 10, 40, 30},   // already turning that way
        {"tweenRotate=\"-1\"", 10, 40, -330},
        {"tweenRotate=\"-2\"", 10, 40, -690},
    };
    for (const Case& c : cases) {
        // std::to_string writes six decimals (170 becomes "170.000000"), which the reader must
        // parse as plain numbers.
        auto data = boneClip("<frame duration=\"5\" " + std::string(c.firstAttrs) + "><transform skX=\"" +
                             std::to_string(c.first) + "\" skY=\"" + std::to_string(c.first) +
                             "\"/></frame><frame duration=\"5\"><transform skX=\"" + std::to_string(c.second) +
                             "\" skY=\"" + std::to_string(c.second) + "\"/></frame>");
        EXPECT_NEAR(frameOf(data.get(), 0)->transform.skewX, 0, kNear) << c.firstAttrs;
        // The tolerance is wider than kNear because 690° is about 12 radians, where float error is
        // larger.
        EXPECT_NEAR(frameOf(data.get(), 1)->transform.skewX, c.expected * kDeg, 1e-4) << c.firstAttrs << " " << c.first;
        EXPECT_NEAR(frameOf(data.get(), 1)->transform.skewY, c.expected * kDeg, 1e-4);
    }
}

// The parent's origin is 200 − 100 = 100. With the parent at 200, a child at 230 sits 30 into it,
// the same as in the setup pose, so its origin is 0. A child at 130 sits −70 into it, and −70 − 30
// = −100.
TEST(XMLDataParserTest, ChildFramesAreTakenRelativeToTheAnimatedParent) {
    // The parent moves by 100 in the clip; a child that keeps its place in
    // its parent has no offset of its own, one that keeps its world place has −100.
    auto make = [](const char* childX) {
        return skeleton(std::string("<armature name=\"a\">"
                                    "<bone name=\"p\"><transform x=\"100\" y=\"0\"/></bone>"
                                    "<bone name=\"c\" parent=\"p\"><transform x=\"130\" y=\"0\"/></bone>"
                                    "<bone name=\"still\"/>"
                                    "<animation name=\"m\" duration=\"2\">"
                                    "<timeline name=\"p\"><frame duration=\"2\"><transform x=\"200\" y=\"0\"/></frame></timeline>"
                                    "<timeline name=\"c\"><frame duration=\"2\"><transform x=\"") +
                            childX + "\" y=\"0\"/></frame></timeline></animation></armature>");
    };
    auto follows = make("230");
    AnimationData* clip = follows->armatureDataList[0]->animationDataList[0];
    EXPECT_NEAR(clip->getTimeline("p")->originTransform.x, 100, kNear);
    EXPECT_NEAR(clip->getTimeline("c")->originTransform.x, 0, kNear);
    // Bone still has no timeline in the clip, so its name is listed as hidden.
    EXPECT_EQ(clip->hideTimelineNameList, std::vector<std::string>{"still"});
    auto stays = make("130");
    EXPECT_NEAR(stays->armatureDataList[0]->animationDataList[0]->getTimeline("c")->originTransform.x, -100, kNear);
}

// The armature, one bone, slot, display, animation, timeline and frame all lack names or
// durations, and bones x and y each name the other as parent. Parsing still ends, keeps all three
// bones, and reads missing text as empty and the missing duration as 0.
TEST(XMLDataParserTest, RequiredAttributesMissingReadAsEmptyAndParentCyclesEnd) {
    auto data = skeleton("<armature><bone parent=\"x\"/><bone name=\"x\" parent=\"y\"/><bone name=\"y\" parent=\"x\"/>"
                         "<skin><slot><display/></slot></skin><animation><timeline><frame/></timeline></animation>"
                         "</armature>");
    ASSERT_TRUE(data);
    ArmatureData* armature = data->armatureDataList[0];
    EXPECT_EQ(armature->name, "");
    // All three bones are kept, including the unnamed one and the pair whose parents loop.
    EXPECT_EQ(armature->boneDataList.size(), 3u);
    EXPECT_EQ(armature->skinDataList[0]->slotDataList[0]->displayDataList[0]->name, "");
    EXPECT_EQ(armature->animationDataList[0]->duration, 0);
}

} // namespace
} // namespace dragonBones
