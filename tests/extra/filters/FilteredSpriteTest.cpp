#include <gtest/gtest.h>

#include "extra/filters/filters/ColorFilters.h"
#include "extra/filters/filters/MaskFilter.h"
#include "extra/filters/nodes/FilteredSpriteWithMulti.h"
#include "extra/filters/nodes/FilteredSpriteWithOne.h"
#include "support/TextureFixtures.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "scene/RenderTexture.h"

namespace kiln::extension {
namespace {

using kiln::test::Pixel;
using kiln::test::pixelIs;
using test::solidTexture;
using test::toPixel;

const Pixel kSource{200, 100, 50, 255};

class FilteredSpriteTest : public kiln::test::SpecialNodeFixture {
protected:
    // The scene starts in the first frame; updates run from the next one.
    void SetUp() override { frame(); }
};

TEST_F(FilteredSpriteTest, WithOneHoldsOneFilterAndFallsBackToTheSpriteProgram) {
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(solidTexture(kSource));
    GLProgram* normal = sprite->getGLProgram();
    EXPECT_EQ(nullptr, sprite->getFilter(5));
    GrayFilter* gray = GrayFilter::create();
    sprite->setFilter(gray);
    EXPECT_EQ(gray, sprite->getFilter(5)) << "the first filter whatever the index";
    EXPECT_EQ(gray->getGLProgramState(), sprite->getGLProgramState());
    Vector<Filter*> list;
    list.pushBack(SepiaFilter::create());
    sprite->setFilters(list);
    EXPECT_EQ(gray, sprite->getFilter()) << "a list changes nothing";
    HueFilter* hue = HueFilter::create(90);
    sprite->setFilter(hue);
    EXPECT_EQ(1, sprite->getFilters().size());
    EXPECT_EQ(hue, sprite->getFilter());
    sprite->clearFilter();
    EXPECT_EQ(nullptr, sprite->getFilter());
    EXPECT_EQ(normal, sprite->getGLProgram());
    // A filter without a program leaves the sprite's program alone.
    sprite->setFilter(MaskFilter::create());
    EXPECT_EQ(normal, sprite->getGLProgram());

    EXPECT_EQ(nullptr, FilteredSpriteWithOne::createWithSpriteFrame(nullptr));
    EXPECT_EQ(nullptr, FilteredSpriteWithOne::createWithSpriteFrameName("no such frame"));
    EXPECT_EQ(nullptr, FilteredSpriteWithOne::createWithTexture(nullptr));
}

// A chain of n filters set in one frame shows its result after n + 1
// updates, one pass per frame, each pass working on the last one's picture.
TEST_F(FilteredSpriteTest, ChainsShowTheirResultAfterOnePassPerFrame) {
    FilteredSpriteWithMulti* sprite = FilteredSpriteWithMulti::createWithTexture(
        test::makeTexture(100, 50, [](int, int) { return kSource; }));
    sprite->setPosition(Vec2(200, 200));
    scene->addChild(sprite);
    Vector<Filter*> chain;
    chain.pushBack(GrayFilter::create(1, 0, 0, 0));        // grey from red: (R, R, R)
    chain.pushBack(RGBFilter::create(1, 0.5f, 0.25f));     // then scale the channels
    chain.pushBack(BrightnessFilter::create(0.1f));        // then lift
    sprite->setFilters(chain);
    ASSERT_NE(nullptr, sprite->getRenderTexture());
    EXPECT_EQ(Size(100, 50), sprite->getRenderTexture()->getSprite()->getContentSize());
    EXPECT_EQ(0, sprite->getPassIndex());
    for (int update = 1; update <= 3; ++update) {
        frame();
        EXPECT_TRUE(pixelIs(200, 200, Pixel{0, 0, 0, 255})) << "still empty after update " << update;
    }
    frame();
    EXPECT_EQ(-1, sprite->getPassIndex());
    const double r = 200 / 255.0;
    EXPECT_TRUE(pixelIs(200, 200, toPixel(r + 0.1, r * 0.5 + 0.1, r * 0.25 + 0.1), 4));
    EXPECT_EQ(Size(100, 50), sprite->getContentSize());

    // A new list while a chain runs starts again at pass 0 with a new render texture.
    sprite->setFilters(chain);
    RenderTexture* first = sprite->getRenderTexture();
    first->retain();
    frame();
    EXPECT_EQ(1, sprite->getPassIndex());
    Vector<Filter*> single;
    single.pushBack(GrayFilter::create());
    sprite->setFilters(single);
    EXPECT_NE(first, sprite->getRenderTexture());
    first->release();
    EXPECT_EQ(0, sprite->getPassIndex());
    sprite->setFilter(SepiaFilter::create());
    EXPECT_EQ(1, sprite->getFilters().size()) << "setFilter changes nothing";
}

TEST_F(FilteredSpriteTest, ChainEdgesAndClearing) {
    Texture2D* texture = test::makeTexture(40, 40, [](int x, int) {
        return x < 20 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255};
    });
    // An empty list with a source finishes at once with the blank render texture.
    FilteredSpriteWithMulti* blank = FilteredSpriteWithMulti::createWithTexture(texture);
    blank->setPosition(Vec2(100, 100));
    scene->addChild(blank);
    Vector<Filter*> none;
    blank->setFilters(none);
    frame();
    EXPECT_EQ(-1, blank->getPassIndex());
    EXPECT_EQ(Size(40, 40), blank->getContentSize());

    // Clearing shows the source's rectangle.
    FilteredSpriteWithMulti* cleared = FilteredSpriteWithMulti::createWithTexture(texture, Rect(10, 10, 20, 20));
    cleared->setPosition(Vec2(300, 100));
    scene->addChild(cleared);
    cleared->clearFilter();
    frame();
    EXPECT_EQ(Size(20, 20), cleared->getContentSize());
    EXPECT_TRUE(pixelIs(295, 100, Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(305, 100, Pixel{0, 0, 255, 255}));

    // Without a source a list is stored and nothing runs.
    FilteredSpriteWithMulti* empty = FilteredSpriteWithMulti::create();
    Vector<Filter*> list;
    list.pushBack(GrayFilter::create());
    empty->setFilters(list);
    EXPECT_EQ(-1, empty->getPassIndex());
    EXPECT_EQ(1, empty->getFilters().size());
    EXPECT_EQ(nullptr, empty->getRenderTexture());
    empty->setTSTexture(texture);
    EXPECT_EQ(texture, empty->getTSTexture());
    empty->setTSTexture(nullptr);
    EXPECT_EQ(nullptr, empty->getTSTexture());

    // A file that cannot be loaded gives a sprite without a source.
    FilteredSpriteWithMulti* missing = FilteredSpriteWithMulti::create("/no/such/file.png", Rect(1, 2, 3, 4));
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(nullptr, missing->getTSTexture());
    EXPECT_EQ(Rect(1, 2, 3, 4), missing->getTSRect());
    EXPECT_NE(nullptr, FilteredSpriteWithMulti::createWithSpriteFrame(nullptr));

    // The source going away mid-chain ends the chain with what was drawn.
    FilteredSpriteWithMulti* orphan = FilteredSpriteWithMulti::createWithTexture(texture);
    scene->addChild(orphan);
    orphan->setFilters(list);
    orphan->setTSTexture(nullptr);
    frame();
    frame();
    EXPECT_EQ(-1, orphan->getPassIndex());
}

} // namespace
} // namespace kiln::extension
