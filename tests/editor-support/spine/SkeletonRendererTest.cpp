/*
 * Renders skeletons through SkeletonRenderer in a GL test scene, then reads back pixels and batch
 * counts. The fixture writes three 16 by 16 solid PNGs and an atlas with one page per colour, so a
 * region name picks both colour and texture. show() writes a JSON document, loads it, places it at
 * (480, 320), poses it once and adds it to the scene; after the base fixture's frame(), pixelIs
 * compares the framebuffer within a tolerance. Tests cover placement and tint, batching by texture
 * and blend, additive and premultiplied colour, large meshes, PolygonBatch limits, bounding boxes,
 * debug bones, the clock, shared atlases and load failures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "director/Director.h"
#include "editor-support/spine/PolygonBatch.h"
#include "editor-support/spine/SkeletonRenderer.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "support/GLTestContext.h"

namespace spine {
namespace {

const kiln::Color4B kRed(255, 0, 0, 255);
const kiln::Color4B kBlue(0, 0, 255, 255);
const kiln::Color4B kWhite(255, 255, 255, 255);

// A slot per entry, each with a 32 by 32 region attachment at (x, 0) of the
// root bone; `regions` names the atlas region (and page) of each.
std::string skeletonJson(const std::vector<std::string>& regions, const std::vector<float>& xs,
                         const std::vector<bool>& additive = {}) {
    std::string slots;
    std::string skin;
    for (size_t i = 0; i < regions.size(); ++i) {
        const std::string name = "s" + std::to_string(i);
        // `additive` may be shorter than `regions`; slots past its end blend normally.
        const bool add = i < additive.size() && additive[i];
        slots += std::string(i ? "," : "") + R"({"name":")" + name + R"(","bone":"root","attachment":"a")" +
                 (add ? R"(,"additive":true)" : "") + "}";
        // std::to_string prints a float as, for example, "-50.000000", which is still a valid JSON
        // number.
        skin += std::string(i ? "," : "") + "\"" + name + R"(":{"a":{"path":")" + regions[i] + R"(","x":)" +
                std::to_string(xs[i]) + "}}";
    }
    return R"({"bones":[{"name":"root"}],"slots":[)" + slots + R"(],"skins":{"default":{)" + skin + "}}}";
}

class SkeletonRendererTest : public test::SpineSceneTest {
public:
    // One page per image keeps each colour on its own texture, which the batching cases depend on.
    SkeletonRendererTest() {
        test::writeSolidPng(folder.file("red.png"), 16, 16, kRed);
        test::writeSolidPng(folder.file("blue.png"), 16, 16, kBlue);
        test::writeSolidPng(folder.file("white.png"), 16, 16, kWhite);
        test::writeText(folder.file("art.atlas"),
                        test::atlasPage("red.png", 16, 16, test::atlasRegion("red", 0, 0, 16, 16)) + "\n" +
                            test::atlasPage("blue.png", 16, 16, test::atlasRegion("blue", 0, 0, 16, 16)) + "\n" +
                            test::atlasPage("white.png", 16, 16, test::atlasRegion("white", 0, 0, 16, 16)));
    }

    // A renderer at the middle of the frame, posed once (it never poses itself).
    SkeletonRenderer* show(const std::string& json) {
        test::writeText(folder.file("skeleton.json"), json);
        SkeletonRenderer* node =
            SkeletonRenderer::createWithFile(folder.file("skeleton.json"), folder.file("art.atlas"));
        // A failed load returns null without touching the scene, so callers can ASSERT on it.
        if (node) {
            node->setPosition(480, 320);
            spSkeleton_updateWorldTransform(node->getSkeleton());
            scene->addChild(node);
        }
        return node;
    }

    ssize_t batches() const { return env.director()->getRenderer()->getDrawnBatches(); }

    // Returns an AssertionResult so a failing check prints the pixel actually read, not just
    // false.
    static ::testing::AssertionResult pixelIs(int x, int y, const kiln::Color4B& c, int tolerance = 2) {
        const kiln::test::Pixel actual = kiln::test::readPixel(x, y);
        kiln::test::Pixel expected;
        expected.r = c.r;
        expected.g = c.g;
        expected.b = c.b;
        expected.a = c.a;
        if (kiln::test::pixelNear(actual, expected, tolerance)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(actual.r) << ","
                                             << int(actual.g) << "," << int(actual.b) << "," << int(actual.a);
    }
};

TEST_F(SkeletonRendererTest, DrawsTexturedAttachmentsWhereTheirBonesAre) {
    SkeletonRenderer* node = show(skeletonJson({"red", "blue"}, {-50, 50}));
    ASSERT_NE(node, nullptr);
    frame();
    // Red sits at x -50 from the centre, so at 480 - 50 = 430. (445, 334) lies 15 and 14 away,
    // inside the 16-pixel half size; (430, 340) lies 20 above, outside it.
    EXPECT_TRUE(pixelIs(430, 320, kRed));
    EXPECT_TRUE(pixelIs(445, 334, kRed)) << "32 by 32 around its centre";
    EXPECT_TRUE(pixelIs(530, 320, kBlue));
    EXPECT_TRUE(pixelIs(480, 320, kiln::Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(pixelIs(430, 340, kiln::Color4B(0, 0, 0, 255)));

    // The skeleton position moves every vertex; the node's colour tints.
    node->getSkeleton()->x = 100;
    // A tint of (0, 255, 255) zeroes the red channel: red regions turn black while blue ones keep
    // their colour, now at 480 + 100 + 50 = 630.
    node->setColor(kiln::Color3B(0, 255, 255));
    frame();
    EXPECT_TRUE(pixelIs(630, 320, kBlue));
    EXPECT_TRUE(pixelIs(530, 320, kiln::Color4B(0, 0, 0, 255))) << "red tinted away";
}

TEST_F(SkeletonRendererTest, OneDrawPerTextureOrBlendChange) {
    struct Case {
        std::vector<std::string> regions;
        std::vector<bool> additive;
        int draws;
    };
    const Case cases[] = {
        {{"red", "red", "blue", "blue"}, {}, 2},
        {{"red", "blue", "red", "blue"}, {}, 4},
        {{"red", "red", "red"}, {false, true, false}, 3},
        {{"red", "red", "red"}, {true, true, true}, 1},
    };
    for (const Case& c : cases) {
        SkeletonRenderer* node = show(skeletonJson(c.regions, std::vector<float>(c.regions.size(), 0), c.additive));
        ASSERT_NE(node, nullptr);
        frame();
        EXPECT_EQ(batches(), c.draws) << c.regions.size() << " slots";
        // Removing the node keeps the next case's batch count to its own slots.
        node->removeFromParent();
    }
}

TEST_F(SkeletonRendererTest, AdditiveSlotsAddTheirColour) {
    SkeletonRenderer* node = show(skeletonJson({"red", "blue", "white"}, {0, 0, 100}, {false, true, false}));
    ASSERT_NE(node, nullptr);
    frame();
    // Blue is drawn additively over red at the same spot, so the channels add to magenta.
    EXPECT_TRUE(pixelIs(480, 320, kiln::Color4B(255, 0, 255, 255))) << "blue added onto red";
    EXPECT_TRUE(pixelIs(580, 320, kWhite)) << "the next normal slot blends normally again";
}

TEST_F(SkeletonRendererTest, OpacityPremultipliesTheColourWhenAsked) {
    SkeletonRenderer* node = show(skeletonJson({"white"}, {0}));
    ASSERT_NE(node, nullptr);
    // Opacity modifies RGB by default, so opacity 128 scales white's channels to about 128 as well
    // as its alpha.
    EXPECT_TRUE(node->isOpacityModifyRGB());
    node->setOpacity(128);
    frame();
    kiln::test::Pixel premultiplied = kiln::test::readPixel(480, 320);
    EXPECT_NEAR(premultiplied.r, 128, 2);
    EXPECT_NEAR(premultiplied.b, 128, 2);

    node->setOpacityModifyRGB(false);
    frame();
    EXPECT_NEAR(kiln::test::readPixel(480, 320).r, 255, 2) << "255 times the texture, plus half the black";
}

TEST_F(SkeletonRendererTest, MeshesLargerThanTheFixedBuffersDraw) {
    // A 64 by 64 grid of 56 x 56 vertices: 6272 floats and 18150 indexes.
    const int n = 56;
    std::string vertices;
    std::string uvs;
    std::string triangles;
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const std::string sep = row || col ? "," : "";
            vertices += sep + std::to_string(col * 64.0 / (n - 1) - 32) + "," + std::to_string(row * 64.0 / (n - 1) - 32);
            uvs += sep + std::to_string(col / double(n - 1)) + "," + std::to_string(row / double(n - 1));
            if (row < n - 1 && col < n - 1) {
                const int i = row * n + col;
                triangles += std::string(triangles.empty() ? "" : ",") + std::to_string(i) + "," +
                             std::to_string(i + 1) + "," + std::to_string(i + n) + "," + std::to_string(i + 1) + "," +
                             std::to_string(i + n + 1) + "," + std::to_string(i + n);
            }
        }
    }
    const std::string json = R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"grid"}],
        "skins":{"default":{"s":{"grid":{"type":"mesh","path":"blue","vertices":[)" + vertices + R"(],"uvs":[)" +
                             uvs + R"(],"triangles":[)" + triangles + "]}}}}}";
    SkeletonRenderer* node = show(json);
    ASSERT_NE(node, nullptr);
    frame();
    EXPECT_TRUE(pixelIs(480, 320, kBlue));
    // (450, 290) is 30 pixels left of and below the centre, inside the grid; 520 is 40 to the
    // right, outside it.
    EXPECT_TRUE(pixelIs(450, 290, kBlue));
    EXPECT_TRUE(pixelIs(520, 320, kiln::Color4B(0, 0, 0, 255)));
    EXPECT_EQ(batches(), 1);
    const kiln::Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.size.width, 64, 1e-3);
}

TEST_F(SkeletonRendererTest, TheBatchRefusesWhatSixteenBitIndexesCannotReach) {
    PolygonBatch* batch = PolygonBatch::createWithCapacity(10);
    ASSERT_NE(batch, nullptr);
    // 70000 vertices; index 69999 is past what a 16-bit index can hold, so the first add is
    // refused and logged.
    std::vector<float> many(2 * 70000, 0.0f);
    const int triangle[3] = {0, 1, 69999};
    test::LogCapture log;
    EXPECT_FALSE(batch->add(nullptr, many.data(), many.data(), static_cast<int>(many.size()), triangle, 3, kWhite));
    EXPECT_TRUE(log.contains("too large"));
    const int outside[3] = {0, 1, 5};
    // Six floats are three vertices, so index 5 is out of range; the batch stays empty after both
    // refusals.
    EXPECT_FALSE(batch->add(nullptr, many.data(), many.data(), 6, outside, 3, kWhite));
    EXPECT_EQ(batch->getVerticesCount(), 0);
    // With a triangle count of 2 only indexes 0 and 1 are read. Forty vertices overflow the
    // capacity of 10, which grows 10 to 20 to 40.
    EXPECT_TRUE(batch->add(nullptr, many.data(), many.data(), 2 * 40, triangle, 2, kWhite));
    EXPECT_EQ(batch->getCapacity(), 40) << "grown (by doubling) to the attachment";
    EXPECT_EQ(PolygonBatch::createWithCapacity(0), nullptr);
}

TEST_F(SkeletonRendererTest, BoundingBoxesAreNeitherDrawnNorMeasured) {
    const std::string json = R"({"bones":[{"name":"root"}],"slots":[{"name":"a","bone":"root","attachment":"img"},
        {"name":"b","bone":"root","attachment":"box"}],"skins":{"default":{"a":{"img":{"path":"red","x":8}},
        "b":{"box":{"type":"boundingbox","vertices":[-300,-300,300,-300,0,300]}}}}})";
    SkeletonRenderer* node = show(json);
    ASSERT_NE(node, nullptr);
    node->setScale(2);
    node->setPosition(10, 20);
    const kiln::Rect box = node->getBoundingBox();
    // The red region is 32 wide around x 8, so it spans -8 to 24. At scale 2 and position 10 the
    // left edge is 10 - 16 = -6; the 600-unit box contributes nothing.
    EXPECT_FLOAT_EQ(box.origin.x, 10 + (8 - 16) * 2);
    EXPECT_FLOAT_EQ(box.origin.y, 20 - 32);
    EXPECT_FLOAT_EQ(box.size.width, 64);
    EXPECT_FLOAT_EQ(box.size.height, 64);
    frame();
    // Only the region is drawn; the bounding box slot adds no batch.
    EXPECT_EQ(batches(), 1);
}

TEST_F(SkeletonRendererTest, DebugDrawingMarksTheRootBlueAndOtherBonesGreen) {
    const std::string json = R"({"bones":[{"name":"root"},{"name":"arm","parent":"root","x":60},
        {"name":"hand","parent":"arm","x":60}]})";
    SkeletonRenderer* node = show(json);
    ASSERT_NE(node, nullptr);
    node->setDebugBonesEnabled(true);
    frame();
    // arm and hand sit at x 60 and 120 from root, so their marks fall at 540 and 600.
    EXPECT_TRUE(pixelIs(480, 320, kBlue));
    EXPECT_TRUE(pixelIs(540, 320, kiln::Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(pixelIs(600, 320, kiln::Color4B(0, 255, 0, 255)));
}

TEST_F(SkeletonRendererTest, ARendererAloneKeepsItsBonesUnposed) {
    // This skips show() deliberately: with no world transform update, root's x of 5 never reaches
    // worldX.
    test::writeText(folder.file("skeleton.json"), R"({"bones":[{"name":"root","x":5}]})");
    SkeletonRenderer* node = SkeletonRenderer::createWithFile(folder.file("skeleton.json"), folder.file("art.atlas"));
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    node->setTimeScale(2);
    frame();
    const float start = node->getSkeleton()->time;
    frame(0.25f);
    // Time scale 2 turns a 0.25 frame into 0.5 of skeleton time.
    EXPECT_NEAR(node->getSkeleton()->time, start + 0.5f, 1e-4) << "the clock runs at the time scale";
    EXPECT_FLOAT_EQ(node->getSkeleton()->bones[0]->worldX, 0);
    EXPECT_FALSE(node->setSkin(""));
    EXPECT_FLOAT_EQ(node->getBlendFunc().dst, kiln::BlendFunc::ALPHA_PREMULTIPLIED.dst);
}

TEST_F(SkeletonRendererTest, NodesMayShareAnAtlasTheyDoNotOwn) {
    test::writeText(folder.file("skeleton.json"), skeletonJson({"red"}, {0}));
    // The test loads and owns the atlas; both nodes borrow it, and it is disposed only after they
    // are gone.
    spAtlas* atlas = spAtlas_createFromFile(folder.file("art.atlas").c_str(), nullptr);
    ASSERT_NE(atlas, nullptr);
    for (int i = 0; i < 2; ++i) {
        SkeletonRenderer* node = SkeletonRenderer::createWithFile(folder.file("skeleton.json"), atlas);
        ASSERT_NE(node, nullptr);
        node->setPosition(400 + 100 * i, 320);
        spSkeleton_updateWorldTransform(node->getSkeleton());
        scene->addChild(node);
    }
    frame();
    EXPECT_TRUE(pixelIs(400, 320, kRed));
    EXPECT_TRUE(pixelIs(500, 320, kRed));
    // The two nodes draw separately even with the same texture, giving two batches.
    EXPECT_EQ(batches(), 2);
    scene->removeAllChildren();
    frame();
    EXPECT_NE(spAtlas_findRegion(atlas, "red"), nullptr) << "the atlas outlives the nodes";
    // Without an atlas no node is made.
    EXPECT_EQ(SkeletonRenderer::createWithFile(folder.file("skeleton.json"), static_cast<spAtlas*>(nullptr)), nullptr);
    spAtlas_dispose(atlas);
}

TEST_F(SkeletonRendererTest, FilesThatDoNotLoadGiveNoNode) {
    test::writeText(folder.file("skeleton.json"), skeletonJson({"red"}, {0}));
    test::writeText(folder.file("broken.atlas"), "red.png\nformat RGBA8888\n");
    test::writeText(folder.file("broken.json"), R"({"bones":[{"name":"root"}],"slots":[)");
    struct Case {
        std::string skeleton;
        std::string atlas;
        const char* log;
    };
    // Each row pairs a skeleton file with an atlas file and a fragment that the failed load must
    // log. A missing atlas surfaces as a missing region rather than an unreadable file.
    const Case cases[] = {
        {folder.file("skeleton.json"), folder.file("broken.atlas"), "could not read the atlas"},
        {folder.file("broken.json"), folder.file("art.atlas"), "Invalid skeleton JSON"},
        {folder.file("missing.json"), folder.file("art.atlas"), "could not read the skeleton"},
        {folder.file("skeleton.json"), folder.file("missing.atlas"), "Region not found: red"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(SkeletonRenderer::createWithFile(c.skeleton, c.atlas), nullptr) << c.log;
        EXPECT_TRUE(log.contains(c.log)) << c.log;
    }
}

} // namespace
} // namespace spine
