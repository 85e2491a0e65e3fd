#pragma once

#include <gtest/gtest.h>

#include "director/Director.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"

namespace kiln::test {

// A director over the shared GL context with a 2D projection, so that one
// point is one pixel with the origin at the bottom-left of the 960x640 frame.
class SpecialNodeFixture : public ::testing::Test {
public:
    SpecialNodeFixture() {
        director->setProjection(Director::Projection::_2D);
        scene = Scene::create();
        director->runWithScene(scene);
    }

    // Runs one frame of the main loop (update, visit, draw).
    void frame(float dt = 1.0f / 60) { env.step(dt); }

    DirectorTestEnv env;
    Director* director = env.director();
    Scene* scene = nullptr;
};

inline ::testing::AssertionResult pixelIs(int x, int y, Pixel expected, int tolerance = 2) {
    const Pixel actual = readPixel(x, y);
    if (pixelNear(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << int(actual.r) << ", " << int(actual.g) << ", "
           << int(actual.b) << ", " << int(actual.a) << "), expected (" << int(expected.r) << ", "
           << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

}  // namespace kiln::test
