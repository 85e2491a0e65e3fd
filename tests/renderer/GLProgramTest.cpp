/*
 * Exercises GLProgram and GLProgramCache against a live GL context that each test prepares first.
 * Every built-in program must compile and link, and the 3D sources must link for any light counts.
 * The flags, attributes and uniforms gathered after linking must match the sources. The uniform
 * setters must skip GL calls for values they already sent, which the tests see through the
 * counters from test::glCallsReset, and values are read back straight from GL with glGetUniformfv.
 * The cache tests cover reloading programs in place, built-ins built on first lookup, and entries
 * added by key; tests that need an empty cache destroy the singleton first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GLCallCounter.h"
#include "RenderTestSupport.h"
#include "core/math/Mat4.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/shaders/BuiltinShaders.h"

namespace kiln {
namespace {

// Declares no CC_MVPMatrix, so it compiles only because GLProgram supplies the built-in uniform
// declarations itself; every custom program built below relies on that.
const char* kPlainVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = CC_MVPMatrix * a_position; }
)";

const char* kPlainFragment = R"(
void main() { gl_FragColor = vec4(1.0); }
)";

class GLProgramTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp stops the test body from running, so no test draws on a context
    // that could not be prepared.
    void SetUp() override { ASSERT_TRUE(test::prepareRenderTest()); }

    // Answers null when a stage fails to compile. The cache test counts a pending autorelease on a
    // program built here, so no test releases these programs itself.
    static GLProgram* build(const char* vertex, const char* fragment) {
        return GLProgram::createWithByteArrays(vertex, fragment);
    }

    // Reads from GL, not from GLProgram's cached values. count must be the number of floats GL
    // writes for that location: 16 for a mat4, 9 for a mat3, and for an array only the one element
    // the location names. The fill value stays in any slot GL does not write.
    static std::vector<float> uniformValues(GLProgram* program, const char* name, size_t count) {
        std::vector<float> values(count, -999.0f);
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), values.data());
        return values;
    }
};

TEST_F(GLProgramTest, EveryBuiltinProgramCompilesAndLinks) {
    // Destroying the singleton first makes each lookup below build its program here instead of
    // answering one kept from an earlier test.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (int type = 0; type < GLProgramCache::kShaderType_MAX; ++type) {
        const char* key = GLProgramCache::getBuiltinKey(type);
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        // Reports with ADD_FAILURE rather than asserting, so one broken program does not hide the
        // rest; the info log is cut to the 2048-byte buffer.
        if (linked != GL_TRUE) {
            char log[2048] = {};
            glGetProgramInfoLog(program->getProgram(), sizeof(log), nullptr, log);
            ADD_FAILURE() << log;
        }
        EXPECT_FALSE(program->getVertexAttribs().empty());
    }
}

// The 3D sources are put together from shared pieces under the light-count
// macros; every pair must build with no lights of a kind as well as with several.
TEST_F(GLProgramTest, Every3DSourcePairBuildsForAnyLightCounts) {
    struct Pair {
        const char* name;
        const char* vertex;
        const char* fragment;
    };
    // Each vertex source is paired with the fragment source it is linked against; each skinned
    // vertex source shares the fragment of its unskinned pair.
    const Pair pairs[] = {
        {"position", cc3D_PositionTex_vert, cc3D_Color_frag},
        {"position texture", cc3D_PositionTex_vert, cc3D_ColorTex_frag},
        {"skinned texture", cc3D_SkinPositionTex_vert, cc3D_ColorTex_frag},
        {"normal", cc3D_PositionNormalTex_vert, cc3D_ColorNormal_frag},
        {"normal texture", cc3D_PositionNormalTex_vert, cc3D_ColorNormalTex_frag},
        {"skinned normal texture", cc3D_SkinPositionNormalTex_vert, cc3D_ColorNormalTex_frag},
    };
    // Each row is directional/point/spot counts: zero of every kind, one of each, and mixes where
    // a kind is absent. For example {2, 0, 3} gives MAX_DIRECTIONAL_LIGHT_NUM 2,
    // MAX_POINT_LIGHT_NUM 0 and MAX_SPOT_LIGHT_NUM 3.
    const int lightCounts[][3] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 3}, {0, 2, 0}};
    for (const auto& counts : lightCounts) {
        // Same layout as the string getShaderMacrosForLight answers in the cache test, and
        // prepended to both stages so vertex and fragment see the same counts.
        const std::string macros = "\n#define MAX_DIRECTIONAL_LIGHT_NUM " + std::to_string(counts[0]) +
                                   " \n\n#define MAX_POINT_LIGHT_NUM " + std::to_string(counts[1]) +
                                   " \n\n#define MAX_SPOT_LIGHT_NUM " + std::to_string(counts[2]) + " \n";
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(std::string(pair.name) + " with lights " + std::to_string(counts[0]) + "/" +
                         std::to_string(counts[1]) + "/" + std::to_string(counts[2]));
            // The temporaries behind c_str live until the end of the full expression, so both
            // sources stay valid for the whole build call.
            GLProgram* program = build((macros + pair.vertex).c_str(), (macros + pair.fragment).c_str());
            ASSERT_NE(program, nullptr);
            GLint linked = GL_FALSE;
            glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
            EXPECT_EQ(linked, GL_TRUE);
            EXPECT_NE(program->getVertexAttrib("a_position"), nullptr);
        }
    }
}

TEST_F(GLProgramTest, BuiltinProgramsUseTheExpectedMatricesAndAttributes) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Each row gives a cache key, the matrix and normal flags expected from getFlags, the exact
    // attribute set, and uniforms that must be among the user uniforms.
    struct Case {
        const char* key;
        bool usesP, usesMV, usesMVP, usesNormal;
        std::vector<std::string> attributes;
        std::vector<std::string> userUniforms;
    } cases[] = {
        {"ShaderPositionTextureColor", false, false, true, false,
         {"a_position", "a_color", "a_texCoord"}, {}},
        {"ShaderPositionTextureColor_noMVP", true, false, false, false,
         {"a_position", "a_color", "a_texCoord"}, {}},
        {"ShaderPositionColor_noMVP", true, false, false, false, {"a_position", "a_color"}, {}},
        {"ShaderPositionTextureColorAlphaTest", false, false, true, false,
         {"a_position", "a_color", "a_texCoord"}, {}},
        {"ShaderPosition_uColor", false, false, true, false, {"a_position"},
         {"u_color", "u_pointSize"}},
        {"ShaderPositionTexture_uColor", false, false, true, false,
         {"a_position", "a_texCoord"}, {"u_color"}},
        {"ShaderPositionLengthTextureColor", false, false, true, false,
         {"a_position", "a_texcoord", "a_color"}, {}},
        {"ShaderLabelOutline", false, false, true, false, {"a_position", "a_color", "a_texCoord"},
         {"u_effectColor", "u_textColor"}},
        {"Shader3DPositionNormal", true, true, false, true, {"a_position", "a_normal"},
         {"u_color", "u_DirLightSourceColor", "u_PointLightSourcePosition",
          "u_SpotLightSourceInnerAngleCos", "u_AmbientLightSourceColor"}},
        {"Shader3DSkinPositionTexture", false, false, true, false,
         {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord"},
         {"u_color", "u_matrixPalette"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GLProgram* program = cache->getGLProgram(c.key);
        ASSERT_NE(program, nullptr);
        // Each flag is compared with 1u or 0u, so it holds 1 exactly when the linked program uses
        // that built-in.
        EXPECT_EQ(program->getFlags().usesP, c.usesP ? 1u : 0u);
        EXPECT_EQ(program->getFlags().usesMV, c.usesMV ? 1u : 0u);
        EXPECT_EQ(program->getFlags().usesMVP, c.usesMVP ? 1u : 0u);
        EXPECT_EQ(program->getFlags().usesNormal, c.usesNormal ? 1u : 0u);
        // The attribute count must match exactly, so an extra attribute fails even when every
        // listed name is present.
        EXPECT_EQ(program->getVertexAttribs().size(), c.attributes.size());
        for (const std::string& name : c.attributes) {
            EXPECT_NE(program->getVertexAttrib(name), nullptr) << name;
        }
        // Only a lower bound on user uniforms: a program may have more than the listed names, but
        // getUniform must find each listed one.
        EXPECT_EQ(program->getUserUniforms().size() >= c.userUniforms.size(), true);
        for (const std::string& name : c.userUniforms) {
            EXPECT_NE(program->getUniform(name), nullptr) << name;
        }
    }
    // Predefined names sit at their fixed locations.
    GLProgram* sprite = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_EQ(sprite->getVertexAttrib("a_position")->index, 0u);
    EXPECT_EQ(sprite->getVertexAttrib("a_color")->index, 1u);
    EXPECT_EQ(sprite->getVertexAttrib("a_texCoord")->index, 2u);
}

TEST_F(GLProgramTest, TimeFlagFollowsAnyOfTheThreeTimeUniforms) {
    struct Case {
        const char* expression;
        bool usesTime;
        bool usesRandom;
    } cases[] = {
        {"vec4(1.0)", false, false},
        {"CC_CosTime", true, false},
        {"CC_SinTime", true, false},
        {"CC_Time", true, false},
        {"CC_Random01", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // For example the second row builds "void main() { gl_FragColor = CC_CosTime; }"; the
        // first row uses no built-in, so both flags must stay 0.
        const std::string fragment =
            std::string("void main() { gl_FragColor = ") + c.expression + "; }";
        GLProgram* program = build(kPlainVertex, fragment.c_str());
        ASSERT_NE(program, nullptr);
        // Any one of the three time uniforms sets usesTime, while CC_Random01 sets only
        // usesRandom, so the two flags are worked out separately.
        EXPECT_EQ(program->getFlags().usesTime, c.usesTime ? 1u : 0u);
        EXPECT_EQ(program->getFlags().usesRandom, c.usesRandom ? 1u : 0u);
    }
}

TEST_F(GLProgramTest, UniformParsingAndCreationEdges) {
    const char* fragment = R"(
uniform float CC_alpha_value;
uniform vec4 u_tint[4];
uniform float u_amount;
void main() { gl_FragColor = u_tint[3] * u_amount * CC_alpha_value; }
)";
    GLProgram* program = build(kPlainVertex, fragment);
    ASSERT_NE(program, nullptr);
    // The array has one Uniform entry under its base name, with size as the element count (4) and
    // type GL_FLOAT_VEC4; the element name "u_tint[0]" is not a key.
    Uniform* tint = program->getUniform("u_tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->size, 4);
    EXPECT_EQ(tint->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(program->getUniform("u_tint[0]"), nullptr);
    // Built-in CC_ uniforms are kept out of the user-uniform map, yet their location is still
    // found by name.
    EXPECT_EQ(program->getUniform("CC_alpha_value"), nullptr);
    EXPECT_NE(program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), -1);
    // Unknown names answer -1, for uniforms and attributes alike, rather than failing.
    EXPECT_EQ(program->getUniformLocation("u_missing"), -1);
    EXPECT_EQ(program->getAttribLocation("a_missing"), -1);

    // A program of a vertex stage only is still built.
    GLProgram* vertexOnly = build(kPlainVertex, nullptr);
    ASSERT_NE(vertexOnly, nullptr);
    EXPECT_NE(vertexOnly->getProgram(), 0u);

    // A compile error answers null.
    EXPECT_EQ(build(kPlainVertex, "void main() { gl_FragColor = vec4(1.0) }"), nullptr);

    // The description must start with "<GLProgram = " (rfind at position 0 tests a prefix) and end
    // with the GL program name, and both shader names read 0 once the program is built.
    const std::string description = program->getDescription();
    EXPECT_EQ(description.rfind("<GLProgram = ", 0), 0u);
    EXPECT_NE(description.find("| Program = " + std::to_string(program->getProgram()) +
                               ", VertexShader = 0, FragmentShader = 0>"),
              std::string::npos);
}

TEST_F(GLProgramTest, UniformCacheSkipsUnchangedValues) {
    const char* fragment = R"(
uniform float u_amount;
void main() { gl_FragColor = vec4(u_amount); }
)";
    GLProgram* program = build(kPlainVertex, fragment);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint location = program->getUniformLocation("u_amount");
    ASSERT_NE(location, -1);

    // glCallsReset zeroes the counters and answers the live struct, so later reads of calls see
    // every GL call made since. Resetting after use() and the location lookup keeps those calls
    // out of the count.
    test::GLCalls& calls = test::glCallsReset();
    program->setUniformLocationWith1f(location, 0.5f);
    program->setUniformLocationWith1f(location, 0.5f);
    // The second 0.5 matches the cached value, so only one glUniform1f reaches GL.
    EXPECT_EQ(calls.uniform1f, 1);
    program->setUniformLocationWith1f(location, 0.25f);
    EXPECT_EQ(calls.uniform1f, 2);
    EXPECT_FLOAT_EQ(uniformValues(program, "u_amount", 1)[0], 0.25f);
    // Location -1 is ignored.
    program->setUniformLocationWith1f(-1, 3.0f);
    EXPECT_EQ(calls.uniform1f, 2);
}

TEST_F(GLProgramTest, UniformCacheGrowsWithALargerLaterValue) {
    const char* fragment = R"(
uniform vec4 u_tint[4];
void main() { gl_FragColor = u_tint[0] + u_tint[3]; }
)";
    GLProgram* program = build(kPlainVertex, fragment);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint location = program->getUniformLocation("u_tint");
    // one fills a single vec4 (16 bytes); four fills all four elements (64 bytes) with i * 0.5,
    // that is 0, 0.5, 1 up to 7.5.
    const float one[4] = {1, 2, 3, 4};
    float four[16];
    for (int i = 0; i < 16; ++i) {
        four[i] = static_cast<float>(i) * 0.5f;
    }
    test::GLCalls& calls = test::glCallsReset();
    program->setUniformLocationWith4fv(location, one, 1);
    // Four times the bytes of the first value: must be stored whole (this
    // overran the cached block when it kept its first size).
    program->setUniformLocationWith4fv(location, four, 4);
    program->setUniformLocationWith4fv(location, four, 4);
    // The single vec4 is sent, the four-element value differs in size and is sent, and its repeat
    // is skipped, giving 2.
    EXPECT_EQ(calls.uniform4fv, 2);
    float last[4];
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_tint[3]"), last);
    // u_tint[3] takes four[12..15], so its first and last components are 12 * 0.5 = 6 and 15 * 0.5
    // = 7.5.
    EXPECT_FLOAT_EQ(last[0], 6.0f);
    EXPECT_FLOAT_EQ(last[3], 7.5f);
    // A shorter value after the longer one is a change too.
    program->setUniformLocationWith4fv(location, four, 1);
    // four[0..3] equals the start of the cached block, so only the count of 1 against the stored 4
    // makes this a change.
    EXPECT_EQ(calls.uniform4fv, 3);
}

TEST_F(GLProgramTest, BuiltinMatricesReachTheShader) {
    // v_value mixes in the normal matrix and one column each of CC_MVMatrix and CC_PMatrix. That
    // keeps all four built-in matrices in use, since GLSL linkers may drop unused uniforms and
    // leave them without a location.
    const char* vertex = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec4 v_value;
void main() {
    v_value = vec4(CC_NormalMatrix * a_normal, 1.0) + CC_MVMatrix[0] + CC_PMatrix[0];
    gl_Position = CC_MVPMatrix * a_position;
}
)";
    const char* fragment = R"(
varying vec4 v_value;
void main() { gl_FragColor = v_value; }
)";
    GLProgram* program = build(vertex, fragment);
    ASSERT_NE(program, nullptr);
    // a_normal binds at the fixed index 6, beside the sprite attributes at 0, 1 and 2.
    EXPECT_EQ(program->getVertexAttrib("a_normal")->index, 6u);
    program->use();

    Director* director = Director::getInstance();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &projection);
    // setUniformsForBuiltins takes the projection from the director's projection stack; the
    // model-view is passed in.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    Mat4 mv;
    Mat4::createScale(2, 4, 8, &mv);
    // m[12] and m[13] are the x and y translation of the column-major matrix, so mv scales by 2,
    // 4, 8 and then moves by 30, 40.
    mv.m[12] = 30;
    mv.m[13] = 40;
    program->setUniformsForBuiltins(mv);

    // MVP is projection times model-view, in that order.
    const Mat4 expectedMVP = projection * mv;
    const std::vector<float> mvp = uniformValues(program, "CC_MVPMatrix", 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(mvp[i], expectedMVP.m[i], 1e-5f) << i;
    }
    const std::vector<float> normal = uniformValues(program, "CC_NormalMatrix", 9);
    // The normal matrix is the inverse transpose of mv's upper 3x3. The inverse of diag(2, 4, 8)
    // is diag(0.5, 0.25, 0.125), and the translation does not enter it.
    const float expectedNormal[9] = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(normal[i], expectedNormal[i], 1e-6f) << i;
    }
    // A second call with the same values sends nothing.
    test::GLCalls& calls = test::glCallsReset();
    program->setUniformsForBuiltins(mv);
    EXPECT_EQ(calls.uniformMatrix4fv, 0);
}

TEST_F(GLProgramTest, CacheKeepsProgramsAndReloadsThemInPlace) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* sprite = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(sprite, nullptr);
    const unsigned int references = sprite->getReferenceCount();
    // Adding a program under the key it already holds leaves its reference count unchanged, so the
    // cache neither retains it again nor releases it.
    cache->addGLProgram(sprite, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_EQ(sprite->getReferenceCount(), references);
    // Unknown keys answer null instead of building anything.
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);

    GLProgram* custom = build(kPlainVertex, kPlainFragment);
    ASSERT_NE(custom, nullptr);
    cache->addGLProgram(custom, "custom");
    EXPECT_EQ(cache->getGLProgram("custom"), custom);
    EXPECT_EQ(custom->getReferenceCount(), 2u);  // autorelease pending + cache

    std::vector<GLProgram*> before;
    std::vector<GLuint> namesBefore;
    for (int type = 0; type < GLProgramCache::kShaderType_MAX; ++type) {
        before.push_back(cache->getGLProgram(GLProgramCache::getBuiltinKey(type)));
        namesBefore.push_back(before.back()->getProgram());
    }
    // Reloading keeps every GLProgram object (the same pointer per key) but gives each a freshly
    // linked GL program with a different name, so code holding the pointer needs no update.
    cache->reloadDefaultGLPrograms();
    for (int type = 0; type < GLProgramCache::kShaderType_MAX; ++type) {
        GLProgram* program = cache->getGLProgram(GLProgramCache::getBuiltinKey(type));
        EXPECT_EQ(program, before[static_cast<size_t>(type)]);
        EXPECT_NE(program->getProgram(), 0u);
        EXPECT_NE(program->getProgram(), namesBefore[static_cast<size_t>(type)]);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    // The cache's light macros here hold 1 of each kind, in the same layout the 3D test builds by
    // hand.
    EXPECT_EQ(cache->getShaderMacrosForLight(),
              "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n"
              "\n#define MAX_SPOT_LIGHT_NUM 1 \n");
}

// The built-ins are built as they are first looked up: a lookup answers the
// same program every time, keeps the program a draw made current, and a key a
// program was added under before its first lookup holds that program.
TEST_F(GLProgramTest, BuiltinsBuiltOnLookupKeepTheCurrentProgramAndAddedEntries) {
    // Starts from an empty cache so every built-in lookup below is a first lookup.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* custom = build(kPlainVertex, kPlainFragment);
    ASSERT_NE(custom, nullptr);
    // Added before any lookup, so the loop's lookup of this key must answer custom rather than
    // build the built-in.
    cache->addGLProgram(custom, GLProgram::SHADER_NAME_LABEL_OUTLINE);
    // custom is now current in GL, and no first-time build inside getGLProgram may change
    // GL_CURRENT_PROGRAM.
    custom->use();
    for (int type = 0; type < GLProgramCache::kShaderType_MAX; ++type) {
        const char* key = GLProgramCache::getBuiltinKey(type);
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), custom->getProgram());
        EXPECT_EQ(cache->getGLProgram(key), program);
    }
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_OUTLINE), custom);
    // A null program added under a key is stored as such: later lookups answer null and do not
    // build the built-in.
    cache->addGLProgram(nullptr, GLProgram::SHADER_NAME_LABEL_NORMAL);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL), nullptr);
    // Destroys the cache again so the custom entries do not reach later tests.
    GLProgramCache::destroyInstance();
}

} // namespace
} // namespace kiln
