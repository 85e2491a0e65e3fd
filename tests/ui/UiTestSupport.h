#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Types.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "director/GLViewImpl.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"

namespace kiln::test {

// A director over the shared GL context with a 2D projection: one point is
// one pixel, origin bottom-left of the 960 x 640 frame. Touches go in through
// the GL view's entry points, in these same bottom-up coordinates.
class UiFixture : public ::testing::Test {
public:
    UiFixture();
    ~UiFixture() override;

    using Phase = void (GLView::*)(int, intptr_t[], float[], float[]);
    void touch(Phase phase, intptr_t id, float x, float y);
    void down(float x, float y, intptr_t id = 1) { touch(&GLView::handleTouchesBegin, id, x, y); }
    void move(float x, float y, intptr_t id = 1) { touch(&GLView::handleTouchesMove, id, x, y); }
    void up(float x, float y, intptr_t id = 1) { touch(&GLView::handleTouchesEnd, id, x, y); }
    void cancel(float x, float y, intptr_t id = 1) { touch(&GLView::handleTouchesCancel, id, x, y); }
    void tap(float x, float y, intptr_t id = 1) {
        down(x, y, id);
        up(x, y, id);
    }

    // One main-loop call (update, visit, draw) after dt seconds.
    void frame(float dt = 1.0f / 60) { env.step(dt); }

    DirectorTestEnv env;
    Director* director = env.director();
    Scene* scene = nullptr;
};

::testing::AssertionResult pixelIs(int x, int y, Pixel expected, int tolerance = 2);

inline Pixel rgb(uint8_t r, uint8_t g, uint8_t b) { return Pixel{r, g, b, 255}; }

// The temp folder, PNG writer (writePng), file writer (writeText), log capture
// and system font file these tests use are the shared ones
// (support/SpriteFixtures.h, support/LogCapture.h, support/TextFixtures.h).

// A PNG of one colour.
bool writeSolidPng(const std::string& path, int width, int height, const Color4B& colour);

} // namespace kiln::test
