#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Geometry.h"
#include "director/RenderView.h"
#include "scene/Scene.h"

namespace kiln {
class Director;
class GLViewImpl;
}

namespace kiln::test {

// A 480 x 320 SDL window on an X server the tests start, with a director
// drawing a scene into it in 2D (one point per pixel, origin bottom-left).
// Input goes in as a player's does: SDL events pushed on SDL's queue, read
// by the window's event pump at the next frame.
class WindowTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // Pumps the window's events and runs one main-loop call.
    void frame();

    // --- a player's input; window coordinates, origin top-left ---
    void key(SDL_Keycode sym, bool down, bool repeat = false);
    void press(SDL_Keycode sym) {
        key(sym, true);
        key(sym, false);
    }
    void type(const std::string& text);     // committed text, as typing produces it
    void compose(const std::string& text);  // an input method's composition
    void mouseButton(int x, int y, uint8_t button, bool down);
    void click(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
        mouseButton(x, y, button, true);
        mouseButton(x, y, button, false);
    }
    // The same point given bottom-up (as nodes are placed), clicked and pumped.
    void clickAt(float x, float y);
    void mouseMove(int x, int y);
    void wheel(int dx, int dy);

    // The frame drawn next, as the window shows it (the director's overlays
    // too); the predicate is asked of
    // each pixel of a rectangle given bottom-up. Answers how many matched.
    int countPixels(const Rect& rect, const std::function<bool(uint8_t r, uint8_t g, uint8_t b)>& match);

    std::unique_ptr<RenderView> view;
    Director* director = nullptr;
    GLViewImpl* glView = nullptr;
    Scene* scene = nullptr;
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;
};

} // namespace kiln::test
