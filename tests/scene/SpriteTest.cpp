/*
 * Checks sprites end to end: how each way of making one turns a file, texture, frame or cached
 * frame name into a quad with corner positions, texture coordinates and colours, and what the
 * renderer then draws. The fixture writes a 4 by 4 PNG and loads it through the director's texture
 * cache with nearest filtering. memoryTexture adds plain white textures built from raw bytes.
 * Drawn screen pixels are compared against the expected grid texel with test::pixelIs and
 * test::texelColor. Two helper subclasses count rect updates and draw a sprite with a short-lived
 * matrix. Other tests cover the white fallback texture, culling, frame changes, bad input and the
 * texture and blend interfaces.
 */
#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/AtlasNode.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from the same 4 by 4 image, loaded by path through the cache so later
        // lookups by that path return this texture.
        ASSERT_TRUE(test::writePng(folder.file("grid.png"), 4, 4));
        texture = director->getTextureCache()->addImage(folder.file("grid.png"));
        ASSERT_NE(texture, nullptr);
        texture->setAliasTexParameters();  // nearest texels: exact colours read back
    }

    // A texture made in memory (no file), not premultiplied.
    Texture2D* memoryTexture(int width, int height, const std::string& key) {
        // Four bytes per pixel, all 255, so a 64 by 64 texture is 16384 bytes of opaque white.
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 255);
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8);
        // Each caller passes its own key, which keeps these textures apart in the cache.
        Texture2D* result = director->getTextureCache()->addImage(image, key);
        // Drops the reference taken by new once the cache has built its texture from the image.
        image->release();
        return result;
    }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
    Texture2D* texture = nullptr;
};

// Compares the corners in the fixed order bottom-left, bottom-right, top-left, top-right, and
// names the corner on failure so a swapped pair is easy to spot.
void expectTexCoords(const V3F_C4B_T2F_Quad& quad, const Tex2F (&expected)[4]) {
    const V3F_C4B_T2F* corners[4] = {&quad.bottomLeft, &quad.bottomRight, &quad.topLeft, &quad.topRight};
    const char* names[4] = {"bottom-left", "bottom-right", "top-left", "top-right"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_FLOAT_EQ(corners[i]->texCoord.u, expected[i].u);
        EXPECT_FLOAT_EQ(corners[i]->texCoord.v, expected[i].v);
    }
}

// Every displayed texel of a sprite lands where it should: regions, flips,
// rotated regions and trimmed frames, from each way of making a sprite.
TEST_F(SpriteTest, DrawsItsRegionTexelByTexel) {
    // One value per way of building a sprite; every case then goes through the same scene checks.
    enum class Source { File, FileRect, Texture, Frame, FrameName };
    struct Case {
        const char* label;
        Source source;
        Rect rect;        // pixels (content scale 1)
        bool rotated;
        bool flipX;
        bool flipY;
        Vec2 frameOffset;  // trimming offset (frames only)
        Size original;     // untrimmed size (frames only; zero = rect size)
        Vec2 offsetPosition;  // expected lower-left corner of the quad in the content box
    };
    // offsetPosition is half the trimmed-off margin plus the frame offset, with a flip negating
    // that offset's axis. For "trimmed frame": ((6 - 2) / 2 + 1, (6 - 2) / 2 - 1) = (3, 1).
    // Flipping x gives (2 - 1, 2 - 1) = (1, 1). For "trimmed by name" with y flipped: ((4 - 2) / 2
    // - 1, (6 - 2) / 2 - 1) = (0, 1).
    const Case cases[] = {
        {"whole file", Source::File, Rect(0, 0, 4, 4), false, false, false, {}, {}, {0, 0}},
        {"file region", Source::FileRect, Rect(1, 1, 2, 3), false, false, false, {}, {}, {0, 0}},
        {"texture region", Source::Texture, Rect(2, 0, 2, 2), false, false, false, {}, {}, {0, 0}},
        {"flipped x", Source::Texture, Rect(0, 1, 3, 2), false, true, false, {}, {}, {0, 0}},
        {"flipped y", Source::Texture, Rect(0, 1, 3, 2), false, false, true, {}, {}, {0, 0}},
        {"flipped both", Source::Texture, Rect(1, 0, 3, 3), false, true, true, {}, {}, {0, 0}},
        {"rotated", Source::Texture, Rect(0, 0, 3, 2), true, false, false, {}, {}, {0, 0}},
        {"rotated frame", Source::Frame, Rect(1, 0, 4, 2), true, false, false, {}, {}, {0, 0}},
        {"rotated flipped x", Source::Frame, Rect(1, 0, 4, 2), true, true, false, {}, {}, {0, 0}},
        {"rotated flipped y", Source::Frame, Rect(1, 0, 4, 2), true, false, true, {}, {}, {0, 0}},
        {"trimmed frame", Source::Frame, Rect(0, 0, 2, 2), false, false, false, {1, -1}, {6, 6}, {3, 1}},
        {"trimmed flipped x", Source::Frame, Rect(0, 0, 2, 2), false, true, false, {1, -1}, {6, 6}, {1, 1}},
        {"trimmed by name", Source::FrameName, Rect(2, 2, 2, 2), false, false, true, {-1, 1}, {4, 6}, {0, 1}},
    };
    // Each texel covers 6 by 6 screen pixels, so sampling at texel centres stays clear of texel
    // edges, and the widest sprite (36 pixels) stays clear of neighbours placed 150 pixels apart.
    const float scale = 6;
    // Drawn on their own, then all in one batch: both paths must agree.
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "self-rendered");
        Scene* scene = Scene::create();
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        // Batched sprites are children of one SpriteBatchNode on the grid texture; otherwise each
        // sprite is a direct child of the scene.
        Node* parent = batched ? static_cast<Node*>(batch) : static_cast<Node*>(scene);
        if (batched) {
            scene->addChild(batch);
        }
        std::vector<Sprite*> sprites;
        for (size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            // Cases with no untrimmed size use the rect size, which is also the content size the
            // sprite must report.
            const Size original = c.original.equals(Size::ZERO) ? c.rect.size : c.original;
            Sprite* sprite = nullptr;
            switch (c.source) {
            case Source::File:
                sprite = Sprite::create(folder.file("grid.png"));
                break;
            case Source::FileRect:
                sprite = Sprite::create(folder.file("grid.png"), c.rect);
                break;
            case Source::Texture:
                sprite = Sprite::createWithTexture(texture, c.rect, c.rotated);
                break;
            case Source::Frame:
                sprite = Sprite::createWithSpriteFrame(
                    SpriteFrame::createWithTexture(texture, c.rect, c.rotated, c.frameOffset, original));
                break;
            case Source::FrameName:
                // The frame is stored in the shared frame cache under a name and then looked up by
                // that name.
                SpriteFrameCache::getInstance()->addSpriteFrame(
                    SpriteFrame::createWithTexture(texture, c.rect, c.rotated, c.frameOffset, original),
                    "named.png");
                sprite = Sprite::createWithSpriteFrameName("named.png");
                break;
            }
            ASSERT_NE(sprite, nullptr) << c.label;
            sprite->setFlippedX(c.flipX);
            sprite->setFlippedY(c.flipY);
            // Anchor zero puts the content box's lower-left corner at the position, which the
            // pixel checks below rely on.
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setScale(scale);
            // Six sprites per row, 150 pixels apart, so the 13 cases fill three rows.
            sprite->setPosition(Vec2(20 + (k % 6) * 150.0f, 20 + (k / 6) * 150.0f));
            EXPECT_TRUE(sprite->getContentSize().equals(original)) << c.label;
            EXPECT_TRUE(sprite->getOffsetPosition().equals(c.offsetPosition)) << c.label;
            parent->addChild(sprite);
            sprites.push_back(sprite);
        }
        // After the first pass a scene is already running, so the second pass must replace it
        // rather than start one.
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        sceneEnv.env().step();
        // A single draw batch is expected whether or not the sprites sit under the batch node.
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);

        for (size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            SCOPED_TRACE(c.label);
            const int w = static_cast<int>(c.rect.size.width);
            const int h = static_cast<int>(c.rect.size.height);
            // Places the quad's lower-left corner on screen: the sprite's position plus its offset
            // inside the content box, both scaled by 6.
            const Vec2 origin = sprites[k]->getPosition() + c.offsetPosition * scale;
            for (int j = 0; j < h; ++j) {      // displayed row, from the top
                for (int i = 0; i < w; ++i) {  // displayed column, from the left
                    // Undoing the flips first lets fi and fj index the region as stored.
                    const int fi = c.flipX ? w - 1 - i : i;
                    const int fj = c.flipY ? h - 1 - j : j;
                    // A rotated region is stored turned clockwise: its top row is
                    // the rightmost column of the stored texels.
                    const int col = static_cast<int>(c.rect.origin.x) + (c.rotated ? h - 1 - fj : fi);
                    // Worked case: for the rotated Rect(0, 0, 3, 2), displayed texel (0, 0) maps
                    // to column 0 + (2 - 1 - 0) = 1 and row 0 + 0 = 0.
                    const int row = static_cast<int>(c.rect.origin.y) + (c.rotated ? fi : fj);
                    // Screen y grows upwards, so displayed row j from the top sits h - 1 - j
                    // texels above the origin; adding 0.5 samples the texel's centre.
                    const int x = static_cast<int>(origin.x + (i + 0.5f) * scale);
                    const int y = static_cast<int>(origin.y + (h - 1 - j + 0.5f) * scale);
                    EXPECT_TRUE(test::pixelIs(x, y, test::texelColor(col, row)))
                        << "displayed texel " << i << "," << j << " expected texel " << col << "," << row;
                }
            }
        }
    }
}

TEST_F(SpriteTest, QuadCornersAndTextureCoordinates) {
    Texture2D* big = memoryTexture(64, 64, "/sprite-test-64");
    ASSERT_NE(big, nullptr);
    struct Case {
        const char* label;
        Rect rect;
        bool rotated;
        bool flipX;
        bool flipY;
        Tex2F expected[4];  // bottom-left, bottom-right, top-left, top-right
    };
    // q is one texel in texture coordinates. v grows downward from the image top, so for the plain
    // case the rect's top edge y = 4 gives the top corners v = 4q, and the bottom corners get v =
    // (4 + 32)q = 36q.
    const float q = 1.0f / 64;
    // A rotated 10 by 20 region is stored turned, covering 20 texels across and 10 down. So its
    // bottom-left corner reads (0, 0), and its top-left reads (20q, 0).
    const Case cases[] = {
        {"plain", Rect(8, 4, 16, 32), false, false, false,
         {{8 * q, 36 * q}, {24 * q, 36 * q}, {8 * q, 4 * q}, {24 * q, 4 * q}}},
        {"flipped x", Rect(8, 4, 16, 32), false, true, false,
         {{24 * q, 36 * q}, {8 * q, 36 * q}, {24 * q, 4 * q}, {8 * q, 4 * q}}},
        {"flipped y", Rect(8, 4, 16, 32), false, false, true,
         {{8 * q, 4 * q}, {24 * q, 4 * q}, {8 * q, 36 * q}, {24 * q, 36 * q}}},
        {"rotated", Rect(0, 0, 10, 20), true, false, false,
         {{0, 0}, {0, 10 * q}, {20 * q, 0}, {20 * q, 10 * q}}},
        {"rotated flipped x", Rect(0, 0, 10, 20), true, true, false,
         {{0, 10 * q}, {0, 0}, {20 * q, 10 * q}, {20 * q, 0}}},
        {"rotated flipped y", Rect(0, 0, 10, 20), true, false, true,
         {{20 * q, 0}, {20 * q, 10 * q}, {0, 0}, {0, 10 * q}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Sprite* sprite = Sprite::createWithTexture(big, c.rect, c.rotated);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        expectTexCoords(sprite->getQuad(), c.expected);
        // The quad spans the rect's size from the content box's corner.
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        EXPECT_EQ(quad.bottomLeft.position, Vec3(0, 0, 0));
        EXPECT_EQ(quad.bottomRight.position, Vec3(c.rect.size.width, 0, 0));
        EXPECT_EQ(quad.topLeft.position, Vec3(0, c.rect.size.height, 0));
        EXPECT_EQ(quad.topRight.position, Vec3(c.rect.size.width, c.rect.size.height, 0));
    }
}

TEST_F(SpriteTest, ContentScaleFactorConvertsRectsToPixels) {
    Texture2D* big = memoryTexture(64, 64, "/sprite-test-64-scaled");
    // Rects given in points are doubled on the way in: (4, 2, 8, 16) becomes (8, 4, 16, 32)
    // pixels, the same region as the plain case above, hence the same texture coordinates.
    director->setContentScaleFactor(2);
    Sprite* sprite = Sprite::createWithTexture(big, Rect(4, 2, 8, 16));
    ASSERT_NE(sprite, nullptr);
    const float q = 1.0f / 64;
    const Tex2F expected[4] = {{8 * q, 36 * q}, {24 * q, 36 * q}, {8 * q, 4 * q}, {24 * q, 4 * q}};
    expectTexCoords(sprite->getQuad(), expected);

    // The frame read back is in pixels again.
    SpriteFrame* frame = sprite->getSpriteFrame();
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(8, 4, 16, 32)));
    EXPECT_TRUE(frame->getRect().equals(Rect(4, 2, 8, 16)));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // Restores the scale shared through the director for the tests that follow.
    director->setContentScaleFactor(1);
}

TEST_F(SpriteTest, NoTextureMeansTheSharedWhiteImage) {
    Sprite* first = Sprite::create();
    Sprite* second = Sprite::createWithTexture(nullptr, Rect(0, 0, 5, 5));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Sprites without a texture fall back to one 2 by 2 texture, which the cache keeps under
    // Sprite::WHITE_TEXTURE_KEY and every such sprite shares.
    Texture2D* white = director->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(first->getTexture(), white);
    EXPECT_EQ(second->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_EQ(white->getPixelsHigh(), 2);
    // An empty sprite has a zero rect and a zero content size. The white texture is not
    // premultiplied, so the sprite blends with ALPHA_NON_PREMULTIPLIED and leaves RGB untouched.
    EXPECT_TRUE(first->getTextureRect().equals(Rect::ZERO));
    EXPECT_TRUE(first->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(first->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(first->isOpacityModifyRGB());

    // A premultiplied texture switches blending and colour handling.
    first->setTexture(texture);
    EXPECT_EQ(first->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(first->isOpacityModifyRGB());

    // By file name: the whole image, or the white image and no region.
    second->setTexture(folder.file("grid.png"));
    EXPECT_EQ(second->getTexture(), texture);
    EXPECT_TRUE(second->getTextureRect().equals(Rect(0, 0, 4, 4)));
    // A file that cannot be loaded brings back the white texture and clears the region instead of
    // keeping the previous one.
    second->setTexture(folder.file("missing.png"));
    EXPECT_EQ(second->getTexture(), white);
    EXPECT_TRUE(second->getTextureRect().equals(Rect::ZERO));
}

TEST_F(SpriteTest, ColourAndOpacityReachEveryCorner) {
    struct Case {
        Color3B colour;
        uint8_t opacity;
        bool modifyRGB;
        Color4B expected;
    };
    // With modifyRGB each colour channel is scaled by opacity / 255 and truncated: 200 * 100 / 255
    // = 78.4 gives 78, 100 gives 39 and 51 gives 20. Without it the colour stays as set and only
    // alpha changes.
    const Case cases[] = {
        {Color3B(255, 255, 255), 128, true, Color4B(128, 128, 128, 128)},
        {Color3B(255, 255, 255), 128, false, Color4B(255, 255, 255, 128)},
        {Color3B(200, 100, 50), 255, true, Color4B(200, 100, 50, 255)},
        {Color3B(200, 100, 51), 100, true, Color4B(78, 39, 20, 100)},
    };
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        ASSERT_NE(sprite, nullptr);
        // The flag is set before colour and opacity, so both later setters have to honour it on
        // every corner.
        sprite->setOpacityModifyRGB(c.modifyRGB);
        sprite->setColor(c.colour);
        sprite->setOpacity(c.opacity);
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        for (const V3F_C4B_T2F* corner : {&quad.bottomLeft, &quad.bottomRight, &quad.topLeft, &quad.topRight}) {
            EXPECT_EQ(corner->color, c.expected) << int(c.opacity) << " " << c.modifyRGB;
        }
    }
}

// Counts the rect recomputations that flipping causes.
class CountingSprite : public Sprite {
public:
    // Initialising may itself call setTextureRect, which is why the test clears the counter before
    // flipping.
    static CountingSprite* create(Texture2D* texture) {
        auto* sprite = new CountingSprite();
        sprite->initWithTexture(texture);
        sprite->autorelease();
        return sprite;
    }
    using Sprite::setTextureRect;
    // Counts each call to the three-argument form, the one a changed flip goes through.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmed) override {
        ++rectUpdates;
        Sprite::setTextureRect(rect, rotated, untrimmed);
    }
    int rectUpdates = 0;
};

TEST_F(SpriteTest, RepeatingAFlipDoesNotRecomputeTheRect) {
    CountingSprite* sprite = CountingSprite::create(texture);
    sprite->rectUpdates = 0;
    sprite->setFlippedX(true);
    sprite->setFlippedX(true);
    sprite->setFlippedY(false);
    // Only the first setFlippedX(true) changes state; the repeat and setFlippedY(false) match the
    // current flags and trigger no update.
    EXPECT_EQ(sprite->rectUpdates, 1);
    sprite->setFlippedY(true);
    sprite->setFlippedX(false);
    // Two real changes bring the count from 1 to 3.
    EXPECT_EQ(sprite->rectUpdates, 3);
}

TEST_F(SpriteTest, OffscreenSpritesSubmitNothingUntilTheyMoveBack) {
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(texture);
    // Scaled tenfold, the 4 by 4 texture covers 40 by 40 pixels, so moving it to (-500, -500)
    // takes it fully off screen.
    sprite->setScale(10);
    sprite->setPosition(Vec2(100, 100));
    scene->addChild(sprite);
    director->runWithScene(scene);
    Renderer* renderer = director->getRenderer();

    // One quad counts six vertices (two triangles).
    struct Step {
        Vec2 position;  // setting the same position again leaves the transform unchanged
        ssize_t vertices;
    };
    const Step steps[] = {
        {Vec2(100, 100), 6},
        {Vec2(-500, -500), 0},
        {Vec2(-500, -500), 0},  // unchanged transform: the stored answer holds
        {Vec2(300, 300), 6},
        {Vec2(300, 300), 6},
    };
    // Each step moves the sprite, runs one frame and reads how many vertices the renderer drew in
    // that frame.
    for (const Step& s : steps) {
        sprite->setPosition(s.position);
        sceneEnv.env().step();
        EXPECT_EQ(renderer->getDrawnVertices(), s.vertices) << s.position.x;
    }
    // The final position must still show the grid's texel (2, 1) at screen (300, 300), so the
    // sprite is drawn again after having been culled.
    EXPECT_TRUE(test::pixelIs(300, 300, test::texelColor(2, 1)));
}

// Draws a sprite it holds with a matrix of its own making, which is gone by
// the time the frame is drawn (armatures draw their skins so).
class PassingMatrixDrawer : public Node {
public:
    static PassingMatrixDrawer* create(Sprite* sprite) {
        auto* drawer = new PassingMatrixDrawer();
        drawer->_sprite = sprite;
        sprite->retain();
        drawer->autorelease();
        return drawer;
    }
    // The matrix handed to the sprite lives in this call and is altered afterwards. The sprite's
    // command must therefore keep its own copy of the transform until the frame is rendered.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        Mat4 shifted = transform;
        shifted.translate(300, 300, 0);
        _sprite->draw(renderer, shifted, flags);
        // Moving the local matrix after the draw call must not move the sprite that was already
        // submitted.
        shifted.translate(-1000, -1000, 0);
    }

private:
    // Releases the retain taken in create, so the sprite lives at least as long as the drawer.
    ~PassingMatrixDrawer() override { _sprite->release(); }
    Sprite* _sprite = nullptr;
};

TEST_F(SpriteTest, ASpriteDrawnWithAPassingMatrixKeepsItUntilTheFrameIsDrawn) {
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2::ZERO);
    scene->addChild(PassingMatrixDrawer::create(sprite));
    director->runWithScene(scene);
    sceneEnv.env().step();
    EXPECT_TRUE(test::pixelIs(302, 302, test::texelColor(2, 1)));
    // Element 12 holds the x translation, here the 300 added by the drawer.
    EXPECT_FLOAT_EQ(sprite->getQuadCommand().getModelView().m[12], 300.0f);

    // Visited as a child, the command reads the sprite's own model-view.
    Sprite* child = Sprite::createWithTexture(texture);
    child->setPosition(Vec2(100, 100));
    scene->addChild(child);
    sceneEnv.env().step();
    // Compares all 16 floats, so the queued command must match the sprite's own model-view
    // exactly.
    EXPECT_EQ(0, std::memcmp(child->getQuadCommand().getModelView().m, child->getModelViewTransform().m,
                             sizeof(float) * 16));
    EXPECT_TRUE(test::pixelIs(100, 100, test::texelColor(2, 1)));
}

TEST_F(SpriteTest, FramesChangeTextureRectAndOffset) {
    Texture2D* other = memoryTexture(8, 8, "/sprite-test-8");
    Sprite* sprite = Sprite::createWithTexture(texture);
    // A rotated 4 by 2 region in an 8 by 4 untrimmed frame with offset (1, 0). Its offset position
    // is ((8 - 4) / 2 + 1, (4 - 2) / 2 + 0) = (3, 1), and the content size is the untrimmed size.
    SpriteFrame* frame = SpriteFrame::createWithTexture(other, Rect(2, 2, 4, 2), true, Vec2(1, 0), Size(8, 4));
    // The sprite still shows the grid texture, so this frame does not yet count as displayed.
    EXPECT_FALSE(sprite->isFrameDisplayed(frame));
    sprite->setSpriteFrame(frame);
    EXPECT_EQ(sprite->getTexture(), other);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(2, 2, 4, 2)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(8, 4)));
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(3, 1)));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    // The frame read back reports the texture, rotation, pixel offset and untrimmed pixel size
    // that were set.
    SpriteFrame* shown = sprite->getSpriteFrame();
    EXPECT_EQ(shown->getTexture(), other);
    EXPECT_TRUE(shown->isRotated());
    EXPECT_TRUE(shown->getOffsetInPixels().equals(Vec2(1, 0)));
    EXPECT_TRUE(shown->getOriginalSizeInPixels().equals(Size(8, 4)));

    // Frames of a cached animation, by index.
    Vector<SpriteFrame*> frames;
    frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1)));
    frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(1, 1, 3, 3)));
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f), "walk");
    // Index 1 picks the second frame of the cached animation, Rect(1, 1, 3, 3), which also
    // switches the texture back.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(1, 1, 3, 3)));
}

TEST_F(SpriteTest, BadInputGivesNullAndALogLine) {
    // Writes a file that does not decode as an image, for the corrupt-file case.
    test::writeText(folder.file("broken.png"), "\x89PNG\r\n\x1a\n truncated");
    struct Case {
        const char* label;
        std::function<Sprite*()> make;
        const char* logPart;  // null: no line is required
    };
    const std::string missing = folder.file("missing.png");
    const std::string broken = folder.file("broken.png");
    const Case cases[] = {
        {"missing file", [&] { return Sprite::create(missing); }, "missing.png"},
        {"missing file with rect", [&] { return Sprite::create(missing, Rect(0, 0, 1, 1)); }, "missing.png"},
        {"corrupt file", [&] { return Sprite::create(broken); }, "broken.png"},
        {"empty name", [] { return Sprite::create(std::string()); }, "can't load"},
        {"null frame", [] { return Sprite::createWithSpriteFrame(nullptr); }, "frame"},
        {"unknown frame name", [] { return Sprite::createWithSpriteFrameName("nope.png"); }, "nope.png"},
        {"null texture", [] { return Sprite::createWithTexture(nullptr); }, "texture"},
    };
    // A fresh capture for each case, so each expected fragment must come from that case's own
    // call.
    for (const Case& c : cases) {
        test::LogCapture logs;
        EXPECT_EQ(c.make(), nullptr) << c.label;
        EXPECT_TRUE(logs.contains(c.logPart)) << c.label;
    }

    // Unknown names and indices leave a sprite as it was.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(1, 1, 2, 2));
    test::LogCapture logs;
    // The three failed lookups here must log three lines in total while the sprite keeps its
    // region.
    sprite->setSpriteFrame("nope.png");
    sprite->setDisplayFrameWithAnimationName("no-such-animation", 0);
    AnimationCache::getInstance()->addAnimation(Animation::create(), "empty");
    sprite->setDisplayFrameWithAnimationName("empty", 3);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(1, 1, 2, 2)));
    EXPECT_EQ(logs.lines().size(), 3u);
}

// Calls through the interfaces reach the same state as calls on the classes.
TEST_F(SpriteTest, TextureProtocolReachesEveryImplementer) {
    // Not premultiplied, so switching any implementer to it must switch its blending too.
    Texture2D* other = memoryTexture(2, 2, "/sprite-test-protocol");
    Sprite* sprite = Sprite::createWithTexture(texture);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    AtlasNode* atlas = AtlasNode::create(folder.file("grid.png"), 1, 1, 4);
    ASSERT_NE(atlas, nullptr);
    struct Case {
        const char* label;
        TextureProtocol* protocol;
        std::function<Texture2D*()> texture;
        std::function<BlendFunc()> blend;
    };
    const Case cases[] = {
        {"sprite", sprite, [&] { return sprite->getTexture(); }, [&] { return sprite->getBlendFunc(); }},
        {"batch", batch, [&] { return batch->getTexture(); }, [&] { return batch->getBlendFunc(); }},
        {"atlas node", atlas, [&] { return atlas->getTexture(); }, [&] { return atlas->getBlendFunc(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.protocol->getTexture(), texture);
        c.protocol->setTexture(other);
        EXPECT_EQ(c.texture(), other);
        // Blending follows the texture: this one has no premultiplied alpha.
        EXPECT_EQ(c.blend(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
        // TextureProtocol converts to BlendProtocol, so the same object is reached through both
        // interfaces.
        BlendProtocol* blending = c.protocol;
        blending->setBlendFunc(BlendFunc::ADDITIVE);
        EXPECT_EQ(c.blend(), BlendFunc::ADDITIVE);
        EXPECT_EQ(blending->getBlendFunc(), BlendFunc::ADDITIVE);
    }
}

TEST_F(SpriteTest, DescriptionNamesTagAndTexture) {
    Sprite* sprite = Sprite::createWithTexture(texture);
    // The texture's name number is not fixed, so the expected string is built from getName().
    sprite->setTag(7);
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = 7, TextureID = " + std::to_string(texture->getName()) + ">");
}

} // namespace
} // namespace kiln
