/*
 * Exercises a render-to-texture node against the live GL context that SpecialNodeFixture supplies.
 * The tests cover sizing in pixels, drawing a subtree into the texture and reading it back,
 * stencil clears, projection handling, automatic drawing of children, saving to image files, and
 * refusing bad names or sizes. Clears, draws and saves are queued as renderer commands, so most
 * steps are followed by render() before anything is read back. The fixture points the writable
 * path at a fresh temporary folder per test, so saved files land there and the destructor removes
 * the folder.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <fstream>
#include <string>
#include <vector>

#include "SpecialNodeFixture.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "scene/DrawNode.h"
#include "scene/DrawPrimitives.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace kiln {
namespace {

const Color4F kRed(1, 0, 0, 1);
const Color4F kGreen(0, 1, 0, 1);

// RGBA of pixel (x, y) of an image whose rows run top-down.
test::Pixel imagePixel(const Image* image, int x, int y) {
    // Assumes four bytes per pixel: pixel (10, 5) of a 64-wide image starts at byte (5 * 64 + 10)
    // * 4 = 1320.
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Used as a log forwarder: userData is the vector handed to setLogForwarder, and every logged line
// is appended so a test can check that something was reported.
void collectLog(const char* line, void* userData) {
    static_cast<std::vector<std::string>*>(userData)->push_back(line);
}

class RenderTextureTest : public test::SpecialNodeFixture {
protected:
    RenderTextureTest() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/kiln-rt-XXXXXX";
        const char* made = mkdtemp(pattern);
        // The trailing slash lets tests build paths as folder + name; if mkdtemp fails the tests
        // fall back to /tmp/ itself.
        folder = made != nullptr ? std::string(made) + "/" : std::string("/tmp/");
        FileUtils::getInstance()->setWritablePath(folder.c_str());
    }
    ~RenderTextureTest() override {
        // Clears the writable path and the forwarder so later code neither writes into the deleted
        // folder nor pushes into a test's destroyed vector.
        FileUtils::getInstance()->setWritablePath("");
        setLogForwarder(nullptr, nullptr);
        std::string command = "rm -rf '" + folder + "'";
        // Only a folder carrying the mkdtemp prefix is removed, so the /tmp/ fallback is never
        // handed to rm -rf.
        if (folder.rfind("/tmp/kiln-rt-", 0) == 0) {
            (void)std::system(command.c_str());
        }
    }

    // Draws the node into the texture outside a frame and flushes at once.
    void drawInto(RenderTexture* rt, Node* content, const Color4F& clear) {
        rt->beginWithClear(clear.r, clear.g, clear.b, clear.a);
        // An identity parent transform with the transform-dirty flag makes the node compute its
        // own transform even though it has no parent.
        content->visit(director->getRenderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        rt->end();
        // Flushes the queued clear and draw so a following newImage sees the result.
        director->getRenderer()->render();
    }

    // Green over the bottom half of a 64 x 64 texture, red over the top-left quarter.
    DrawNode* halves() {
        DrawNode* node = DrawNode::create();
        // Coordinates run bottom-up, so y 0 to 32 is the bottom half and x 0 to 32, y 32 to 64 is
        // the top-left quarter.
        node->drawSolidRect(Vec2(0, 0), Vec2(64, 32), kGreen);
        node->drawSolidRect(Vec2(0, 32), Vec2(32, 64), kRed);
        return node;
    }

    std::string folder;
};

TEST_F(RenderTextureTest, TextureIsSizedInPixelsAndShownThroughAFlippedSprite) {
    // Creation is in points: with scale 2, 100 x 50 becomes a 200 x 100 pixel texture. The factor
    // is reset at once so later creations are unscaled.
    director->setContentScaleFactor(2);
    RenderTexture* rt = RenderTexture::create(100, 50);
    director->setContentScaleFactor(1);
    ASSERT_NE(rt, nullptr);
    Sprite* sprite = rt->getSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 200);
    EXPECT_EQ(sprite->getTexture()->getPixelsHigh(), 100);
    // Framebuffer rows are bottom-up, so the sprite is flipped to show the picture upright.
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(sprite->getParent(), rt);
    EXPECT_FALSE(rt->isAutoDraw());
    EXPECT_NE(rt->getFramebuffer(), 0u);
    // Without a depth-stencil format no depth renderbuffer is made; the next case asks for one.
    EXPECT_EQ(rt->getDepthRenderbuffer(), 0u);

    RenderTexture* withDepth = RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(withDepth, nullptr);
    EXPECT_NE(withDepth->getDepthRenderbuffer(), 0u);

    // A zero side yields nullptr rather than an empty texture.
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
}

TEST_F(RenderTextureTest, DrawsASubtreeAndReadsItBackEitherWayUp) {
    RenderTexture* rt = RenderTexture::create(64, 64);
    drawInto(rt, halves(), Color4F(0, 0, 1, 1));

    // With true the rows come back top-down, so row 5 is near the top and lands in the red
    // quarter; with false, as below, row 5 is the bottom and green.
    Image* topDown = rt->newImage(true);
    ASSERT_EQ(topDown->getWidth(), 64);
    ASSERT_EQ(topDown->getHeight(), 64);
    EXPECT_TRUE(test::pixelNear(imagePixel(topDown, 10, 5), {255, 0, 0, 255}));   // top-left: red
    EXPECT_TRUE(test::pixelNear(imagePixel(topDown, 50, 5), {0, 0, 255, 255}));   // top-right: cleared
    EXPECT_TRUE(test::pixelNear(imagePixel(topDown, 30, 60), {0, 255, 0, 255}));  // bottom: green
    topDown->release();

    Image* bottomUp = rt->newImage(false);
    EXPECT_TRUE(test::pixelNear(imagePixel(bottomUp, 10, 5), {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixelNear(imagePixel(bottomUp, 10, 60), {255, 0, 0, 255}));
    bottomUp->release();

    // Only the clear colour matters here; both sampled corners turn yellow whichever way up the
    // image is read.
    rt->clear(1, 1, 0, 1);
    director->getRenderer()->render();
    Image* cleared = rt->newImage();
    EXPECT_TRUE(test::pixelNear(imagePixel(cleared, 10, 5), {255, 255, 0, 255}));
    EXPECT_TRUE(test::pixelNear(imagePixel(cleared, 60, 60), {255, 255, 0, 255}));
    cleared->release();
}

TEST_F(RenderTextureTest, ClearStencilActsAtOnceOnTheBoundFramebuffer) {
    RenderTexture* rt = RenderTexture::create(64, 64, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    rt->clear(0, 0, 0, 1);
    director->getRenderer()->render();

    // Fills the texture with `color` wherever the stencil holds 1.
    auto fillWhereMarked = [&](const Color4F& color) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        // The rectangle is window-sized so that it covers all 64 x 64 texels wherever the stencil
        // allows.
        DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(960, 640), color);
        glDisable(GL_STENCIL_TEST);
    };
    // The current binding is saved so it can be restored after drawing straight into the texture's
    // framebuffer.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, rt->getFramebuffer());
    glViewport(0, 0, 64, 64);
    // With the stencil cleared to 0 the GL_EQUAL 1 test rejects every fragment, so the green fill
    // leaves nothing. After clearStencil(1) the red fill passes, and pixel (32, 32) turning red
    // shows each clear took effect immediately.
    rt->clearStencil(0);
    fillWhereMarked(Color4F(0, 1, 0, 1));
    rt->clearStencil(1);
    fillWhereMarked(Color4F(1, 0, 0, 1));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Puts back the director's window viewport that glViewport replaced.
    director->setViewport();

    GLint stencilClear = -1;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClear);
    EXPECT_EQ(stencilClear, 0) << "the previous clear value is restored";
    Image* image = rt->newImage();
    EXPECT_TRUE(test::pixelNear(imagePixel(image, 32, 32), {255, 0, 0, 255}));
    image->release();
}

TEST_F(RenderTextureTest, KeepMatrixLeavesTheProjectionAlone) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    const Mat4 before = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    rt->begin();
    // Without keepMatrix, begin installs the texture's own projection and end restores the
    // director's.
    EXPECT_NE(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), before);
    rt->end();
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), before);

    rt->setKeepMatrix(true);
    rt->begin();
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), before);
    rt->end();
    director->getRenderer()->render();
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), before);
}

TEST_F(RenderTextureTest, AutoDrawRendersChildrenIntoTheTextureEachFrame) {
    // One frame before the texture exists records the background colour at a spot no content will
    // cover.
    frame();
    const test::Pixel bg = test::readPixel(400, 400);
    RenderTexture* rt = RenderTexture::create(100, 100);
    rt->setAutoDraw(true);
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(Color4F(0, 0, 1, 1));
    rt->getSprite()->setPosition(50, 50);  // the picture covers (0, 0)-(100, 100)
    DrawNode* content = DrawNode::create();
    content->drawSolidRect(Vec2(0, 0), Vec2(50, 100), kRed);
    content->drawSolidRect(Vec2(50, 50), Vec2(100, 100), kGreen);
    // This rectangle lies outside the 100 x 100 texture, so it must not appear anywhere; screen
    // pixel (325, 325) keeping the background shows children are not drawn on screen.
    content->drawSolidRect(Vec2(300, 300), Vec2(350, 350), kGreen);  // outside the texture
    rt->addChild(content);
    scene->addChild(rt);
    // The sprite is queued before the pass that fills the texture, so the
    // screen shows the previous frame's picture.
    frame();
    // The second frame is needed because of the one-frame lag described above.
    frame();

    EXPECT_TRUE(test::pixelIs(25, 50, {255, 0, 0, 255}));
    // Green was drawn at the texture's top-right (50 to 100 on both axes); finding it at screen
    // (75, 75) shows the flipped sprite cancels the bottom-up rows.
    EXPECT_TRUE(test::pixelIs(75, 75, {0, 255, 0, 255})) << "shown upright";
    // The bottom-right quarter holds no content, so it shows the blue clear colour from
    // setClearColor.
    EXPECT_TRUE(test::pixelIs(75, 25, {0, 0, 255, 255}));
    EXPECT_TRUE(test::pixelIs(325, 325, bg)) << "children are not drawn on screen";

    content->clear();
    content->drawSolidRect(Vec2(0, 0), Vec2(100, 100), kGreen);
    frame();
    frame();
    EXPECT_TRUE(test::pixelIs(25, 50, {0, 255, 0, 255})) << "redrawn every frame";
}

TEST_F(RenderTextureTest, SavesPngAndJpegThatDecodeToTheSamePixels) {
    RenderTexture* rt = RenderTexture::create(64, 64);
    drawInto(rt, halves(), Color4F(0, 0, 1, 1));
    // Kept top-down because decoded image files are compared row for row against it.
    Image* expected = rt->newImage(true);

    struct Case {
        const char* name;
        int tolerance;
        Image::Format format;
    };
    // The upper-case name checks that the extension still selects PNG; JPEG is lossy, so its case
    // gets a tolerance.
    const Case cases[] = {{"shot.png", 0, Image::Format::PNG},
                          {"SHOT.PNG", 0, Image::Format::PNG},
                          {"shot.jpg", 6, Image::Format::JPG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> saved;
        // A true return means the save was accepted; the callback receives the texture and the
        // full path, and only after render().
        ASSERT_TRUE(rt->saveToFile(c.name, true, [&](RenderTexture* who, const std::string& path) {
            EXPECT_EQ(who, rt);
            saved.push_back(path);
        }));
        EXPECT_TRUE(saved.empty()) << "the save waits for the renderer";
        director->getRenderer()->render();
        // The file is written under the writable path, i.e. the test's temporary folder.
        ASSERT_EQ(saved, std::vector<std::string>{folder + c.name});

        Image* decoded = new Image();
        ASSERT_TRUE(decoded->initWithImageFile(saved[0]));
        EXPECT_EQ(decoded->getFileType(), c.format);
        ASSERT_EQ(decoded->getWidth(), 64);
        ASSERT_EQ(decoded->getHeight(), 64);
        // A decoded JPEG has no alpha, so its rows hold three bytes per pixel; a 64 * 64 * 4
        // length means RGBA.
        const bool hasAlpha = decoded->getDataLen() == 64 * 64 * 4;
        const int channels = hasAlpha ? 4 : 3;
        int worst = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            for (int k = 0; k < 3; ++k) {
                // Only RGB is compared; the expected image always has four channels.
                const int diff = decoded->getData()[i * channels + k] - expected->getData()[i * 4 + k];
                worst = std::max(worst, std::abs(diff));
            }
        }
        // JPEG blurs only the colour edges; inside the blocks it keeps the pixels.
        if (c.format == Image::Format::PNG) {
            EXPECT_EQ(worst, 0);
        } else {
            // Pixel (10, 5) of the top-down image lies inside the red quarter, away from colour
            // edges.
            const unsigned char* inside = decoded->getData() + (5 * 64 + 10) * channels;
            EXPECT_NEAR(inside[0], 255, c.tolerance);
            EXPECT_NEAR(inside[1], 0, c.tolerance);
            EXPECT_NEAR(inside[2], 0, c.tolerance);
        }
        decoded->release();
    }
    expected->release();
}

TEST_F(RenderTextureTest, UnsafeNamesAreRefusedAndFailedSavesReportedWithoutCallback) {
    RenderTexture* rt = RenderTexture::create(8, 8);
    std::vector<std::string> lines;
    setLogForwarder(collectLog, &lines);
    int callbacks = 0;
    auto count = [&](RenderTexture*, const std::string&) { ++callbacks; };

    // Parent references, an absolute path, a bare ".." and the empty name are each refused at call
    // time, must log something, and must never reach the callback after render().
    for (const char* name : {"../escape.png", "/tmp/absolute.png", "a/../../b.png", "..", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(rt->saveToFile(name, true, count));
    }
    director->getRenderer()->render();
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(lines.empty());

    // A folder that does not exist once answered true and failed later; a
    // link inside the writable folder once led the save out of it.
    const std::string outside = folder + "../kiln-rt-outside-" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    // A directory link and a file link inside the writable folder, both pointing at the outside
    // folder; the file link's target does not yet exist.
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "link").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/target.png").c_str(), (folder + "linked.png").c_str()), 0);
    // Each of these must be refused with false and a log line at call time; afterwards nothing may
    // exist in the outside folder.
    for (const char* name : {"missing/folder/shot.png", "missing/shot.png", "link/shot.png", "linked.png"}) {
        SCOPED_TRACE(name);
        lines.clear();
        EXPECT_FALSE(rt->saveToFile(name, true, count));
        EXPECT_FALSE(lines.empty());
    }
    director->getRenderer()->render();
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(std::ifstream(outside + "/shot.png").good());
    EXPECT_FALSE(std::ifstream(outside + "/target.png").good());
    std::remove((folder + "link").c_str());
    std::remove((folder + "linked.png").c_str());
    ::rmdir(outside.c_str());

    // Relative sub-folders inside the writable folder are fine.
    ASSERT_EQ(::mkdir((folder + "shots").c_str(), 0700), 0);
    // A real subfolder is accepted, and the callback fires once after render().
    EXPECT_TRUE(rt->saveToFile("shots/ok.png", true, count));
    director->getRenderer()->render();
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(std::ifstream(folder + "shots/ok.png").good());
}

// Every save of a frame is served (two once shared one command, and only
// the last file was written), each with its own callback.
TEST_F(RenderTextureTest, SeveralSavesInOneFrameAreAllWritten) {
    RenderTexture* rt = RenderTexture::create(8, 8);
    std::vector<std::string> saved;
    for (const char* name : {"one.png", "two.png", "three.jpg"}) {
        // The name is captured by value because the callback runs after the loop; the check
        // confirms each callback receives its own file's path.
        ASSERT_TRUE(rt->saveToFile(name, true, [&saved, name](RenderTexture*, const std::string& path) {
            EXPECT_EQ(path.substr(path.size() - std::strlen(name)), name);
            saved.push_back(name);
        }));
    }
    director->getRenderer()->render();
    // Every file is written and the callbacks fire in the order the saves were requested.
    EXPECT_EQ(saved, (std::vector<std::string>{"one.png", "two.png", "three.jpg"}));
    for (const std::string& name : saved) {
        EXPECT_TRUE(std::ifstream(folder + name).good()) << name;
    }
    // The next frame's save still works once the done ones are dropped.
    ASSERT_TRUE(rt->saveToFile("four.png", true, nullptr));
    director->getRenderer()->render();
    EXPECT_TRUE(std::ifstream(folder + "four.png").good());
}

// Sizes past the context's largest texture side are refused before any
// allocation (100000 square once asked for 40 GB).
TEST_F(RenderTextureTest, SizesBeyondTheLargestTextureAreRefused) {
    std::vector<std::string> lines;
    setLogForwarder(collectLog, &lines);
    // The context's largest texture side; each case below exceeds it on some axis or is
    // non-positive.
    const int largest = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(largest, 0);
    for (const auto& [w, h] : {std::pair<int, int>{100000, 100000}, {largest + 1, 1}, {1, largest + 1},
                               {0, 4}, {4, -1}, {2147483647, 2147483647}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        lines.clear();
        // Each refused size returns nullptr and logs a line.
        EXPECT_EQ(RenderTexture::create(w, h), nullptr);
        EXPECT_FALSE(lines.empty());
    }
    // A small size still succeeds after the refusals.
    EXPECT_NE(RenderTexture::create(4, 4), nullptr);
}

}  // namespace
}  // namespace kiln
