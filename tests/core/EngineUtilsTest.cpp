/*
 * Covers the engine's free helpers: the version string, rounding up to a power of two, and a
 * text-to-double parser that keeps a bounded number of fraction digits. It also covers a
 * wall-clock reader and the old-style constant names, which must stay equal to the names used now
 * by the GL program and the value types. The tests are independent and need no set-up.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/CompatibilityConstants.h"
#include "core/EngineUtils.h"
#include "renderer/GLProgram.h"

namespace kiln {
namespace {

TEST(EngineUtilsTest, VersionAndNextPowerOfTwo) {
    EXPECT_STREQ(kilnVersion(), "quick-kiln 3.3");
    // Each pair is an input and its expected result. 3 rounds up to 4, 600 to 1024 and 1025 to
    // 2048. Powers of two come back unchanged, and 0 stays 0 rather than becoming 1.
    const int cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {1024, 1024}, {1025, 2048}, {0, 0},
                            {1 << 30, 1 << 30}, {600, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(ccNextPOT(c[0]), c[1]) << c[0];
    }
}

TEST(EngineUtilsTest, AtofKeepsSevenFractionDigits) {
    // Fraction digits past the seventh are cut, not rounded: 0.123456789 becomes 0.1234567, where
    // rounding would give 0.1234568.
    EXPECT_DOUBLE_EQ(utils::atof("0.123456789"), 0.1234567);
    EXPECT_DOUBLE_EQ(utils::atof("12"), 12.0);
    EXPECT_DOUBLE_EQ(utils::atof(nullptr), 0.0);
    // Sign and exponent are kept: -3.5 times ten squared gives -350.
    EXPECT_DOUBLE_EQ(utils::atof("-3.5e2"), -350.0);
    // Longer than the 255-character buffer: parsed from the kept prefix.
    std::string longText(300, '7');
    EXPECT_DOUBLE_EQ(utils::atof(longText.c_str()), std::atof(longText.substr(0, 255).c_str()));
}

TEST(EngineUtilsTest, GettimeFollowsTheWallClock) {
    double t = utils::gettime();
    // Only a large lower bound and a second reading that is not smaller are checked; resolution is
    // not.
    EXPECT_GT(t, 1.6e9);
    EXPECT_GE(utils::gettime(), t);
}

TEST(EngineUtilsTest, CompatibilityConstantsMatchTheirCurrentNames) {
    // STREQ compares the characters, so a legacy constant may be a separate string as long as its
    // text matches. Some old names differ in shape from their new ones: the alpha-test shader
    // drops Color, and the sampler gains a 0.
    EXPECT_STREQ(kCCShader_PositionTextureColor, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_STREQ(kCCShader_PositionTextureColorAlphaTest,
                 GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    EXPECT_STREQ(kCCShader_PositionColor, GLProgram::SHADER_NAME_POSITION_COLOR);
    EXPECT_STREQ(kCCShader_PositionTexture, GLProgram::SHADER_NAME_POSITION_TEXTURE);
    EXPECT_STREQ(kCCShader_PositionTexture_uColor, GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    EXPECT_STREQ(kCCShader_PositionTextureA8Color, GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR);
    EXPECT_STREQ(kCCShader_Position_uColor, GLProgram::SHADER_NAME_POSITION_U_COLOR);
    EXPECT_STREQ(kCCShader_PositionLengthTexureColor,
                 GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    EXPECT_STREQ(kCCUniformPMatrix_s, GLProgram::UNIFORM_NAME_P_MATRIX);
    EXPECT_STREQ(kCCUniformMVMatrix_s, GLProgram::UNIFORM_NAME_MV_MATRIX);
    EXPECT_STREQ(kCCUniformMVPMatrix_s, GLProgram::UNIFORM_NAME_MVP_MATRIX);
    EXPECT_STREQ(kCCUniformTime_s, GLProgram::UNIFORM_NAME_TIME);
    EXPECT_STREQ(kCCUniformSinTime_s, GLProgram::UNIFORM_NAME_SIN_TIME);
    EXPECT_STREQ(kCCUniformCosTime_s, GLProgram::UNIFORM_NAME_COS_TIME);
    EXPECT_STREQ(kCCUniformRandom01_s, GLProgram::UNIFORM_NAME_RANDOM01);
    EXPECT_STREQ(kCCUniformSampler_s, GLProgram::UNIFORM_NAME_SAMPLER0);
    EXPECT_STREQ(kCCUniformAlphaTestValue, GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
    EXPECT_STREQ(kCCAttributeNameColor, GLProgram::ATTRIBUTE_NAME_COLOR);
    EXPECT_STREQ(kCCAttributeNamePosition, GLProgram::ATTRIBUTE_NAME_POSITION);
    EXPECT_STREQ(kCCAttributeNameTexCoord, GLProgram::ATTRIBUTE_NAME_TEX_COORD);
    EXPECT_EQ(ccORANGE, Color3B::ORANGE);
    EXPECT_EQ(ccGRAY, Color3B::GRAY);
    EXPECT_EQ(kCCBlendFuncDisable, BlendFunc::DISABLE);
    EXPECT_EQ(KM_VEC3_NEG_Z, Vec3(0, 0, -1));
    EXPECT_EQ(KM_VEC2_NEG_X, Vec2(-1, 0));
}

} // namespace
} // namespace kiln
