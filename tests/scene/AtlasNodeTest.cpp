/*
 * Exercises AtlasNode through CellRow, a subclass that writes one textured quad per chosen grid
 * cell. SetUp writes a 4 x 4 PNG, loads it through the texture cache and switches it to aliased
 * sampling. The tests render a row of cells and read back pixels, count cells per row and column
 * under different content scale factors, follow how opacity changes the displayed colour of
 * premultiplied and plain textures, and check that bad input yields no node and a log line.
 * TearDown sets the shared director's content scale factor back to 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "director/Director.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/AtlasNode.h"
#include "scene/Scene.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

// Lays the chosen cells of the image side by side, one quad each.
class CellRow : public AtlasNode {
public:
    // Capacity is the number of cells; if init fails the node is released and null is returned.
    // _cells must be set before updateAtlasValues, which reads it to fill the quads.
    static CellRow* create(Texture2D* texture, int cellWidth, int cellHeight, std::vector<int> cells) {
        auto* row = new CellRow();
        if (!row->initWithTexture(texture, cellWidth, cellHeight, static_cast<int>(cells.size()))) {
            row->release();
            return nullptr;
        }
        row->_cells = std::move(cells);
        row->updateAtlasValues();
        row->autorelease();
        return row;
    }

    using AtlasNode::calculateMaxItems;

    // Maps each cell index to a column and row through _itemsPerRow, then turns them into texture
    // coordinates as fractions of the texture size. Example: cell 5 with 1-pixel cells on the 4 x
    // 4 grid is column 1, row 1, so u and v both run 0.25 to 0.5. Quad i sits at x = i *
    // itemWidth, so the cells line up left to right.
    void updateAtlasValues() override {
        Texture2D* texture = getTexture();
        const float texW = static_cast<float>(texture->getPixelsWide());
        const float texH = static_cast<float>(texture->getPixelsHigh());
        const float w = static_cast<float>(_itemWidth);
        const float h = static_cast<float>(_itemHeight);
        // The vertex colour combines the displayed colour with the displayed opacity.
        const Color4B colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
        for (size_t i = 0; i < _cells.size(); ++i) {
            const int col = _cells[i] % _itemsPerRow;
            const int row = _cells[i] / _itemsPerRow;
            const float left = col * w / texW;
            const float right = (col + 1) * w / texW;
            const float top = row * h / texH;
            const float bottom = (row + 1) * h / texH;
            const float x = i * w;
            V3F_C4B_T2F_Quad quad;
            quad.bottomLeft = {Vec3(x, 0, 0), colour, Tex2F(left, bottom)};
            quad.bottomRight = {Vec3(x + w, 0, 0), colour, Tex2F(right, bottom)};
            quad.topLeft = {Vec3(x, h, 0), colour, Tex2F(left, top)};
            quad.topRight = {Vec3(x + w, h, 0), colour, Tex2F(right, top)};
            _textureAtlas->updateQuad(&quad, static_cast<ssize_t>(i));
        }
    }

private:
    std::vector<int> _cells;
};

class AtlasNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::writePng(folder.file("grid.png"), 4, 4));
        grid = director->getTextureCache()->addImage(folder.file("grid.png"));
        ASSERT_NE(grid, nullptr);
        // Nearest sampling keeps each texel's colour whole when a 1-pixel cell is scaled up 30
        // times.
        grid->setAliasTexParameters();
    }

    void TearDown() override { director->setContentScaleFactor(1); }

    // Builds an opaque white RGBA texture of the given size from raw data and caches it under key;
    // the cache receives the image before it is released here.
    Texture2D* blankTexture(int width, int height, const std::string& key) {
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 255);
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8);
        Texture2D* texture = director->getTextureCache()->addImage(image, key);
        image->release();
        return texture;
    }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
    Texture2D* grid = nullptr;
};

TEST_F(AtlasNodeTest, DrawsTheChosenCells) {
    const std::vector<int> cells = {5, 0, 15, 10, 3};
    CellRow* row = CellRow::create(grid, 1, 1, cells);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getItemsPerRow(), 4);
    EXPECT_EQ(row->getItemsPerColumn(), 4);
    // At scale 30 from (100, 200), cell i starts at x = 100 + 30i, so its centre is at (100 + 30i
    // + 15, 215).
    row->setScale(30);
    row->setPosition(Vec2(100, 200));
    row->setQuadsToDraw(4);  // the last cell is written but not drawn
    Scene* scene = Scene::create();
    scene->addChild(row);
    director->runWithScene(scene);
    sceneEnv.env().step();

    for (size_t i = 0; i < cells.size(); ++i) {
        const Color4B expected = test::texelColor(cells[i] % 4, cells[i] / 4);
        const bool drawn = i < 4;
        EXPECT_EQ(test::pixelIs(100 + 30 * static_cast<int>(i) + 15, 215, expected), drawn) << "cell " << i;
    }
    // Four drawn quads at six vertices each.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4 * 6);

    // No quads to draw: the command goes out empty.
    row->setQuadsToDraw(0);
    sceneEnv.env().step();
    EXPECT_EQ(row->getQuadCommand().getQuadCount(), 0);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 0);
}

TEST_F(AtlasNodeTest, CountsTheCellsOfTheImage) {
    struct Case {
        const char* label;
        float scaleFactor;
        int pixelsWide, pixelsHigh;
        int cellWidth, cellHeight;
        bool ignoreScale;
        int perRow, perColumn;
    };
    // Worked counts: 256 / 16 = 16 and 64 / 16 = 4; 256 / 20 = 12.8 and 64 / 20 = 3.2 truncate to
    // 12 and 3. At scale factor 2 a 256-pixel texture is 128 points, giving 8 per side, unless the
    // scale is ignored, which gives 16.
    const Case cases[] = {
        {"16 x 16 cells", 1, 256, 64, 16, 16, false, 16, 4},
        {"20 x 20 cells truncate", 1, 256, 64, 20, 20, false, 12, 3},
        {"points at scale 2", 2, 256, 256, 16, 16, false, 8, 8},
        {"pixels at scale 2", 2, 256, 256, 16, 16, true, 16, 16},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        director->setContentScaleFactor(c.scaleFactor);
        // Each case needs its own cache key so the cache does not hand back an earlier texture.
        Texture2D* texture = blankTexture(c.pixelsWide, c.pixelsHigh, "/atlas-count-" + std::to_string(index++));
        CellRow* row = CellRow::create(texture, c.cellWidth, c.cellHeight, {});
        ASSERT_NE(row, nullptr);
        row->setIgnoreContentScaleFactor(c.ignoreScale);
        // The counts are recomputed after the ignore flag changes.
        row->calculateMaxItems();
        EXPECT_EQ(row->getItemsPerRow(), c.perRow);
        EXPECT_EQ(row->getItemsPerColumn(), c.perColumn);
    }
}

TEST_F(AtlasNodeTest, OpacityPremultipliesTheColourOfPremultipliedImages) {
    CellRow* row = CellRow::create(grid, 1, 1, {0});
    ASSERT_TRUE(row->isOpacityModifyRGB());
    EXPECT_EQ(row->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    row->setOpacity(128);
    row->setColor(Color3B(200, 100, 50));
    // At opacity 128 each channel becomes channel * 128 / 255: 200 -> 100, 100 -> 50, 50 -> 25.
    // getColor still returns the colour as it was set.
    EXPECT_EQ(row->getDisplayedColor(), Color3B(100, 50, 25));
    EXPECT_EQ(row->getColor(), Color3B(200, 100, 50));

    // The premultiplied colour follows later opacity changes.
    row->setOpacity(255);
    EXPECT_EQ(row->getDisplayedColor(), Color3B(200, 100, 50));
    row->setOpacity(128);

    row->setOpacityModifyRGB(false);
    EXPECT_EQ(row->getDisplayedColor(), Color3B(200, 100, 50));
    EXPECT_EQ(row->getColor(), Color3B(200, 100, 50));

    // A texture without premultiplied alpha blends the plain way.
    Texture2D* plain = blankTexture(4, 4, "/atlas-plain");
    // A texture built from raw data is expected to be non-premultiplied, which clears the flag and
    // switches the blend function.
    row->setTexture(plain);
    EXPECT_EQ(row->getTexture(), plain);
    EXPECT_FALSE(row->isOpacityModifyRGB());
    EXPECT_EQ(row->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST_F(AtlasNodeTest, BadInputIsRefusedWithALogLine) {
    struct Case {
        const char* label;
        std::function<bool()> make;
        const char* logPart;
    };
    const std::string missing = folder.file("missing.png");
    const Case cases[] = {
        {"missing image", [&] { return AtlasNode::create(missing, 4, 4, 10) != nullptr; }, "missing.png"},
        {"null texture", [] { return CellRow::create(nullptr, 4, 4, {0}) != nullptr; }, "texture"},
        {"empty cells", [&] { return CellRow::create(grid, 0, 4, {0}) != nullptr; }, "cell size"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so each case's log part is looked for only in its own
        // output.
        test::LogCapture logs;
        EXPECT_FALSE(c.make()) << c.label;
        EXPECT_TRUE(logs.contains(c.logPart)) << c.label;
    }
}

} // namespace
} // namespace kiln
