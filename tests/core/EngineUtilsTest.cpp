#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/CompatibilityConstants.h"
#include "core/Director.h"
#include "core/EngineUtils.h"
#include "core/math/Vec3.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "scene/Node.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

TEST(EngineUtilsTest, VersionAndNextPowerOfTwo) {
    EXPECT_STREQ(kilnVersion(), "quick-kiln 3.3");
    const int cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {1024, 1024}, {1025, 2048}, {0, 0},
                            {1 << 30, 1 << 30}, {600, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(ccNextPOT(c[0]), c[1]) << c[0];
    }
}

TEST(EngineUtilsTest, AtofKeepsSevenFractionDigits) {
    EXPECT_DOUBLE_EQ(utils::atof("0.123456789"), 0.1234567);
    EXPECT_DOUBLE_EQ(utils::atof("12"), 12.0);
    EXPECT_DOUBLE_EQ(utils::atof(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(utils::atof("-3.5e2"), -350.0);
    // Longer than the 255-character buffer: parsed from the kept prefix.
    std::string longText(300, '7');
    EXPECT_DOUBLE_EQ(utils::atof(longText.c_str()), std::atof(longText.substr(0, 255).c_str()));
}

TEST(EngineUtilsTest, GettimeFollowsTheWallClock) {
    double t = utils::gettime();
    EXPECT_GT(t, 1.6e9);
    EXPECT_GE(utils::gettime(), t);
}

TEST(EngineUtilsTest, CompatibilityConstantsMatchTheirCurrentNames) {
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

TEST(EngineUtilsTest, MatrixHelpersActOnTheModelViewStack) {
    test::DirectorTestEnv env(false);
    Director* director = env.director();
    Mat4 before;
    Mat4::createScale(2, 2, 2, &before);
    kmGLLoadMatrix(&before);
    kmGLPushMatrix();
    kmGLTranslatef(10, 0, 0);
    Mat4 translation;
    Mat4::createTranslation(10, 0, 0, &translation);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), before * translation);
    kmGLPopMatrix();
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), before);
}

TEST(EngineUtilsTest, CascadeBoundingBoxAndFindChildren) {
    test::DirectorTestEnv env(false);
    Node* root = Node::create();
    Node* hidden = Node::create();
    hidden->setContentSize(Size(50, 50));
    hidden->setVisible(false);
    root->addChild(hidden);
    EXPECT_EQ(utils::getCascadeBoundingBox(root), Rect::ZERO)
        << "an invisible child and no own content give the empty rectangle";

    Node* a = Node::create();
    a->setName("item");
    a->setContentSize(Size(10, 10));
    a->setPosition(Vec2(100, 100));
    root->addChild(a);
    Node* b = Node::create();
    b->setName("item");
    b->setContentSize(Size(20, 5));
    b->setPosition(Vec2(-10, 0));
    a->addChild(b);
    root->setPosition(Vec2(1, 2));
    // b spans (91..111, 102..107) in the world, a (101..111, 102..112).
    EXPECT_EQ(utils::getCascadeBoundingBox(root), Rect(91, 102, 20, 10));

    std::vector<Node*> found = utils::findChildren(*root, "item");
    EXPECT_EQ(found, std::vector<Node*>{a});
    found = utils::findChildren(*root, "//item");
    EXPECT_EQ(found, (std::vector<Node*>{a, b}));
}

class CaptureScreenTest : public ::testing::Test {
protected:
    test::DirectorTestEnv env;
    std::string folder;

    void SetUp() override {
        char pattern[] = "/tmp/kiln-capture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
        FileUtils::getInstance()->setWritablePath(folder.c_str());
    }
    void TearDown() override {
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    struct Result {
        int calls = 0;
        bool succeeded = false;
        std::string path;
    };
    utils::CaptureCallback recordInto(Result* result) {
        return [result](bool succeeded, const std::string& path) {
            ++result->calls;
            result->succeeded = succeeded;
            result->path = path;
        };
    }
    // Draws one frame whose clear colour fills the framebuffer.
    void drawFrame() {
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        env.step();
    }
};

TEST_F(CaptureScreenTest, WritesIntoTheWritableFolderByExtension) {
    Result png;
    Result jpg;
    utils::captureScreen(recordInto(&png), "shot.png");
    utils::captureScreen(recordInto(&jpg), "nested-name.jpg");
    EXPECT_EQ(png.calls, 0) << "the capture waits for the frame to be drawn";
    drawFrame();

    // Two requests in one frame are both served.
    ASSERT_EQ(png.calls, 1);
    ASSERT_EQ(jpg.calls, 1);
    EXPECT_TRUE(png.succeeded);
    EXPECT_TRUE(jpg.succeeded);
    EXPECT_EQ(png.path, folder + "shot.png");
    EXPECT_EQ(jpg.path, folder + "nested-name.jpg");

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(png.path));
    EXPECT_EQ(image->getWidth(), 960);
    EXPECT_EQ(image->getHeight(), 640);
    EXPECT_EQ(image->getFileType(), Image::Format::PNG);
    image->release();
    image = new Image();
    ASSERT_TRUE(image->initWithImageFile(jpg.path));
    EXPECT_EQ(image->getFileType(), Image::Format::JPG);
    image->release();

    // The next frame does not capture again.
    drawFrame();
    EXPECT_EQ(png.calls, 1);
}

TEST_F(CaptureScreenTest, FailuresAreReported) {
    struct Case {
        std::string name;
        bool absolute;
    };
    const Case cases[] = {
        {"missing-folder/shot.png", false},  // the folder does not exist
        {"../escape.png", false},            // outside the writable folder
        {"a/../../escape.png", false},
        {"", false},
        {"/proc/kiln-cannot-write-here.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result result;
        utils::captureScreen(recordInto(&result), c.name);
        drawFrame();
        ASSERT_EQ(result.calls, 1);
        EXPECT_FALSE(result.succeeded);
    }
    struct stat info;
    EXPECT_NE(stat((folder + "../escape.png").c_str(), &info), 0);
}

TEST_F(CaptureScreenTest, AbsolutePathsAreUsedAsGiven) {
    Result result;
    std::string path = folder + "absolute.png";
    utils::captureScreen(recordInto(&result), path);
    drawFrame();
    ASSERT_EQ(result.calls, 1);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(utils::captureOutputPath("sub/ok.png"), folder + "sub/ok.png");
    EXPECT_EQ(utils::captureOutputPath("./x.png"), "");
}

} // namespace
} // namespace kiln
