/*
 * Checks the headless OpenGL ES context: the shared test context is current, 960 × 640, with 8-bit
 * RGBA, 24-bit depth and 8-bit stencil. Colours from clears read back the same through the
 * single-pixel helper and the full readPixels. Rectangles outside the buffer and a zero-width
 * config are rejected. A second, smaller context can be made current and destroyed, and the shared
 * one can still be used after that.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "director/HeadlessGLContext.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

TEST(HeadlessGLContext, CreatesAnES2ContextWithTheRequestedBuffers) {
    HeadlessGLContext* context = test::glTestContext();
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->isCurrent());
    EXPECT_EQ(context->getWidth(), 960);
    EXPECT_EQ(context->getHeight(), 640);

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // rfind with position 0 can only match at the start, so this checks the version string begins
    // with the prefix.
    EXPECT_EQ(std::string(version).rfind("OpenGL ES", 0), 0u) << version;

    const struct {
        GLenum name;
        GLint expected;
    } bits[] = {
        {GL_RED_BITS, 8}, {GL_GREEN_BITS, 8}, {GL_BLUE_BITS, 8},
        {GL_ALPHA_BITS, 8}, {GL_DEPTH_BITS, 24}, {GL_STENCIL_BITS, 8},
    };
    for (const auto& b : bits) {
        GLint value = -1;
        glGetIntegerv(b.name, &value);
        // Every buffer's bit depth must match what the context was asked for.
        EXPECT_EQ(value, b.expected) << "buffer query 0x" << std::hex << b.name;
    }
}

TEST(HeadlessGLContext, ClearedColourReadsBackThroughBothHelpers) {
    HeadlessGLContext* context = test::glTestContext();
    ASSERT_NE(context, nullptr);
    glViewport(0, 0, context->getWidth(), context->getHeight());
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // A scissored clear in one corner shows that reads address the right rows.
    glEnable(GL_SCISSOR_TEST);
    // Only the 10 × 10 corner at the origin turns blue; the rest keeps the first clear, whose 0.5
    // green reads back as 128.
    glScissor(0, 0, 10, 10);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    EXPECT_TRUE(test::pixelNear(test::readPixel(5, 5), {0, 0, 255, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(500, 300), {255, 128, 0, 255}));

    std::vector<uint8_t> all = context->readPixels();
    ASSERT_EQ(all.size(), 960u * 640u * 4u);
    // Byte 0 is pixel (0, 0) inside the blue corner, so readPixels returns rows bottom first, 4
    // bytes per pixel.
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(all[2], 255);
    // Offset of the last pixel (959, 639), top right, which still has the first clear colour.
    const size_t far = (639u * 960u + 959u) * 4u;
    EXPECT_EQ(all[far], 255);
    EXPECT_EQ(all[far + 2], 0);
    EXPECT_TRUE(context->swapBuffers());
}

TEST(HeadlessGLContext, RejectsBadRectanglesAndBadSizes) {
    HeadlessGLContext* shared = test::glTestContext();
    ASSERT_NE(shared, nullptr);
    const struct {
        int x, y, w, h;
    } bad[] = {{0, 0, 0, 1}, {0, 0, 1, -1}, {-1, 0, 2, 2}, {959, 0, 2, 1}, {0, 639, 1, 2}};
    for (const auto& r : bad) {
        EXPECT_TRUE(shared->readPixels(r.x, r.y, r.w, r.h).empty())
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }

    // A context whose init failed reports invalid, and every later call on it returns false.
    HeadlessGLContext invalid;
    HeadlessGLContext::Config cfg;
    cfg.width = 0;
    EXPECT_FALSE(invalid.init(cfg));
    EXPECT_FALSE(invalid.isValid());
    EXPECT_FALSE(invalid.makeCurrent());
    EXPECT_FALSE(invalid.swapBuffers());
}

TEST(HeadlessGLContext, SecondContextSwitchesAndLeavesTheSharedOneUsable) {
    {
        HeadlessGLContext small;
        HeadlessGLContext::Config cfg;
        cfg.width = 64;
        cfg.height = 32;
        ASSERT_TRUE(small.init(cfg));
        ASSERT_TRUE(small.makeCurrent());
        EXPECT_TRUE(small.isCurrent());
        glViewport(0, 0, 64, 32);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(test::pixelNear(test::readPixel(63, 31), {0, 255, 0, 255}));
        EXPECT_EQ(small.readPixels().size(), 64u * 32u * 4u);
    }
    // Destroying the other context must not terminate the shared display.
    ASSERT_TRUE(test::ensureGLContext());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(test::pixelNear(test::readPixel(1, 1), {0, 0, 0, 255}));
}

} // namespace
} // namespace kiln
