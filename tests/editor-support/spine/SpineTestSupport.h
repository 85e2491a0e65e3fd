#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Types.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace kiln {
class Scene;
}

namespace spine {
struct spAtlas;
struct spAttachmentLoader;
struct spSkeletonData;
} // namespace spine

namespace spine::test {

// The shared fixture writers and the log capture.
using kiln::test::LogCapture;
using kiln::test::TempFolder;
using kiln::test::writePng;
using kiln::test::writeText;

// A PNG of one colour.
bool writeSolidPng(const std::string& path, int width, int height, const kiln::Color4B& colour);

// Made attachments get this region: 32 by 32 pixels, unrotated, the whole
// texture, with no texture behind it.
spAttachmentLoader* createTestLoader();

// Reads skeleton JSON with the test loader (scale as given); null with the
// reader's error in `error`.
spSkeletonData* readSkeleton(const std::string& json, std::string* error = nullptr, float scale = 1);

// A director over the shared GL context with a 2D projection (one point is
// one pixel, origin bottom-left of the 960x640 frame) and a running scene.
class SpineSceneTest : public ::testing::Test {
public:
    SpineSceneTest();
    ~SpineSceneTest() override;

    // One main-loop frame: update, visit and draw.
    void frame(float dt = 1.0f / 60) { env.step(dt); }

    kiln::test::DirectorTestEnv env;
    kiln::Scene* scene = nullptr;
    TempFolder folder;
};

// An atlas page: its image file name, its size and its region lines.
std::string atlasPage(const std::string& image, int width, int height, const std::string& regions);
// One region of a page: unrotated unless `rotate`, original size = packed size.
std::string atlasRegion(const std::string& name, int x, int y, int width, int height, bool rotate = false);

} // namespace spine::test
