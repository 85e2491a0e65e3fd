/*
 * Implements the shared UI fixture and its helpers. Each test starts with a fresh scene already
 * running under a 2D projection after one frame. Touches become single-touch calls on the GL view,
 * and pixel checks report both the found and the expected colour on failure.
 */
#include "UiTestSupport.h"

namespace kiln::test {

UiFixture::UiFixture() {
    director->setProjection(Director::Projection::_2D);
    scene = Scene::create();
    director->runWithScene(scene);
    // One frame so the scene is running before the test body uses it.
    frame();
}

UiFixture::~UiFixture() = default;

// Packs the one touch into one-element arrays and calls the chosen phase on the GL view through
// the member pointer.
void UiFixture::touch(Phase phase, intptr_t id, float x, float y) {
    float xs[] = {x};
    // The GL view counts y from the top, so bottom-up y is flipped against the 640-high frame: y
    // 420 becomes 220.
    float ys[] = {640 - y};
    intptr_t ids[] = {id};
    (env.glView()->*phase)(1, ids, xs, ys);
}

::testing::AssertionResult pixelIs(int x, int y, Pixel expected, int tolerance) {
    const Pixel actual = readPixel(x, y);
    if (pixelNear(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    // The message gives both colours as four channel numbers each.
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(actual.r) << ", "
                                         << int(actual.g) << ", " << int(actual.b) << ", " << int(actual.a)
                                         << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ", " << int(expected.a) << ")";
}

bool writeSolidPng(const std::string& path, int width, int height, const Color4B& colour) {
    return writePng(path, width, height, [colour](int, int) { return colour; });
}

} // namespace kiln::test
