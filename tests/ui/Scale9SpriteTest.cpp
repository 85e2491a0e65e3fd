/*
 * Tests a nine-slice sprite by writing a 30 x 30 image of nine coloured regions, a padded copy of
 * it and an atlas holding plain, trimmed and clockwise-turned copies, then drawing sprites at many
 * preferred sizes and reading pixels back. The fixture writes the files and registers four frames
 * in the shared frame cache, and its destructor clears that cache again. Most tests build a
 * sprite, place it with its anchor at the bottom-left, run one frame, then probe pixels or inspect
 * the slice nodes. One loop test runs only inside a child process that another test starts, gated
 * by an environment variable.
 */
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/ChildTestRun.h"
#include "support/LogCapture.h"
#include "support/UiTestSupport.h"
#include "renderer/TextureCache.h"
#include "scene/Camera.h"
#include "scene/LayerColor.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Scale9Sprite.h"

namespace kiln::test {
namespace {

using ui::Scale9Sprite;

// The 30 x 30 test image: nine 10 x 10 regions, each of its own colour.
Color4B regionColor(int rx, int ry) {
    // Steps of 100 and 30 keep neighbouring regions far apart next to the 3-unit probe tolerance:
    // region (1, 1) is (140, 140, 140), region (0, 2) is (40, 240, 140) and region (2, 0) is (240,
    // 40, 140).
    return Color4B(static_cast<uint8_t>(40 + rx * 100), static_cast<uint8_t>(40 + ry * 100),
                   static_cast<uint8_t>(200 - (rx + ry) * 30), 255);
}
// Integer division by 10 picks the region, so texel (25, 3) lies in region (2, 0); rows count from
// the image's top, which is why the probes find region row 2 at the bottom on screen.
Color4B imageTexel(int col, int row) { return regionColor(col / 10, row / 10); }
// Converts to the form pixelIs compares against.
Pixel asPixel(const Color4B& c) { return Pixel{c.r, c.g, c.b, c.a}; }

// The same image inside a 40 x 36 canvas with transparent margins: left 4,
// top 2, right 6, bottom 4.
const int kMarginLeft = 4;
const int kMarginTop = 2;
// Shifting by the margins maps canvas (4, 2) to image (0, 0); canvas columns 34..39 and rows
// 32..35 fall past the image and give the right and bottom margins of 6 and 4.
Color4B paddedTexel(int col, int row) {
    const int x = col - kMarginLeft;
    const int y = row - kMarginTop;
    if (x < 0 || y < 0 || x >= 30 || y >= 30) {
        return Color4B(0, 0, 0, 0);
    }
    return imageTexel(x, y);
}

// Notes its name in a shared journal whenever it is drawn.
template <typename Base>
class Journaled : public Base {
public:
    // The name goes in before the base draw, so the journal keeps the order in which draw calls
    // happen; a node whose draw is skipped leaves no entry.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _journal->push_back(this->getName());
        Base::draw(renderer, transform, flags);
    }
    // Uses the default constructor only, so callers still run the base class's own init
    // afterwards, as the draw-order test does; the journal must outlive every draw of the node.
    static Journaled* make(const std::string& name, std::vector<std::string>* journal) {
        auto* node = new Journaled();
        node->setName(name);
        node->_journal = journal;
        node->autorelease();
        return node;
    }

private:
    // Not owned; draw dereferences it, so only nodes built through make may be drawn.
    std::vector<std::string>* _journal = nullptr;
};

class Scale9SpriteTest : public UiFixture {
public:
    // Every file is written before anything loads it, and the atlas goes into the texture cache
    // before any frame refers to it.
    Scale9SpriteTest() {
        EXPECT_TRUE(writePng(imageFile, 30, 30, imageTexel));
        EXPECT_TRUE(writePng(paddedFile, 40, 36, paddedTexel));
        // The atlas: the plain image at (2, 2); the trimmed image at (40, 2);
        // the plain image turned clockwise at (80, 2); the trimmed image
        // turned clockwise at (40, 50).
        EXPECT_TRUE(writePng(atlasFile, 128, 128, [](int col, int row) {
            // Each branch maps one 30 x 30 box of the atlas back to image texels; the boxes don't
            // overlap, so the order of the checks doesn't matter.
            if (col >= 2 && col < 32 && row >= 2 && row < 32) {
                return imageTexel(col - 2, row - 2);
            }
            if (col >= 40 && col < 70 && row >= 2 && row < 32) {
                return imageTexel(col - 40, row - 2);
            }
            // Clockwise: atlas (x, y) shows image (u, v) = (y, 29 - x).
            if (col >= 80 && col < 110 && row >= 2 && row < 32) {
                // Box-local (0, 0), atlas column 80 and row 2, shows image (0, 29), the image's
                // bottom-left texel, as a clockwise turn puts it at the top-left.
                return imageTexel(row - 2, 29 - (col - 80));
            }
            if (col >= 40 && col < 70 && row >= 50 && row < 80) {
                return imageTexel(row - 50, 29 - (col - 40));
            }
            // Gaps between boxes stay transparent, so sampling past a frame's rect shows up as a
            // pixel difference.
            return Color4B(0, 0, 0, 0);
        }));
        Texture2D* atlas = director->getTextureCache()->addImage(atlasFile);
        EXPECT_NE(atlas, nullptr);
        // A trimmed frame's offset is the trimmed centre less the untrimmed
        // centre, pointing up: (-1, +1) for these margins.
        auto* cache = SpriteFrameCache::getInstance();
        // The plain frame covers the first box with no rotation and no offset.
        cache->addSpriteFrame(SpriteFrame::createWithTexture(atlas, Rect(2, 2, 30, 30)), "plain");
        // The offset works out as follows: the image's centre in the padded canvas is (4 + 15, 2 +
        // 15) = (19, 17) counting rows down, the canvas centre is (20, 18), so x is 19 - 20 = -1
        // and y, turned to point up, is +1.
        cache->addSpriteFrame(
            SpriteFrame::createWithTexture(atlas, Rect(40, 2, 30, 30), false, Vec2(-1, 1), Size(40, 36)), "trimmed");
        // Flagged as rotated; the rect keeps the image's own 30 x 30 size.
        cache->addSpriteFrame(
            SpriteFrame::createWithTexture(atlas, Rect(80, 2, 30, 30), true, Vec2::ZERO, Size(30, 30)), "rotated");
        // Combines the clockwise turn with the same trim offset and untrimmed size as "trimmed".
        cache->addSpriteFrame(
            SpriteFrame::createWithTexture(atlas, Rect(40, 50, 30, 30), true, Vec2(-1, 1), Size(40, 36)),
            "rotated-trimmed");
    }
    // The frame cache is a singleton shared by every test, so the frames registered here are
    // removed when each fixture ends.
    ~Scale9SpriteTest() override { SpriteFrameCache::getInstance()->removeSpriteFrames(); }

    // Anchor zero makes the position the bottom-left corner, so a sprite at (100, 100) of size w x
    // h spans x 100..100 + w and y 100..100 + h.
    Scale9Sprite* place(Scale9Sprite* sprite, Vec2 position, Size size) {
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(position);
        sprite->setPreferredSize(size);
        scene->addChild(sprite);
        return sprite;
    }

    // Declared before the file-name members because their initialisers call folder.file; moving it
    // below them would use a folder not yet built.
    TempFolder folder;
    std::string imageFile = folder.file("nine.png");
    std::string paddedFile = folder.file("padded.png");
    std::string atlasFile = folder.file("atlas.png");
};

// Probes sit 5 points in from each edge, inside the 10-point caps, so they must hit the corner and
// edge regions at every size, while the middle probe must hit region (1, 1) however far it
// stretches.
TEST_F(Scale9SpriteTest, CornersKeepTheirSizeAtAnySize) {
    const Rect insets(10, 10, 10, 10);
    // 30 x 30 stretches nothing; 40 x 300 leaves a centre column of only 20 but a centre row of
    // 280.
    const std::vector<Size> sizes = {{30, 30}, {100, 50}, {200, 120}, {40, 300}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        Scale9Sprite* sprite = place(Scale9Sprite::create(imageFile, Rect::ZERO, insets), Vec2(100, 100), size);
        frame();
        const int x0 = 100;
        const int y0 = 100;
        const int x1 = 100 + static_cast<int>(size.width);
        const int y1 = 100 + static_cast<int>(size.height);
        const int cx = (x0 + x1) / 2;
        const int cy = (y0 + y1) / 2;
        struct Probe {
            int x, y, rx, ry;
        };
        // Screen y grows upward, so y0 + 5 is the bottom row and expects image row 2: at 100 x 50
        // the probe (105, 105) expects region (0, 2).
        const Probe probes[] = {
            {x0 + 5, y0 + 5, 0, 2}, {x1 - 5, y0 + 5, 2, 2}, {x0 + 5, y1 - 5, 0, 0}, {x1 - 5, y1 - 5, 2, 0},
            {x0 + 5, cy, 0, 1},     {x1 - 5, cy, 2, 1},     {cx, y1 - 5, 1, 0},     {cx, y0 + 5, 1, 2},
            {cx, cy, 1, 1},
        };
        for (const Probe& p : probes) {
            EXPECT_TRUE(pixelIs(p.x, p.y, asPixel(regionColor(p.rx, p.ry)), 3));
        }
        // Nothing outside.
        EXPECT_TRUE(pixelIs(x0 - 2, cy, rgb(0, 0, 0)));
        // Two points past the top edge at mid-width must still be background.
        EXPECT_TRUE(pixelIs(cx, y1 + 2, rgb(0, 0, 0)));
        // Removed so the next size's sprite is drawn alone.
        sprite->removeFromParent();
    }
}

// Each frame-based sprite at x 400 must match, byte for byte within 3, a file-based sprite at x
// 100 with the same insets and size.
TEST_F(Scale9SpriteTest, FramesRotatedAndTrimmedDrawLikeTheirFiles) {
    struct Case {
        const char* frame;
        std::string referenceFile;
        Rect insets;
    };
    // Trimmed cases compare with the padded file and shift the insets by its margins, 10 + 4 = 14
    // and 10 + 2 = 12, so the cuts fall on the same image texels.
    const std::vector<Case> cases = {
        {"plain", imageFile, Rect(10, 10, 10, 10)},
        {"rotated", imageFile, Rect(10, 10, 10, 10)},
        {"trimmed", paddedFile, Rect(14, 12, 10, 10)},
        {"rotated-trimmed", paddedFile, Rect(14, 12, 10, 10)},
        {"trimmed", paddedFile, Rect::ZERO},  // thirds of the untrimmed size
    };
    // 40 x 36 is the padded original size, the size at which a trimmed frame shows unstretched.
    const std::vector<Size> sizes = {{90, 60}, {40, 36}, {160, 100}};
    for (const Case& c : cases) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(c.frame) + " at " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            Scale9Sprite* fromFile = place(Scale9Sprite::create(c.referenceFile, Rect::ZERO, c.insets),
                                           Vec2(100, 100), size);
            Scale9Sprite* fromFrame =
                place(Scale9Sprite::createWithSpriteFrameName(c.frame, c.insets), Vec2(400, 100), size);
            ASSERT_NE(fromFrame, nullptr);
            // Both sprites must report the same original size, 40 x 36 for trimmed frames, or
            // their stretches would differ.
            EXPECT_EQ(fromFrame->getOriginalSize(), fromFile->getOriginalSize());
            frame();
            const std::vector<uint8_t> expected =
                readPixels(100, 100, static_cast<int>(size.width), static_cast<int>(size.height));
            const std::vector<uint8_t> actual =
                readPixels(400, 100, static_cast<int>(size.width), static_cast<int>(size.height));
            int differing = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                // Every channel counts, alpha included, and one byte off by more than 3 fails the
                // case.
                if (std::abs(int(expected[i]) - int(actual[i])) > 3) {
                    ++differing;
                }
            }
            EXPECT_EQ(differing, 0);
            // And something was drawn.
            EXPECT_TRUE(pixelIs(400 + static_cast<int>(size.width) / 2, 100 + static_cast<int>(size.height) / 2,
                                asPixel(regionColor(1, 1)), 3));
            fromFile->removeFromParent();
            fromFrame->removeFromParent();
        }
    }
}

// At 100 x 50 with 10-point caps, the centre stretches its 10 x 10 source to 100 - 20 = 80 by 50 -
// 20 = 30, giving scales 8 and 3, and the top-right corner sits at (100 - 10, 50 - 10) = (90, 40).
TEST_F(Scale9SpriteTest, PiecesArePlacedAndScaledAroundTheFixedCorners) {
    Scale9Sprite* sprite = Scale9Sprite::create(imageFile, Rect::ZERO, Rect(10, 10, 10, 10));
    place(sprite, Vec2(100, 100), Size(100, 50));
    frame();
    // Bound by reference, so it reads the slices as they are after the frame; the test expects
    // slice 0 to be the centre and slice 6 the top-right corner.
    const auto& slices = sprite->getSlices();
    ASSERT_EQ(slices.size(), 9);
    Node* centre = slices.at(0);
    Node* topRight = slices.at(6);
    EXPECT_FLOAT_EQ(centre->getScaleX(), 8.0f);
    EXPECT_FLOAT_EQ(centre->getScaleY(), 3.0f);
    EXPECT_EQ(topRight->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(topRight->getPosition(), Vec2(90, 40));
    EXPECT_EQ(topRight->getContentSize(), Size(10, 10));
}

// With no insets given, the caps are a third of 30, that is 10: at 90 wide the centre takes 90 -
// 20 = 70, scale 7; at 10 wide it takes 10 - 20 = -10, scale -1.
TEST_F(Scale9SpriteTest, ZeroInsetsCutIntoThirdsAndNarrowSizesOverlapCorners) {
    Scale9Sprite* sprite = Scale9Sprite::create(imageFile);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 30));
    place(sprite, Vec2(100, 100), Size(90, 90));
    frame();
    EXPECT_FLOAT_EQ(sprite->getSlices().at(0)->getScaleX(), 7.0f);
    // Narrower than both corners: the stretch turns negative, corners keep size.
    sprite->setPreferredSize(Size(10, 90));
    frame();
    EXPECT_FLOAT_EQ(sprite->getSlices().at(0)->getScaleX(), -1.0f);
    EXPECT_EQ(sprite->getSlices().at(5)->getContentSize(), Size(10, 10));
}

// Insets of width 0 give a centre column with no source width; every slice's position and x scale
// must still be finite, and the bottom-left corner must still draw region (0, 2).
TEST_F(Scale9SpriteTest, ACentreOfNoWidthStretchesNothingAndStaysFinite) {
    Scale9Sprite* sprite = Scale9Sprite::create(imageFile, Rect::ZERO, Rect(10, 10, 0, 10));
    place(sprite, Vec2(100, 100), Size(80, 80));
    frame();
    for (ssize_t i = 0; i < sprite->getSlices().size(); ++i) {
        Node* slice = sprite->getSlices().at(i);
        EXPECT_TRUE(std::isfinite(slice->getPosition().x));
        EXPECT_TRUE(std::isfinite(slice->getPosition().y));
        EXPECT_TRUE(std::isfinite(slice->getScaleX()));
    }
    EXPECT_TRUE(pixelIs(105, 105, asPixel(regionColor(0, 2)), 3));
}

// Slices are dropped at once when slicing is turned off, before any frame runs.
TEST_F(Scale9SpriteTest, TurningNineSlicingOffShowsTheImageAtItsOwnSize) {
    Scale9Sprite* sprite = Scale9Sprite::create(imageFile, Rect::ZERO, Rect(10, 10, 10, 10));
    place(sprite, Vec2(100, 100), Size(120, 120));
    sprite->setScale9Enabled(false);
    EXPECT_TRUE(sprite->getSlices().empty());
    frame();
    // The source sprite sits at content size x its own anchor (the centre):
    // 30 x 30 around (160, 160).
    EXPECT_TRUE(pixelIs(150, 150, asPixel(regionColor(0, 2)), 3));
    // 160 +/- 15 spans 145..175, so (170, 170) is the image's top-right region (2, 0), and (105,
    // 105), inside the 120 x 120 box, lies outside the image.
    EXPECT_TRUE(pixelIs(170, 170, asPixel(regionColor(2, 0)), 3));
    EXPECT_TRUE(pixelIs(105, 105, rgb(0, 0, 0)));
    sprite->setScale9Enabled(true);
    // Re-enabling rebuilds all nine slices, and the content size reads back as the image's 30 x
    // 30, not the 120 x 120 preferred earlier.
    EXPECT_EQ(sprite->getContentSize(), Size(30, 30));
    EXPECT_EQ(sprite->getSlices().size(), 9);
}

// With slicing off the source sprite is drawn below the nine-slice sprite:
// a sprite above it is refused as the source, and a link made later that puts
// the nine-slice sprite's root below its source is refused too. Run in a
// child process (the next test): a loop kept recursed without end.
TEST_F(Scale9SpriteTest, LoopCasesChild) {
    // Without the variable the case is skipped, so a normal run never reaches a loop in its own
    // process.
    if (!std::getenv("KILN_SCALE9_LOOP_CHILD")) {
        GTEST_SKIP() << "run by Scale9SpriteRunTest.NoLoopClosesThroughTheSourceSprite";
    }
    // The link is tried once before the source is in the scene and once after it is already
    // running.
    for (bool entered : {false, true}) {
        SCOPED_TRACE(entered ? "closed once running" : "closed before entering");
        // root holds nine, and nine draws source while unsliced, so source above root would close
        // a cycle.
        Node* root = Node::create();
        Scale9Sprite* nine = Scale9Sprite::create(imageFile, Rect::ZERO, Rect(10, 10, 10, 10));
        root->addChild(nine);
        nine->setScale9Enabled(false);
        Sprite* source = Sprite::create(imageFile);
        Sprite* above = Sprite::create(imageFile);
        above->addChild(root);
        LogCapture log;
        // above is root's parent and so an ancestor of nine; taking it as the source is refused
        // with false and a log line.
        EXPECT_FALSE(nine->updateWithSprite(above, Rect(0, 0, 30, 30), false, Rect(10, 10, 10, 10)));
        EXPECT_TRUE(log.contains("Scale9Sprite::updateWithSprite: a node cannot be linked below itself"));
        // Detaching root ends the ancestry, so the next call may succeed.
        above->removeAllChildren();
        ASSERT_TRUE(nine->updateWithSprite(source, Rect(0, 0, 30, 30), false, Rect(10, 10, 10, 10)));
        if (entered) {
            scene->addChild(source);
        }
        // source -> root -> nine -> source would close the cycle, so this addChild must be refused
        // and leave root's parent unchanged.
        source->addChild(root);
        EXPECT_NE(root->getParent(), source);
        EXPECT_TRUE(log.contains("Node::addChild: a node cannot be linked below itself"));
        // Stops the case before frame(), which would walk the cycle if the link had been made.
        ASSERT_NE(root->getParent(), source) << "not drawn: the walk would not end";
        scene->addChild(root);
        if (!entered) {
            scene->addChild(source);
        }
        // A frame with both in the scene shows the tree left by the refused link can be drawn.
        frame();
        // Both are detached, and one more frame drawn, before the second pass builds new nodes.
        root->removeFromParent();
        source->removeFromParent();
        frame();
    }
}

// Runs the loop case in a separate process with the variable set and a limit of 60; timing out
// means a draw walk never ended, failing means an expectation in the child failed.
TEST(Scale9SpriteRunTest, NoLoopClosesThroughTheSourceSprite) {
    ChildTestEnd end = runTestInChild("Scale9SpriteTest.LoopCasesChild", "KILN_SCALE9_LOOP_CHILD", 60);
    EXPECT_NE(end, ChildTestEnd::TimedOut) << "a walk down the source sprite did not end";
    EXPECT_NE(end, ChildTestEnd::Failed) << "see the child's output above";
}

// An unknown frame name and a null frame give null, while a missing file still gives a sprite with
// no source and zero size that one frame can draw.
TEST_F(Scale9SpriteTest, BadSourcesGiveNullOrAnEmptySprite) {
    LogCapture logs;
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_TRUE(logs.contains("Could not allocate Scale9Sprite()"));
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);

    Scale9Sprite* missing = Scale9Sprite::create(folder.file("missing.png"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getSprite(), nullptr);
    EXPECT_EQ(missing->getContentSize(), Size::ZERO);
    scene->addChild(missing);
    frame();

    // A failed load keeps the earlier image.
    Scale9Sprite* sprite = Scale9Sprite::create(imageFile);
    Sprite* source = sprite->getSprite();
    // The load reports true but leaves the earlier source and its 30 x 30 size in place.
    EXPECT_TRUE(sprite->initWithFile(folder.file("missing.png")));
    EXPECT_EQ(sprite->getSprite(), source);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 30));
}

// The flip lives in the sign of the node's own x scale: Node::getScaleX reads -2 while the
// sprite's getScaleX reports 2, and unflipping makes it positive again.
TEST(Scale9SpriteStateTest, FlippingKeepsTheScaleAndInsetsFormCapInsets) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    sprite->setFlippedX(true);
    sprite->setScaleX(2.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(sprite->Node::getScaleX(), -2.0f);
    sprite->setFlippedX(false);
    EXPECT_FLOAT_EQ(sprite->Node::getScaleX(), 2.0f);
}

// Insets are distances from the edges of the 30 x 30 image; the cap rect starts at (left, top) =
// (5, 6) and is 30 - 5 - 7 = 18 wide and 30 - 6 - 8 = 16 high.
TEST_F(Scale9SpriteTest, InsetSettersFormTheCapInsets) {
    Scale9Sprite* sprite = Scale9Sprite::create(imageFile);
    sprite->setInsetLeft(5);
    sprite->setInsetTop(6);
    sprite->setInsetRight(7);
    sprite->setInsetBottom(8);
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(5, 6, 18, 16)));
    // Going the other way, right is 30 - 10 - 10 = 10 and bottom is the same.
    sprite->setCapInsets(Rect(10, 10, 10, 10));
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 10.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 10.0f);
    // The copy keeps the 30 x 30 original size but takes the new caps.
    Scale9Sprite* copy = sprite->resizableSpriteWithCapInsets(Rect(1, 2, 3, 4));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getOriginalSize(), Size(30, 30));
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(1, 2, 3, 4)));
}

// A red layer at z -1 covers the whole 60 x 60 sprite and a green 10 x 10 square at z 1 spans
// 125..135 on screen.
TEST_F(Scale9SpriteTest, ChildrenBelowZeroDrawUnderTheSlicesOrTheSourceAndTheRestOver) {
    Scale9Sprite* sprite = place(Scale9Sprite::create(imageFile, Rect::ZERO, Rect(10, 10, 10, 10)), Vec2(100, 100),
                                 Size(60, 60));
    sprite->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 60, 60), -1);
    LayerColor* over = LayerColor::create(Color4B(0, 255, 0, 255), 10, 10);
    over->setPosition(25, 25);
    sprite->addChild(over, 1);
    frame();
    // (105, 105) lies in the bottom-left corner slice and (120, 120) in the stretched centre, both
    // drawn over the red layer.
    EXPECT_TRUE(pixelIs(105, 105, asPixel(regionColor(0, 2)), 3));
    EXPECT_TRUE(pixelIs(120, 120, asPixel(regionColor(1, 1)), 3));
    EXPECT_TRUE(pixelIs(130, 130, rgb(0, 255, 0)));

    // Unsliced: the source sprite (30 x 30 around the centre) takes the slices' place.
    sprite->setScale9Enabled(false);
    frame();
    // The unsliced source spans 115..145, so (105, 105) now shows the red layer and (120, 120) the
    // image's bottom-left region (0, 2).
    EXPECT_TRUE(pixelIs(105, 105, rgb(255, 0, 0)));
    EXPECT_TRUE(pixelIs(120, 120, asPixel(regionColor(0, 2)), 3));
    EXPECT_TRUE(pixelIs(130, 130, rgb(0, 255, 0)));

    // Children below zero come first whatever the source's own order.
    sprite->getSprite()->setLocalZOrder(-5);
    // By z alone the source at -5 would sort under the red layer at -1, yet the image still shows
    // at (120, 120).
    frame();
    EXPECT_TRUE(pixelIs(120, 120, asPixel(regionColor(0, 2)), 3));
    EXPECT_TRUE(pixelIs(130, 130, rgb(0, 255, 0)));
}

TEST_F(Scale9SpriteTest, TheSpriteDrawsBetweenItsPartsAndChildrenByZ) {
    std::vector<std::string> journal;
    // make only constructs, so init runs here before use.
    auto* sprite = Journaled<Scale9Sprite>::make("self", &journal);
    ASSERT_TRUE(sprite->init());
    auto* source = Journaled<Sprite>::make("source", &journal);
    ASSERT_TRUE(source->initWithFile(imageFile));
    // A source built from the journaling type, so its draws appear in the same journal as the
    // sprite's.
    ASSERT_TRUE(sprite->updateWithSprite(source, Rect::ZERO, false, Rect(10, 10, 10, 10)));
    sprite->setScale9Enabled(false);
    sprite->addChild(Journaled<Node>::make("over", &journal), 1);
    sprite->addChild(Journaled<Node>::make("under", &journal), -1);
    scene->addChild(sprite);

    struct Case {
        int sourceZ;
        unsigned short spriteMask;
        std::vector<std::string> drawn;
    };
    // With the source at z 0 the sprite draws itself before the source, and at -1 after it; the
    // child at -1 comes first in every case.
    const Case cases[] = {
        {0, 1, {"under", "self", "source", "over"}},
        {-1, 1, {"under", "source", "self", "over"}},
        // A camera that does not see the sprite still sees its parts and children.
        {0, 2, {"under", "source", "over"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceZ) + " " + std::to_string(c.spriteMask));
        source->setLocalZOrder(c.sourceZ);
        // false leaves the children's masks as they are, which is why the last case still draws
        // them while skipping only the sprite itself.
        sprite->setCameraMask(c.spriteMask, false);
        journal.clear();
        frame();
        EXPECT_EQ(journal, c.drawn);
    }
    sprite->setVisible(false);
    journal.clear();
    frame();
    // Hiding the sprite removes every entry, its source and children included.
    EXPECT_TRUE(journal.empty());
}

TEST_F(Scale9SpriteTest, SlicesFollowTheLifeCycleColourAndOpacity) {
    Scale9Sprite* sprite = Scale9Sprite::create(imageFile, Rect::ZERO, Rect(10, 10, 10, 10));
    Node* child = Node::create();
    sprite->addChild(child);
    const auto& slices = sprite->getSlices();
    ASSERT_EQ(slices.size(), 9);
    // Stops at the first slice that fails the check.
    auto eachSlice = [&](const std::function<bool(Node*)>& check) {
        for (Node* slice : slices) {
            if (!check(slice)) {
                return false;
            }
        }
        return true;
    };

    scene->addChild(sprite);
    EXPECT_TRUE(eachSlice([](Node* s) { return s->isRunning(); }));
    EXPECT_FALSE(sprite->getSprite()->isRunning());  // the source takes no life-cycle steps

    // Slices and the source follow without cascading; children only with it.
    sprite->setOpacity(128);
    sprite->setColor(Color3B(255, 128, 0));
    EXPECT_TRUE(eachSlice([](Node* s) { return s->getDisplayedOpacity() == 128; }));
    EXPECT_TRUE(eachSlice([](Node* s) { return s->getDisplayedColor() == Color3B(255, 128, 0); }));
    EXPECT_EQ(sprite->getSprite()->getDisplayedOpacity(), 128);
    EXPECT_EQ(sprite->getSprite()->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
    // Turning cascading on pushes the current opacity and colour down to the child without setting
    // them again.
    sprite->setCascadeOpacityEnabled(true);
    sprite->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 128, 0));

    // Turning cascading off resets children and slices; opacity spares the source.
    sprite->setCascadeOpacityEnabled(false);
    sprite->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
    EXPECT_TRUE(eachSlice([](Node* s) { return s->getDisplayedOpacity() == 255; }));
    EXPECT_TRUE(eachSlice([](Node* s) { return s->getDisplayedColor() == Color3B::WHITE; }));
    EXPECT_EQ(sprite->getSprite()->getDisplayedOpacity(), 128);
    EXPECT_EQ(sprite->getSprite()->getDisplayedColor(), Color3B::WHITE);

    // The retain keeps the sprite alive past removeFromParent so its slices can be checked, and
    // the release gives that reference back.
    sprite->retain();
    sprite->removeFromParent();
    EXPECT_TRUE(eachSlice([](Node* s) { return !s->isRunning(); }));
    sprite->release();
}

} // namespace
} // namespace kiln::test
