/*
 * Compiles one program whose fragment shader declares eight uniforms of mixed types, then checks
 * how GLProgramState stores, applies and skips uniform and attribute values. Values are read back
 * from GL, and GLCallCounter's record is used to check that nothing is re-sent. The fixture
 * compiles and retains the program for each test, and releases it and disables all attribute
 * arrays afterwards.
 */
#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "RenderTestSupport.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace kiln {
namespace {

const char* kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() { v_texCoord = a_texCoord; gl_Position = CC_MVPMatrix * a_position; }
)";

// Each uniform is used in gl_FragColor so that it stays active and has a location.
const char* kFragment = R"(
varying vec2 v_texCoord;
uniform sampler2D u_first;
uniform sampler2D u_second;
uniform vec4 u_tint;
uniform float u_amount;
uniform int u_mode;
uniform vec2 u_offset;
uniform vec3 u_shift;
uniform mat4 u_matrix;
void main() {
    vec4 c = texture2D(u_first, v_texCoord + u_offset) + texture2D(u_second, v_texCoord);
    gl_FragColor = u_matrix * c * u_tint * u_amount + float(u_mode) + vec4(u_shift, 0.0);
}
)";

class GLProgramStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::prepareRenderTest());
        program = GLProgram::createWithByteArrays(kVertex, kFragment);
        ASSERT_NE(program, nullptr);
        // This retain is balanced by KILN_SAFE_RELEASE in TearDown.
        program->retain();
    }
    void TearDown() override {
        // Disabling every attribute array keeps one test's array state from reaching the next.
        GL::enableVertexAttribs(0);
        KILN_SAFE_RELEASE(program);
    }

    std::vector<float> read(const char* name, size_t count) {
        // Prefilled with -1, so any value that was not written stands out.
        std::vector<float> values(count, -1.0f);
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), values.data());
        return values;
    }

    GLProgram* program = nullptr;
};

TEST_F(GLProgramStateTest, ValuesOfEveryKindReachTheProgram) {
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    // The 8 are the uniforms declared in kFragment; CC_MVPMatrix, used in kVertex, is not counted.
    EXPECT_EQ(state->getUniformCount(), 8);
    EXPECT_EQ(state->getVertexAttribCount(), 2);

    Mat4 matrix;
    Mat4::createScale(2, 3, 4, &matrix);
    state->setUniformFloat("u_amount", 0.5f);
    state->setUniformInt("u_mode", 3);
    state->setUniformVec2("u_offset", Vec2(0.25f, 0.75f));
    state->setUniformVec3("u_shift", Vec3(1, 2, 3));
    state->setUniformVec4("u_tint", Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    state->setUniformMat4("u_matrix", matrix);
    // Unknown names change nothing.
    state->setUniformFloat("u_missing", 1.0f);
    EXPECT_EQ(state->getUniformCount(), 8);
    EXPECT_EQ(state->getUniformValue("u_missing"), nullptr);

    state->apply(Mat4::IDENTITY);
    EXPECT_FLOAT_EQ(read("u_amount", 1)[0], 0.5f);
    GLint mode = 0;
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_mode"), &mode);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(read("u_offset", 2), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(read("u_shift", 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(read("u_tint", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // Index 5 of a 4x4 matrix is row 1, column 1 in either storage order, so it holds the y scale
    // of 3.
    EXPECT_FLOAT_EQ(read("u_matrix", 16)[5], 3.0f);

    // By location as well; a location without a value is ignored.
    state->setUniformFloat(program->getUniformLocation("u_amount"), 0.75f);
    // No uniform value has location 12345, so this call changes nothing.
    state->setUniformFloat(12345, 1.0f);
    state->applyUniforms();
    EXPECT_FLOAT_EQ(read("u_amount", 1)[0], 0.75f);

    // Re-applying unchanged values sends nothing.
    test::GLCalls& calls = test::glCallsReset();
    state->applyUniforms();
    // u_mode is an int uniform and is not among these three counters.
    EXPECT_EQ(calls.uniform1f + calls.uniform4f + calls.uniformMatrix4fv, 0);
}

TEST_F(GLProgramStateTest, TextureUniformsGetUnitsInOrderOfFirstUse) {
    GLProgramState* state = GLProgramState::create(program);
    GLuint textures[3];
    glGenTextures(3, textures);
    state->setUniformTexture("u_first", textures[0]);
    state->setUniformTexture("u_second", textures[1]);
    // u_first keeps the unit it was given on first use; only its texture changes, to textures[2].
    state->setUniformTexture("u_first", textures[2]);
    state->apply(Mat4::IDENTITY);

    GLint unit = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_first"), &unit);
    // Units are given out from 1 in order of first use: u_first gets 1 and u_second gets 2.
    EXPECT_EQ(unit, 1);
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_second"), &unit);
    EXPECT_EQ(unit, 2);
    GLint bound = 0;
    // Switching units through GL:: keeps the state cache in step with GL before the binding is
    // queried.
    GL::activeTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), textures[2]);
    GL::activeTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), textures[1]);
    // Unit 0 is made active again, and the textures are deleted through GL:: so the cache drops
    // its bindings too.
    GL::activeTexture(GL_TEXTURE0);
    for (GLuint texture : textures) {
        GL::deleteTexture(texture);
    }
}

TEST_F(GLProgramStateTest, CallbacksReplacePlainValuesAndBackAgain) {
    GLProgramState* state = GLProgramState::create(program);
    int called = 0;
    // The callback runs during apply and writes 0.125 itself; called counts how many times it ran.
    state->setUniformCallback("u_amount", [&called](GLProgram* p, Uniform* u) {
        ++called;
        p->setUniformLocationWith1f(u->location, 0.125f);
    });
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(called, 1);
    EXPECT_FLOAT_EQ(read("u_amount", 1)[0], 0.125f);
    EXPECT_TRUE(state->getUniformValue("u_amount")->usesCallback());

    // Setting a plain value removes the callback, so the next applyUniforms sends 0.625 without
    // calling it.
    state->setUniformFloat("u_amount", 0.625f);
    EXPECT_FALSE(state->getUniformValue("u_amount")->usesCallback());
    state->applyUniforms();
    EXPECT_EQ(called, 1);
    EXPECT_FLOAT_EQ(read("u_amount", 1)[0], 0.625f);
}

TEST_F(GLProgramStateTest, AttributePointersSetFlagsAndEnableArrays) {
    GLProgramState* state = GLProgramState::create(program);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // With no attribute set, arrays enabled by the previous draw stay.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_COLOR);
    state->apply(Mat4::IDENTITY);
    GLint enabled = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);

    static const float texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, 0,
                                  const_cast<float*>(texCoords));
    state->setVertexAttribPointer("a_missing", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Flag 4 is bit 2, a_texCoord's array index; the unknown a_missing adds nothing.
    EXPECT_EQ(state->getVertexAttribsFlags(), 4u);
    state->apply(Mat4::IDENTITY);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // With a_texCoord set, apply enables only the arrays the state uses, so array 1 is turned off.
    EXPECT_EQ(enabled, 0);
    GLvoid* pointer = nullptr;
    glGetVertexAttribPointerv(2, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // With no buffer bound, the client-side pointer is passed to GL unchanged.
    EXPECT_EQ(pointer, texCoords);
}

TEST_F(GLProgramStateTest, SharedStatesAndProgramSwitch) {
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(program);
    // getOrCreate returns the same state each time for the same program, while create makes a new
    // one on every call.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(program), shared);
    EXPECT_NE(GLProgramState::create(program), GLProgramState::create(program));
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);

    GLProgramState* uColor =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(uColor, nullptr);
    EXPECT_EQ(uColor->getUniformCount(), 1);

    GLProgramState* state = GLProgramState::create(program);
    // Switching programs rebuilds the uniform table from the new program, so the count drops from
    // 8 to 1 and u_color becomes settable.
    state->setGLProgram(uColor->getGLProgram());
    EXPECT_EQ(state->getGLProgram(), uColor->getGLProgram());
    EXPECT_EQ(state->getUniformCount(), 1);
    state->setUniformVec4("u_color", Vec4(1, 0, 0, 1));
    state->apply(Mat4::IDENTITY);
    std::vector<float> color(4, 0.0f);
    GLProgram* p = uColor->getGLProgram();
    glGetUniformfv(p->getProgram(), p->getUniformLocation("u_color"), color.data());
    EXPECT_EQ(color, (std::vector<float>{1, 0, 0, 1}));
}

} // namespace
} // namespace kiln
