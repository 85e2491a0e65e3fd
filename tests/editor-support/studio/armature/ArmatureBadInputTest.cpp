#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/EncodedFixtures.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/support/ArmatureScene.h"

namespace kiln {
namespace {

using namespace kilnstudio;

enum class Format { Xml, Json, Binary };

// Damaged armature files: every cut and flipped byte decodes to nothing
// with a log line, or to records that an armature can be built from and
// played, never to a crash or a read past the data (the sanitizer builds
// run this walk).
class ArmatureBadInputTest : public test::ArmatureSceneTest {
protected:
    void decode(Format format, const std::string& bytes) {
        DataReaderHelper::_DataInfo info;
        info.filePath = "walk";
        switch (format) {
        case Format::Xml: DataReaderHelper::addDataFromCache(bytes, &info); break;
        case Format::Json: DataReaderHelper::addDataFromJsonCache(bytes, &info); break;
        case Format::Binary: DataReaderHelper::addDataFromBinaryCache(bytes.data(), bytes.size(), &info); break;
        }
    }

    // Builds and plays what a variant registered.
    void exercise() {
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        if (!manager->getArmatureData("hero")) {
            return;
        }
        Armature* armature = Armature::create("hero");
        if (!armature) {
            return;
        }
        ArmatureAnimation* animation = armature->getAnimation();
        for (int i = 0; i < int(animation->getMovementCount()); ++i) {
            animation->playWithIndex(i);
            for (int frame = 0; frame < 12; ++frame) {
                armature->update(1.0f / 60);
            }
            animation->gotoAndPlay(1);
        }
        armature->getBoundingBox();
    }

    void walk(Format format, const std::string& good, size_t step, size_t flipStep) {
        int silentFailures = 0;
        test::corruptionWalk(good, step, flipStep, [&](const std::string& variant, bool truncated) {
            test::resetArmatureRegistry();
            test::LogCapture logs;
            decode(format, variant);
            const bool loaded = ArmatureDataManager::getInstance()->getArmatureData("hero") != nullptr;
            if (truncated && !variant.empty() && !loaded && logs.lines().empty()) {
                ++silentFailures;
            }
            exercise();
        });
        EXPECT_EQ(silentFailures, 0);
    }
};

TEST_F(ArmatureBadInputTest, BinaryFilesPlainAndCompressed) {
    walk(Format::Binary, test::armatureCsb(test::heroArmature(), false), 1, 1);
    walk(Format::Binary, test::armatureCsb(test::heroArmature(), true), 1, 1);
}

TEST_F(ArmatureBadInputTest, JsonFiles) {
    walk(Format::Json, test::armatureJson(test::heroArmature()), 3, 2);
}

TEST_F(ArmatureBadInputTest, XmlFiles) {
    walk(Format::Xml, test::armatureXml(test::heroArmature(), 1.9f), 3, 2);
}

TEST_F(ArmatureBadInputTest, HostileButWellFormedRecords) {
    // Self-nesting displays, parent loops, frames out of order, huge lengths.
    test::ArmatureSpec spec = test::heroArmature();
    spec.version = 0.3;
    spec.bones[0].parent = "arm";
    spec.bones[1].displays.push_back(test::DisplaySpec{1, "hero"});
    spec.bones[1].displays[1].name = "hero";
    test::FrameSpec late;
    late.frameIndex = 2000000000;
    late.displayIndex = 40;
    test::FrameSpec early;
    early.frameIndex = -5;
    early.easing = 99999;
    spec.movements[0].tracks[0].frames = {late, early, late};
    spec.movements[0].duration = 2147483647;
    spec.movements[0].tweenDuration = -3;
    test::LogCapture logs;
    decode(Format::Json, test::armatureJson(spec));
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    EXPECT_TRUE(logs.contains("parent loop"));
    EXPECT_TRUE(logs.contains("inside itself"));
    armature->getBone("arm")->changeDisplayWithIndex(1, false);
    exercise();
    decode(Format::Binary, test::armatureCsb(spec, false));
    exercise();
}

// Frame durations, indices, colours and z orders at the ends of the int
// range, and beyond it (1e38 in the text), in each format: the records play
// with no signed overflow, and the sums and differences clamp to the int
// range where wrapping would flip their sign: the bone's z order is its
// frame's plus its own, clamped; the colour steps between key frames are
// clamped differences; the tween stays between its key frames (a wrapped
// frame span would run it backwards, past them).
TEST_F(ArmatureBadInputTest, ExtremeNumbersPlay) {
    constexpr int kMin = -2147483647 - 1;
    constexpr int kMax = 2147483647;
    constexpr int kMarker = 1234567;  // replaced by 1e38 in the texts
    auto clamped = [](long long value) {
        return static_cast<int>(std::min<long long>(std::max<long long>(value, kMin), kMax));
    };
    for (int extreme : {kMin, kMax, kMarker}) {
        test::ArmatureSpec spec = test::heroArmature();
        spec.version = 0.3;
        spec.bones[0].z = extreme;
        test::FrameSpec first;
        first.duration = extreme;
        first.frameIndex = extreme;
        first.z = extreme;
        first.color = {extreme, -extreme - 1, extreme, 0};
        test::FrameSpec second;
        second.duration = 3;
        second.frameIndex = 0;
        second.x = 10;
        second.z = extreme == kMin ? kMax : kMin;
        second.color = {-extreme - 1, extreme, 0, extreme};
        spec.movements[0].tracks[0].frames = {first, second, first};
        // The colour step from the first key frame to the second, channel by
        // channel, with the spec's channels (a tool may write any int).
        {
            BaseData from;
            BaseData to;
            BaseData between;
            from.hasColor = to.hasColor = true;
            int* fromChannels[] = {&from.a, &from.r, &from.g, &from.b};
            int* toChannels[] = {&to.a, &to.r, &to.g, &to.b};
            for (size_t i = 0; i < 4; ++i) {
                *fromChannels[i] = first.color[i];
                *toChannels[i] = second.color[i];
            }
            between.subtract(&from, &to, false);
            const int steps[] = {between.a, between.r, between.g, between.b};
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(steps[i], clamped(static_cast<long long>(second.color[i]) - first.color[i]))
                    << "channel " << i << ", extreme " << extreme;
            }
        }
        spec.movements[0].duration = extreme;
        spec.movements[0].tweenDuration = extreme;
        auto withMarker = [](std::string text) {
            for (const std::string& marker : {std::to_string(kMarker), std::to_string(-kMarker - 1)}) {
                for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
                    text.replace(at, marker.size(), marker[0] == '-' ? "-1e38" : "1e38");
                }
            }
            return text;
        };
        struct Variant {
            Format format;
            std::string bytes;
        } variants[] = {
            {Format::Json, withMarker(test::armatureJson(spec))},
            {Format::Xml, withMarker(test::armatureXml(spec, 2.0f))},
            {Format::Binary, test::armatureCsb(spec, false)},
        };
        for (const Variant& v : variants) {
            SCOPED_TRACE("extreme " + std::to_string(extreme) + ", format " + std::to_string(int(v.format)));
            test::resetArmatureRegistry();
            decode(v.format, v.bytes);
            ArmatureDataManager* manager = ArmatureDataManager::getInstance();
            ASSERT_NE(manager->getArmatureData("hero"), nullptr);
            exercise();

            // The colour steps between each pair of key frames as read.
            MovementData* movement = manager->getAnimationData("hero")->getMovement("walk");
            ASSERT_NE(movement, nullptr);
            MovementBoneData* track = movement->getMovementBoneData("body");
            ASSERT_NE(track, nullptr);
            ASSERT_GE(track->frames.size(), 3);
            for (ssize_t i = 0; i + 1 < track->frames.size(); ++i) {
                FrameData* from = track->frames.at(i);
                FrameData* to = track->frames.at(i + 1);
                BaseData between;
                between.subtract(from, to, false);
                EXPECT_EQ(between.a, clamped(static_cast<long long>(to->a) - from->a)) << "frame " << i;
                EXPECT_EQ(between.r, clamped(static_cast<long long>(to->r) - from->r)) << "frame " << i;
                EXPECT_EQ(between.g, clamped(static_cast<long long>(to->g) - from->g)) << "frame " << i;
                EXPECT_EQ(between.b, clamped(static_cast<long long>(to->b) - from->b)) << "frame " << i;
            }

            Armature* armature = Armature::create("hero");
            ASSERT_NE(armature, nullptr);
            Bone* body = armature->getBone("body");
            ASSERT_NE(body, nullptr);
            const bool combined = armature->getArmatureData()->dataVersion >= VERSION_COMBINED;
            armature->getAnimation()->playWithIndex(0);
            for (float dt : {0.f, 1.0f / 60, 0.1f, 1e6f, 3e9f}) {
                armature->update(dt);
                const FrameData* tween = body->getTweenData();
                ASSERT_NE(tween, nullptr);
                // Files from the combined version on add the bone's own z.
                const long long boneZ = combined ? body->getBoneData()->zOrder : 0;
                EXPECT_EQ(body->getLocalZOrder(), clamped(tween->zOrder + boneZ))
                    << "after " << dt;
                EXPECT_TRUE(std::isfinite(tween->x)) << "after " << dt;
                EXPECT_GE(tween->x, 0.f) << "after " << dt;
                EXPECT_LE(tween->x, 10.f) << "after " << dt;
            }
        }
    }
}

} // namespace
} // namespace kiln
