/*
 * Checks that the armature data reader loads JSON, ExportJson, binary csb (plain and zlib) and XML
 * into the same records, and pins down where the formats part: version thresholds, defaults for
 * missing members, the order members are read in, positional reads in the binary form, and XML
 * attributes. The fixture clears the shared registry around each test, writes each document into a
 * temporary folder and loads it synchronously through the ArmatureDataManager singleton. The
 * armature and track helpers look records up again in the manager. Several tests compare a text
 * dump of the records, so one expected string covers every format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SpriteFixtures.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/support/ArmatureFixtures.h"

namespace kiln {
namespace {

using namespace kilnstudio;

class DataReaderFormatsTest : public ::testing::Test {
protected:
    // Records live in the manager singleton, so they are reset on both sides to keep one test's
    // names out of the next.
    void SetUp() override { test::resetArmatureRegistry(); }
    void TearDown() override { test::resetArmatureRegistry(); }

    // Writes the file and loads it synchronously.
    void load(const std::string& fileName, const std::string& content) {
        // The file sits in the temporary folder, so paths inside the document resolve against it,
        // as the particle path check (folder.path() + "/fire.plist") shows.
        const std::string path = folder.file(fileName);
        test::writeText(path, content);
        ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    }

    ArmatureData* armature(const std::string& name = "hero") {
        return ArmatureDataManager::getInstance()->getArmatureData(name);
    }
    MovementBoneData* track(const std::string& movement, const std::string& bone,
                            const std::string& name = "hero") {
        // Each lookup step can fail: a missing animation or movement yields null instead of a
        // dereference.
        AnimationData* animation = ArmatureDataManager::getInstance()->getAnimationData(name);
        MovementData* m = animation ? animation->getMovement(movement) : nullptr;
        return m ? m->getMovementBoneData(bone) : nullptr;
    }

    test::TempFolder folder;
};

// The dump every format of the hero spec must produce, four-decimal formatting included; any
// differing field fails that file's case.
const char* const kHeroRecords =
    "armature hero version=0.1000\n"
    " bone arm parent=body x=0.0000 y=0.0000 z=2 kX=0.0000 kY=0.0000 cX=1.0000 cY=1.0000 turns=0.0000\n"
    "  display type=0 name=arm.png skin x=0.0000 y=0.0000 z=0 kX=0.0000 kY=0.0000 cX=1.0000 cY=1.0000 "
    "turns=0.0000\n"
    "  display type=1 name=weapon\n"
    " bone body parent= x=0.0000 y=0.0000 z=1 kX=0.0000 kY=0.0000 cX=1.0000 cY=1.0000 turns=0.0000\n"
    "  display type=0 name=body.png skin x=0.0000 y=0.0000 z=0 kX=0.0000 kY=0.0000 cX=1.0000 cY=1.0000 "
    "turns=0.0000\n"
    "  display type=0 name=body_alt.png skin x=0.0000 y=0.0000 z=0 kX=0.0000 kY=0.0000 cX=1.0000 "
    "cY=1.0000 turns=0.0000\n"
    "animation hero order=walk;idle;\n"
    " movement walk dr=10 to=6 drTW=20 loop=1 easing=0 scale=1.0000\n"
    "  track arm delay=0.0000 scale=1.0000 duration=5.0000\n"
    "   frame at=0 dr=5 x=3.0000 y=0.0000 z=3 kX=0.0000 kY=0.0000 cX=1.5000 cY=1.0000 turns=0.0000 dI=0 "
    "easing=0 tween=1 evt= blend=1/771\n"
    "   frame at=5 dr=5 x=3.0000 y=0.0000 z=3 kX=0.0000 kY=0.0000 cX=1.5000 cY=1.0000 turns=0.0000 dI=0 "
    "easing=0 tween=1 evt= blend=1/771\n"
    "  track body delay=0.0000 scale=1.0000 duration=10.0000\n"
    "   frame at=0 dr=5 x=0.0000 y=0.0000 z=0 kX=0.0000 kY=0.0000 cX=1.0000 cY=1.0000 turns=0.0000 dI=0 "
    "easing=0 tween=1 evt= blend=1/771\n"
    "   frame at=5 dr=5 x=10.0000 y=4.0000 z=0 kX=0.5000 kY=-0.5000 cX=1.0000 cY=1.0000 turns=0.0000 dI=1 "
    "easing=4 tween=1 evt=step blend=1/771\n"
    "   frame at=10 dr=5 x=10.0000 y=4.0000 z=0 kX=0.5000 kY=-0.5000 cX=1.0000 cY=1.0000 turns=0.0000 "
    "dI=1 easing=4 tween=1 evt= blend=1/771\n"
    " movement idle dr=1 to=0 drTW=0 loop=0 easing=0 scale=1.0000\n"
    "  track body delay=0.0000 scale=1.0000 duration=1.0000\n"
    "   frame at=0 dr=1 x=0.0000 y=0.0000 z=0 kX=0.0000 kY=0.0000 cX=1.0000 cY=1.0000 turns=0.0000 dI=0 "
    "easing=0 tween=1 evt= blend=1/771\n"
    "   frame at=1 dr=1 x=0.0000 y=0.0000 z=0 kX=0.0000 kY=0.0000 cX=1.0000 cY=1.0000 turns=0.0000 dI=0 "
    "easing=0 tween=1 evt= blend=1/771\n"
    "texture body pivot=0.2500,0.8000\n"
    " contour (0.0000,0.0000) (20.0000,0.0000) (20.0000,10.0000)\n"
    "texture arm pivot=0.5000,0.5000\n";

TEST_F(DataReaderFormatsTest, XmlJsonAndBinaryLoadIntoTheSameRecords) {
    const test::ArmatureSpec hero = test::heroArmature();
    struct Case {
        const char* fileName;
        std::string content;
    };
    // The ExportJson case is the same JSON behind a UTF-8 byte order mark, which the reader must
    // skip; the XML cases use versions 1.9 and 2.0.
    const Case cases[] = {
        {"hero.json", test::armatureJson(hero)},
        {"hero.ExportJson", "\xEF\xBB\xBF" + test::armatureJson(hero)},
        {"hero.csb", test::armatureCsb(hero, false)},
        {"hero_zlib.csb", test::armatureCsb(hero, true)},
        {"hero.xml", test::armatureXml(hero, 1.9f)},
        {"hero2.xml", test::armatureXml(hero, 2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        // Reset inside the loop, because every case loads under the name "hero".
        test::resetArmatureRegistry();
        load(c.fileName, c.content);
        EXPECT_EQ(test::dumpRecords("hero", {"body", "arm"}), kHeroRecords);
    }
}

// One track of frames lasting 2 and 3, skews 3.0 and -3.0, with colour.
test::ArmatureSpec thresholdArmature(double version) {
    // Worked: durations 2 and 3 place the frames at indexes 0 and 2, ending at 5; skews 3.0 and
    // -3.0 differ by 6 radians, more than half a turn.
    test::ArmatureSpec spec;
    spec.version = version;
    spec.bones = {test::BoneSpec{"body"}};
    test::FrameSpec first;
    first.duration = 2;
    first.skewX = 3.0f;
    first.color = {10, 20, 30, 40};
    test::FrameSpec second;
    second.duration = 3;
    second.skewX = -3.0f;
    second.color = {50, 60, 70, 80};
    test::MovementSpec move;
    move.name = "move";
    move.duration = 5;
    move.tracks = {test::TrackSpec{"body", 0, {first, second}}};
    spec.movements = {move};
    return spec;
}

TEST_F(DataReaderFormatsTest, VersionThresholdsOfJsonAndBinaryFiles) {
    struct Case {
        double version;
        std::vector<int> frameIndexes;
        float trackDuration;
        float firstSkew;
        bool colour;
    };
    // Below 0.3 a closing frame at index 5 is added and the track lasts 5; from 0.3 on, only the
    // two frames remain, with duration 0. Below 1.0 the first skew becomes 3.0 - 2π ≈ -3.28, so it
    // lies only about 0.28 from the next frame's -3.0. Colour is read only from 1.1 on.
    const float pi = 3.14159265f;
    const Case cases[] = {
        {0.2, {0, 2, 5}, 5, 3.0f - 2 * pi, false},
        {0.3, {0, 2}, 0, 3.0f - 2 * pi, false},
        {1.0, {0, 2}, 0, 3.0f, false},
        {1.1, {0, 2}, 0, 3.0f, true},
    };
    for (const Case& c : cases) {
        // The JSON case runs first for each version, so its dump is the reference the binary case
        // must equal.
        std::string jsonDump;
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(c.version) + (binary ? " binary" : " json"));
            test::resetArmatureRegistry();
            const test::ArmatureSpec spec = thresholdArmature(c.version);
            if (binary) {
                load("t.csb", test::armatureCsb(spec, false));
            } else {
                load("t.json", test::armatureJson(spec));
            }
            ASSERT_NE(armature(), nullptr);
            EXPECT_FLOAT_EQ(armature()->dataVersion, float(c.version));
            MovementBoneData* t = track("move", "body");
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(t->frames.size(), ssize_t(c.frameIndexes.size()));
            for (size_t i = 0; i < c.frameIndexes.size(); ++i) {
                EXPECT_EQ(t->getFrameData(int(i))->frameIndex, c.frameIndexes[i]) << i;
            }
            EXPECT_FLOAT_EQ(t->duration, c.trackDuration);
            EXPECT_NEAR(t->getFrameData(0)->skewX, c.firstSkew, 1e-5);
            EXPECT_EQ(t->getFrameData(0)->hasColor, c.colour);
            if (c.colour) {
                // The second frame's colour {50, 60, 70, 80} comes back as Color4B(60, 70, 80,
                // 50), because the spec lists alpha first.
                EXPECT_EQ(t->getFrameData(1)->getColor(), Color4B(60, 70, 80, 50));
            }
            const std::string dump = test::dumpRecords("hero", {});
            if (binary) {
                EXPECT_EQ(dump, jsonDump);
            } else {
                jsonDump = dump;
            }
        }
    }
}

TEST_F(DataReaderFormatsTest, JsonAndBinaryDifferencesTheFormatsKeep) {
    test::ArmatureSpec spec;
    spec.version = 0.3;
    test::BoneSpec bone{"body"};
    bone.x = 10;
    bone.displays = {test::DisplaySpec{0, "body.png"}, test::DisplaySpec{2, "fire.plist"},
                     test::DisplaySpec{7, "odd"}};
    spec.bones = {bone};
    test::FrameSpec frame;
    // Easing -1 with four parameters; the checks below expect the count and values to survive both
    // reading and FrameData::copy.
    frame.easing = -1;
    frame.easingParams = {0, 0.5f, 1, 0.5f};
    test::MovementSpec move;
    move.name = "move";
    move.scale = 2;
    move.tracks = {test::TrackSpec{"body", 0, {frame}}};
    spec.movements = {move};

    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        test::resetArmatureRegistry();
        // A document tree that the edits below change before toCsb or toJson turns it into the
        // file.
        test::Doc doc = test::armatureDoc(spec, binary);
        // A skin that leaves its skews out; content scale after the armatures.
        test::Doc& armatureDoc = doc.member("armature_data")->elements[0];
        test::Doc& skin = armatureDoc.member("bone_data")->elements[0].member("display_data")->elements[0]
                              .member("skin_data")->elements[0];
        // Only the first four members of the skin stay.
        skin.members.erase(skin.members.begin() + 4, skin.members.end());
        // content_scale is appended after armature_data, so a reader going member by member meets
        // it only after the bones.
        doc.members.push_back({"content_scale", test::Doc::num(2)});
        // The movement leaves its length out.
        test::Doc& movementDoc = doc.member("animation_data")->elements[0].member("mov_data")->elements[0];
        // Member 1 of the movement is erased, and the movement then reads with duration 0.
        movementDoc.members.erase(movementDoc.members.begin() + 1);

        if (binary) {
            load("d.csb", test::toCsb(doc));
        } else {
            load("d.json", test::toJson(doc));
        }
        BoneData* body = armature()->getBoneData("body");
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->displays.size(), 3);
        auto* sprite = dynamic_cast<SpriteDisplayData*>(body->getDisplayData(0));
        ASSERT_NE(sprite, nullptr);
        // A JSON skin without "kX" has skew 1, a binary one 0.
        EXPECT_FLOAT_EQ(sprite->skinData.skewX, binary ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(sprite->skinData.skewY, binary ? 0.0f : 1.0f);
        // The binary form reads members in order: a later scale changes nothing before it.
        EXPECT_FLOAT_EQ(body->x, binary ? 10.0f : 20.0f);
        auto* particle = dynamic_cast<ParticleDisplayData*>(body->getDisplayData(1));
        ASSERT_NE(particle, nullptr);
        // The particle plist name is made relative to the loaded file's folder.
        EXPECT_EQ(particle->displayName, folder.path() + "/fire.plist");
        // Display type 7 is kept by JSON and comes back as 0 from the binary form.
        EXPECT_EQ(body->getDisplayData(2)->displayType, binary ? 0 : 7);

        MovementData* movement = ArmatureDataManager::getInstance()->getAnimationData("hero")->getMovement("move");
        EXPECT_FLOAT_EQ(movement->scale, 2);
        EXPECT_EQ(movement->duration, 0);
        FrameData* f = movement->getMovementBoneData("body")->getFrameData(0);
        // The spec sets no blend, so the frame carries the premultiplied-alpha default.
        EXPECT_EQ(f->blendFunc, BlendFunc::ALPHA_PREMULTIPLIED);
        ASSERT_EQ(f->easingParamCount, 4);
        EXPECT_FLOAT_EQ(f->easingParams[1], 0.5f);
        // A fresh FrameData filled by copy must keep all four easing parameters, not only the
        // count.
        FrameData copy;
        copy.copy(f);
        ASSERT_EQ(copy.easingParamCount, 4);
        EXPECT_FLOAT_EQ(copy.easingParams[3], 0.5f);
    }
}

TEST_F(DataReaderFormatsTest, ContentScaleBeforeTheArmaturesScalesBinaryPositionsToo) {
    test::ArmatureSpec spec;
    // Here the scale comes before the armatures, so both formats scale: bone x 10 gives 20, skin x
    // 3 gives 6.
    spec.contentScale = 2;
    test::BoneSpec bone{"body"};
    bone.x = 10;
    bone.displays = {test::DisplaySpec{0, "body.png"}};
    bone.displays[0].skinX = 3;
    spec.bones = {bone};
    for (bool binary : {false, true}) {
        test::resetArmatureRegistry();
        if (binary) {
            load("s.csb", test::armatureCsb(spec, true));
        } else {
            load("s.json", test::armatureJson(spec));
        }
        BoneData* body = armature()->getBoneData("body");
        EXPECT_FLOAT_EQ(body->x, 20);
        EXPECT_FLOAT_EQ(static_cast<SpriteDisplayData*>(body->getDisplayData(0))->skinData.x, 6);
    }
}

TEST_F(DataReaderFormatsTest, BinaryPositionalReadsCheckTheMemberCount) {
    using test::Doc;
    const Doc skin = Doc::object({{"x", Doc::num(4)}});
    // Four displays: short.png has two members, renamed.png has "kind" where "displayType" should
    // be, bare.png has an empty skin list, and skinned.png has a skin with only x.
    const Doc bone = Doc::object({
        {"name", Doc::str("body")},
        {"display_data",
         Doc::array({
             Doc::object({{"name", Doc::str("short.png")}, {"displayType", Doc::integer(0)}}),
             Doc::object({{"name", Doc::str("renamed.png")}, {"kind", Doc::integer(0)}, {"skin_data", Doc::array({})}}),
             Doc::object({{"name", Doc::str("bare.png")}, {"displayType", Doc::integer(0)}, {"skin_data", Doc::array({})}}),
             Doc::object({{"name", Doc::str("skinned.png")}, {"displayType", Doc::integer(0)}, {"skin_data", Doc::array({skin})}}),
         })},
    });
    // The first vertex has only x, the second has x and y.
    const Doc contour = Doc::object({{"vertex", Doc::array({Doc::object({{"x", Doc::num(1)}}),
                                                            Doc::object({{"x", Doc::num(2)}, {"y", Doc::num(3)}})})}});
    const Doc root = Doc::object({
        {"armature_data",
         Doc::array({
             Doc::object({{"__type", Doc::str("ArmatureData")}, {"version", Doc::num(0.3)}, {"name", Doc::str("short")}}),
             Doc::object({{"__type", Doc::str("ArmatureData")}, {"version", Doc::num(0.3)}, {"name", Doc::str("hero")},
                          {"bone_data", Doc::array({bone})}}),
         })},
        {"texture_data", Doc::array({Doc::object({{"name", Doc::str("body")}, {"contour_data", Doc::array({contour})}})})},
    });
    test::LogCapture logs;
    load("positions.csb", test::toCsb(root));
    // Three members where four are read by position: no record.
    EXPECT_EQ(armature("short"), nullptr);
    EXPECT_TRUE(logs.contains("has 3 members, not 4"));
    ASSERT_NE(armature(), nullptr);
    BoneData* body = armature()->getBoneData("body");
    // Too short, or member 1 not "displayType": skipped; an empty skin list keeps the defaults.
    ASSERT_EQ(body->displays.size(), 2);
    EXPECT_TRUE(logs.contains("has 2 members, not 3"));
    auto* bare = static_cast<SpriteDisplayData*>(body->getDisplayData(0));
    EXPECT_EQ(bare->displayName, "bare.png");
    EXPECT_FLOAT_EQ(bare->skinData.scaleX, 1);
    // skinned.png's one skin member, x of 4, is read, which shows a skin needs no full member set.
    EXPECT_FLOAT_EQ(static_cast<SpriteDisplayData*>(body->getDisplayData(1))->skinData.x, 4);
    // A vertex without both members is left out.
    TextureData* texture = ArmatureDataManager::getInstance()->getTextureData("body");
    ASSERT_EQ(texture->contours.size(), 1);
    ASSERT_EQ(texture->getContourData(0)->vertices.size(), 1u);
    EXPECT_TRUE(texture->getContourData(0)->vertices[0].equals(Vec2(2, 3)));
}

// XML files, attribute by attribute.
std::string xmlDocument(float version, const std::string& armatures, const std::string& animations,
                        const std::string& atlas) {
    // The version goes through std::to_string, so 1.9f is written as "1.900000" in the document.
    return "<skeleton version=\"" + std::to_string(version) + "\"><armatures>" + armatures +
           "</armatures><animations>" + animations + "</animations><TextureAtlas>" + atlas +
           "</TextureAtlas></skeleton>";
}

TEST_F(DataReaderFormatsTest, XmlAttributes) {
    // isArmature="1" makes an armature display; "zero" does not count as set, so that display
    // stays a sprite.
    const std::string armatures =
        "<armature name=\"hero\"><b name=\"body\" z=\"4\"><d name=\"body.png\"/>"
        "<d name=\"gun\" isArmature=\"1\"/><d name=\"x\" isArmature=\"zero\"/></b>"
        "<b name=\"arm\" parent=\"body\"/></armature>";
    // Three body frames lasting 2, 3 and 1; version 1.9 reads x and ignores kiln_x, and the colour
    // multipliers are given in percent.
    const std::string frames =
        "<f x=\"5\" kiln_x=\"50\" y=\"10\" kX=\"90\" kY=\"90\" dr=\"2\" twE=\"2\" bd=\"8\">"
        "<colorTransform a=\"0\" r=\"0\" g=\"0\" b=\"0\" aM=\"100\" rM=\"50\" gM=\"20\" bM=\"100\"/></f>"
        "<f dr=\"3\" twE=\"NaN\" bd=\"2\" kX=\"-171.887\"/>"
        "<f dr=\"1\" twE=\"5\" bd=\"3\" tweenFrame=\"false\"><colorTransform aM=\"50\"/></f>";
    // Two body tracks, the second dropped; ghost has no bone in the armature but still gets a
    // track; the "nobody" animation has no armature and is logged, not stored.
    const std::string animations =
        "<animation name=\"hero\"><mov name=\"walk\" dr=\"6\" to=\"2\" drTW=\"12\" lp=\"0\" twE=\"2\">"
        "<b name=\"body\" dl=\"3\">" + frames + "</b><b name=\"body\" dl=\"9\"/>"
        "<b name=\"ghost\" dl=\"0.5\"><f dr=\"1\"/></b><b name=\"arm\" dl=\"-1\"><f dr=\"1\"/></b>"
        "</mov></animation>"
        "<animation name=\"nobody\"><mov name=\"x\"/></animation>";
    // Worked at 1.9: the pivot is pX / width = 25 / 100 = 0.25, and pY / height = 10 / 50 = 0.2
    // gives 1 - 0.2 = 0.8. The kiln_ pivots are ignored, and the zero-width "flat" region is
    // logged and keeps pivot 0.5.
    const std::string atlas =
        "<SubTexture name=\"body\" width=\"100\" height=\"50\" pX=\"25\" pY=\"10\" kiln_pX=\"1\" kiln_pY=\"1\">"
        "<con><con_vt x=\"3\" y=\"4\"/><con_vt x=\"1\"/></con></SubTexture>"
        "<SubTexture name=\"flat\" width=\"0\" height=\"10\" pX=\"5\" pY=\"5\"/>";

    test::LogCapture logs;
    load("hero.xml", xmlDocument(1.9f, armatures, animations, atlas));
    EXPECT_TRUE(logs.contains("nobody"));          // an animation of an armature never loaded
    EXPECT_TRUE(logs.contains("flat"));            // a region without size
    EXPECT_EQ(ArmatureDataManager::getInstance()->getAnimationData("nobody"), nullptr);

    BoneData* body = armature()->getBoneData("body");
    EXPECT_EQ(body->zOrder, 4);
    EXPECT_EQ(body->getDisplayData(0)->displayType, CS_DISPLAY_SPRITE);
    EXPECT_EQ(body->getDisplayData(1)->displayType, CS_DISPLAY_ARMATURE);
    EXPECT_EQ(body->getDisplayData(2)->displayType, CS_DISPLAY_SPRITE);
    EXPECT_EQ(armature()->getBoneData("arm")->parentName, "body");

    MovementData* walk = ArmatureDataManager::getInstance()->getAnimationData("hero")->getMovement("walk");
    EXPECT_EQ(walk->duration, 6);
    EXPECT_EQ(walk->fadeInFrames, 2);
    EXPECT_EQ(walk->tweenDuration, 12);
    EXPECT_FALSE(walk->loop);
    EXPECT_EQ(walk->easing, 3);
    // The second "body" track is skipped; delays above 0 lose 1.
    EXPECT_FLOAT_EQ(track("walk", "body")->delay, 2);
    EXPECT_FLOAT_EQ(track("walk", "ghost")->delay, -0.5f);
    EXPECT_FLOAT_EQ(track("walk", "arm")->delay, -1);

    MovementBoneData* t = track("walk", "body");
    ASSERT_EQ(t->frames.size(), 4);
    // Worked: durations 2, 3 and 1 place the frames at 0, 2 and 5, and a closing frame is added at
    // the movement length of 6.
    const int indexes[] = {0, 2, 5, 6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->getFrameData(i)->frameIndex, indexes[i]);
    }
    EXPECT_FLOAT_EQ(t->duration, 6);
    FrameData* f0 = t->getFrameData(0);
    EXPECT_FLOAT_EQ(f0->x, 5);
    // XML y is negated: y="10" reads as -10.
    EXPECT_FLOAT_EQ(f0->y, -10);
    // 90 degrees, less a full turn: the next frame lies at -3 radians.
    EXPECT_NEAR(f0->skewX, 1.5708f - 2 * 3.14159265f, 1e-4);
    // kY is negated: 90 degrees gives -π/2.
    EXPECT_NEAR(f0->skewY, -1.5708f, 1e-4);
    EXPECT_EQ(f0->easing, 3);
    EXPECT_EQ(f0->blendFunc, BlendFunc::ADDITIVE);
    EXPECT_TRUE(f0->hasColor);
    EXPECT_EQ(f0->a, 254);
    EXPECT_EQ(f0->r, 127);
    EXPECT_EQ(f0->g, 51);
    EXPECT_EQ(f0->b, 254);
    FrameData* f1 = t->getFrameData(1);
    EXPECT_EQ(f1->easing, 0);
    EXPECT_EQ(f1->blendFunc, (BlendFunc{1, 0x0303}));
    // kX -171.887 degrees converts to about -3.0 radians, the frame the first skew was wrapped
    // toward.
    EXPECT_NEAR(f1->skewX, -3.0f, 1e-4);
    FrameData* f2 = t->getFrameData(2);
    EXPECT_EQ(f2->easing, 5);
    EXPECT_EQ(f2->blendFunc, (BlendFunc{0x0306, 0x0303}));
    EXPECT_FALSE(f2->tweenEnabled);
    // Missing colour values: offsets 0 and percentages 100, but the blue pair
    // keeps its documented 100 and 0.
    EXPECT_EQ(f2->getColor(), Color4B(254, 254, 100, 127));

    TextureData* texture = ArmatureDataManager::getInstance()->getTextureData("body");
    EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.8f);
    EXPECT_FLOAT_EQ(texture->width, 0);
    ASSERT_EQ(texture->contours.size(), 1);
    // Contour y is negated, and a vertex with no y reads 0: (3, 4) gives (3, -4) and (1) gives (1,
    // 0).
    EXPECT_TRUE(texture->getContourData(0)->vertices[0].equals(Vec2(3, -4)));
    EXPECT_TRUE(texture->getContourData(0)->vertices[1].equals(Vec2(1, 0)));
    TextureData* flat = ArmatureDataManager::getInstance()->getTextureData("flat");
    EXPECT_FLOAT_EQ(flat->pivotX, 0.5f);
}

TEST_F(DataReaderFormatsTest, XmlVersionTwoReadsItsOwnPositionNames) {
    const std::string armatures = "<armature name=\"hero\"><b name=\"body\"/></armature>";
    const std::string animations =
        "<animation name=\"hero\"><mov name=\"m\" dr=\"1\"><b name=\"body\">"
        "<f x=\"5\" kiln_x=\"50\" y=\"6\" kiln_y=\"60\" dr=\"1\"/></b></mov></animation>";
    const std::string atlas =
        "<SubTexture name=\"body\" width=\"100\" height=\"50\" pX=\"25\" pY=\"10\" kiln_pX=\"50\" "
        "kiln_pY=\"25\"/>";
    struct Case {
        float version;
        float x, y, pivotX, pivotY;
    };
    // Worked: at 1.9, x and y come from x and y (5 and -6) and the pivot from pX and pY; at 2.0
    // they come from the kiln_ names (50, -60), and the pivot is 0.5 on both axes.
    const Case cases[] = {{1.9f, 5, -6, 0.25f, 0.8f}, {2.0f, 50, -60, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        test::resetArmatureRegistry();
        load("v" + std::to_string(int(c.version * 10)) + ".xml", xmlDocument(c.version, armatures, animations, atlas));
        FrameData* f = track("m", "body")->getFrameData(0);
        EXPECT_FLOAT_EQ(f->x, c.x);
        EXPECT_FLOAT_EQ(f->y, c.y);
        TextureData* texture = ArmatureDataManager::getInstance()->getTextureData("body");
        EXPECT_FLOAT_EQ(texture->pivotX, c.pivotX);
        EXPECT_FLOAT_EQ(texture->pivotY, c.pivotY);
    }
}

TEST_F(DataReaderFormatsTest, XmlChildFramesAreReadInTheirParentsSpace) {
    // The parent frame covering each child frame is the one whose span holds its start.
    const std::string armatures =
        "<armature name=\"hero\"><b name=\"body\"/><b name=\"arm\" parent=\"body\"/></armature>";
    // Worked: arm's frames x 15 and 25 start at 0 and 2, inside body's frames x 10 and 20, so they
    // read 15 - 10 = 5 and 25 - 20 = 5.
    const std::string animations =
        "<animation name=\"hero\"><mov name=\"m\" dr=\"4\">"
        "<b name=\"arm\"><f x=\"15\" dr=\"2\"/><f x=\"25\" dr=\"2\"/></b>"
        "<b name=\"body\"><f x=\"10\" dr=\"2\"/><f x=\"20\" kX=\"0\" dr=\"2\"/></b>"
        "</mov></animation>";
    load("p.xml", xmlDocument(1.0f, armatures, animations, ""));
    MovementBoneData* arm = track("m", "arm");
    // Two written frames plus one closing frame at the movement length of 4.
    ASSERT_EQ(arm->frames.size(), 3);
    EXPECT_NEAR(arm->getFrameData(0)->x, 5, 1e-5);
    EXPECT_NEAR(arm->getFrameData(1)->x, 5, 1e-5);
    // The body track is a root track: read as written.
    EXPECT_FLOAT_EQ(track("m", "body")->getFrameData(1)->x, 20);
}

} // namespace
} // namespace kiln
