/*
 * Tests utils::captureScreen, which takes a callback and a file name and acts only when the next
 * frame is drawn. On that frame every pending request is served once, with a success flag and the
 * resolved path. Each test gets a fresh folder from mkdtemp, set as the FileUtils writable path
 * and deleted in TearDown. Relative names resolve under that folder and absolute paths are used as
 * given. Names that leave the folder, name a missing subfolder, are empty or point at an
 * unwritable place report failure through the callback, and captureOutputPath exposes the
 * resolution on its own.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "director/ScreenCapture.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

class CaptureScreenTest : public ::testing::Test {
protected:
    test::DirectorTestEnv env;
    std::string folder;

    void SetUp() override {
        // mkdtemp rewrites the trailing six X characters in place, so the pattern must be a
        // writable array; on success it holds the created folder's name.
        char pattern[] = "/tmp/kiln-capture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash lets every expected path below be built as folder + name.
        folder = std::string(pattern) + "/";
        FileUtils::getInstance()->setWritablePath(folder.c_str());
    }
    void TearDown() override {
        // The quotes keep the shell from splitting the path into several arguments.
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Holds what the last callback reported; calls shows whether the capture fired zero, one or
    // several times.
    struct Result {
        int calls = 0;
        bool succeeded = false;
        std::string path;
    };
    // The lambda keeps a raw pointer, so the Result must outlive the frame in which the capture
    // fires; each test keeps it on its stack past its last drawFrame.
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
        // The callbacks run within this step, as the call counts before and after it show.
        env.step();
    }
};

TEST_F(CaptureScreenTest, WritesIntoTheWritableFolderByExtension) {
    Result png;
    Result jpg;
    utils::captureScreen(recordInto(&png), "shot.png");
    utils::captureScreen(recordInto(&jpg), "nested-name.jpg");
    // Checked before any frame, to prove the request is deferred rather than served at once.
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
    // The image has the size of the test environment's framebuffer, 960 by 640.
    EXPECT_EQ(image->getWidth(), 960);
    EXPECT_EQ(image->getHeight(), 640);
    EXPECT_EQ(image->getFileType(), Image::Format::PNG);
    image->release();
    image = new Image();
    ASSERT_TRUE(image->initWithImageFile(jpg.path));
    // The written format follows the extension, so the .jpg name gives a JPEG file.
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
        // Labels any failure inside the loop with the case's name.
        SCOPED_TRACE(c.name);
        Result result;
        utils::captureScreen(recordInto(&result), c.name);
        drawFrame();
        // Every bad name still gets exactly one callback, reporting failure, instead of none.
        ASSERT_EQ(result.calls, 1);
        EXPECT_FALSE(result.succeeded);
    }
    struct stat info;
    // stat returns nonzero when the file is absent, proving nothing was written above the writable
    // folder.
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
    // Resolution does not create folders, so "sub" need not exist for the path to be built.
    EXPECT_EQ(utils::captureOutputPath("sub/ok.png"), folder + "sub/ok.png");
    // A name starting with "./" resolves to an empty string, which marks it as refused.
    EXPECT_EQ(utils::captureOutputPath("./x.png"), "");
}

} // namespace
} // namespace kiln
