/*
 * Checks the GL:: state-cache wrappers, which remember the last blend function, the texture on
 * each unit, the current program and the enabled vertex attributes. Each wrapper forwards a call
 * to GL only when the request differs from what it remembers, and the tests see this through the
 * counters from test::glCallsReset. invalidateStateCache and the delete wrappers make the cache
 * forget, so the next request reaches GL again. TearDown disables every attribute and invalidates,
 * so cached state from one test never makes the next skip a call.
 */
#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "RenderTestSupport.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"

namespace kiln {
namespace {

class GLStateCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::prepareRenderTest()); }
    // Disabling every attribute through the cache leaves GL with none enabled; the invalidation
    // then drops every remembered value.
    void TearDown() override {
        GL::enableVertexAttribs(0);
        GL::invalidateStateCache();
    }

    // Asks GL directly so the check does not depend on the cache being right.
    static bool attribEnabled(GLuint index) {
        GLint enabled = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled != 0;
    }
};

TEST_F(GLStateCacheTest, BlendFunctionSwitchesBlendingAndSkipsRepeats) {
    test::GLCalls& calls = test::glCallsReset();
    // GL_ONE, GL_ZERO is the no-op blend, so the cache disables GL_BLEND instead of calling
    // glBlendFunc; the repeat changes nothing.
    GL::blendFunc(GL_ONE, GL_ZERO);
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(calls.disableBlend, 1);
    EXPECT_EQ(calls.blendFunc, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Any other pair turns blending back on once and sets the function once.
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls.enableBlend, 1);
    EXPECT_EQ(calls.blendFunc, 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0;
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls.blendFunc, 1);

    // After an invalidation the same pair reaches GL again.
    GL::invalidateStateCache();
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls.blendFunc, 2);
}

TEST_F(GLStateCacheTest, TexturesAreRememberedPerUnit) {
    GLuint textures[2];
    glGenTextures(2, textures);
    const GLuint t5 = textures[0];
    const GLuint t7 = textures[1];

    struct Step {
        GLuint unit;
        GLuint texture;
        int bindCalls;    // cumulative glBindTexture calls after the step
        int activeCalls;  // cumulative glActiveTexture calls after the step
    } steps[] = {
        {0, t5, 1, 0},  // unit 0 is already active
        {1, t5, 2, 1},
        {0, t5, 2, 1},  // unit 0 still holds it: no GL call
        {1, t7, 3, 1},  // unit 1 is still active
    };
    test::GLCalls& calls = test::glCallsReset();
    // bindTexture2DN calls glActiveTexture only when the unit differs from the active one, and
    // glBindTexture only when that unit's remembered texture differs; each step's cumulative
    // counts trace this.
    for (const Step& step : steps) {
        GL::bindTexture2DN(step.unit, step.texture);
        EXPECT_EQ(calls.bindTexture, step.bindCalls) << step.unit << "/" << step.texture;
        EXPECT_EQ(calls.activeTexture, step.activeCalls) << step.unit << "/" << step.texture;
    }

    // Deleting forgets the texture on every unit that held it.
    GL::deleteTexture(t7);
    // t7 was forgotten on unit 1, so binding it there goes to GL (count 4); t5 is still
    // remembered, so the next bind is skipped.
    GL::bindTexture2DN(1, t7);
    EXPECT_EQ(calls.bindTexture, 4);
    GL::bindTexture2D(t5);
    EXPECT_EQ(calls.bindTexture, 4);
    GLint bound = 0;
    GL::bindTexture2DN(0, t5);
    // Making unit 0 active lets GL_TEXTURE_BINDING_2D report unit 0, confirming that GL itself
    // holds t5 there.
    GL::activeTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), t5);

    GL::deleteTexture(t5);
    GL::deleteTexture(t7);
}

TEST_F(GLStateCacheTest, ProgramIsForgottenWhenDeleted) {
    const GLuint program = glCreateProgram();
    test::GLCalls& calls = test::glCallsReset();
    GL::useProgram(program);
    GL::useProgram(program);
    EXPECT_EQ(calls.useProgram, 1);
    // After deleteProgram the cache holds no current program, so even useProgram(0) is sent.
    GL::deleteProgram(program);
    GL::useProgram(0);
    EXPECT_EQ(calls.useProgram, 2);
}

TEST_F(GLStateCacheTest, VertexAttribsChangeOnlyTheDifferingBits) {
    test::GLCalls& calls = test::glCallsReset();
    // The flag sets the bits for attribute indices 0, 1 and 2, giving three enables.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_EQ(calls.enableAttrib, 3);
    // Only the color bit differs from the cache, so there is one disable and no new enable.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    EXPECT_EQ(calls.enableAttrib, 3);
    EXPECT_EQ(calls.disableAttrib, 1);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));

    // After an invalidation every requested bit is enabled again.
    GL::invalidateStateCache();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // With nothing remembered, both requested bits are enabled again, taking the count from 3 to
    // 5.
    EXPECT_EQ(calls.enableAttrib, 5);
}

TEST_F(GLStateCacheTest, VertexArrayObjectsOnlyWhenSupportedAndNotForced) {
    if (!glext::supportsVAO()) {
        GTEST_SKIP() << "driver has no vertex-array objects";
    }
    GLuint vao = 0;
    glext::genVertexArrays(1, &vao);
    GL::bindVAO(vao);
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), vao);
    GL::bindVAO(0);

    // Forcing the plain path makes bindVAO bind nothing, and both support queries answer false
    // even on a driver with vertex-array objects.
    glext::setForcePlainPath(true);
    GL::bindVAO(vao);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glext::supportsVAO());
    EXPECT_FALSE(glext::supportsMapBuffer());
    // Cleared before the end so later tests see the driver's real support.
    glext::setForcePlainPath(false);

    glext::deleteVertexArrays(1, &vao);
}

} // namespace
} // namespace kiln
