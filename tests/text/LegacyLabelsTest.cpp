/*
 * Tests the legacy wrappers LabelBMFont and LabelTTF. Each holds an inner Label, reached through
 * getRenderLabel, and forwards its setters to it. The fixture writes a 256 by 64 white page and a
 * cell bitmap font for "abcdef", and TearDown purges cached bitmap-font data and drains the
 * autorelease pool. The tests check forwarding and sizes, when the wrapper's own node size is
 * refreshed, and that a system-font label renders its text texture again only after a visible
 * change.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/FontFNT.h"
#include "text/Label.h"
#include "text/LabelBMFont.h"
#include "text/LabelTTF.h"

namespace kiln {
namespace {

struct LegacyLabelsTest : ::testing::Test {
    void SetUp() override {
        // The page is wide enough for the six glyph cells of "abcdef".
        test::writePng(folder.file("p.png"), 256, 64, [](int, int) { return Color4B::WHITE; });
        test::FntFont fnt = test::cellFont(u"abcdef");
        fnt.page = "p.png";
        test::writeText(folder.file("f.fnt"), test::fntText(fnt));
    }
    void TearDown() override {
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    test::DirectorTestEnv env;
    test::TempFolder folder;
};

TEST_F(LegacyLabelsTest, BitmapFontLabelForwardsToItsLabel) {
    // A width of 0 leaves the text unwrapped; the alignment is passed on to the inner label.
    LabelBMFont* label = LabelBMFont::create("abc", folder.file("f.fnt"), 0, TextHAlignment::RIGHT);
    ASSERT_NE(label, nullptr);
    // Three cells of 16 points across, on one 32-point line.
    EXPECT_EQ(label->getContentSize(), Size(48, 32));
    EXPECT_EQ(label->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    // The wrapper is centred while its inner label sits at the bottom-left corner, so the inner
    // label fills the wrapper's box.
    EXPECT_EQ(label->getRenderLabel()->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);
    EXPECT_EQ(label->getRenderLabel()->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getFntFile(), folder.file("f.fnt"));
    EXPECT_EQ(label->getDescription(), "<LabelBMFont | Tag = -1, Label = 'abc'>");

    // getChildByTag answers a letter, not a tagged child.
    Node* third = label->getChildByTag(2);
    // Tag 2 gives the letter at index 2, the "c", which is a child of the inner label.
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third, label->getLetter(2));
    EXPECT_EQ(third->getParent(), label->getRenderLabel());

    label->setString("abc abc");
    // Seven characters, the space included, at 16 points each make 112.
    EXPECT_EQ(label->getContentSize(), Size(112, 32));
    // 64 points hold four cells, so "abc abc" breaks at the space into two 32-point lines, 64
    // high; the string itself is unchanged.
    label->setWidth(64);
    EXPECT_EQ(label->getContentSize().height, 64) << "wrapped to two lines";
    EXPECT_EQ(label->getString(), "abc abc");
    label->setColor(Color3B(1, 2, 3));
    EXPECT_EQ(label->getRenderLabel()->getColor(), Color3B(1, 2, 3));
    // The colour goes to the inner label only.
    EXPECT_EQ(label->getColor(), Color3B::WHITE) << "the node keeps its own colour";
    label->setOpacityModifyRGB(true);
    EXPECT_TRUE(label->isOpacityModifyRGB());

    test::LogCapture log;
    // A missing font file makes create return null and write at least one log line.
    EXPECT_EQ(LabelBMFont::create("x", folder.file("missing.fnt")), nullptr);
    EXPECT_FALSE(log.lines().empty());
    LabelBMFont* empty = LabelBMFont::create();
    ASSERT_NE(empty, nullptr);
    empty->setFntFile(folder.file("f.fnt"));
    empty->setString("ab");
    // An empty wrapper takes a font and a string later and sizes like a fresh one: two cells, 32
    // by 32.
    EXPECT_EQ(empty->getContentSize(), Size(32, 32));
}

TEST_F(LegacyLabelsTest, SystemFontLabelForwardsAndRefreshesOnVisit) {
    LabelTTF* label = LabelTTF::create("Hello", "Arial", 24);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontName(), "Arial");
    EXPECT_EQ(label->getFontSize(), 24);
    // The description lists font name, the size with six decimals, and the string.
    EXPECT_EQ(label->getDescription(), "<LabelTTF | FontName = Arial, FontSize = 24.000000, Label = 'Hello'>");
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 40);
    // Node::getContentSize skips the override and reads the stored size, which the override call
    // just before brought up to date.
    EXPECT_EQ(label->Node::getContentSize(), size) << "getContentSize refreshes the node's own size";

    label->setString("Hello, world");
    // setString alone leaves the stored node size as it was until the label is visited.
    EXPECT_EQ(label->Node::getContentSize(), size) << "the node's own size waits for the next visit";
    Scene* scene = Scene::create();
    scene->addChild(label);
    env.director()->replaceScene(scene);
    // Stepping the scene visits the label, which refreshes the stored size for the longer string.
    env.step();
    EXPECT_GT(label->Node::getContentSize().width, size.width);
    label->setString("Hi");
    EXPECT_LT(label->getContentSize().width, size.width) << "asked for, it is new at once";

    // A stroke is the label's outline; disabling the shadow removes it too.
    label->enableStroke(Color3B(255, 0, 0), 2);
    EXPECT_EQ(label->getRenderLabel()->getLabelEffectType(), LabelEffect::OUTLINE);
    // Arguments are offset, opacity and blur; the inner label turns its shadow on.
    label->enableShadow(Size(2, -2), 0.5f, 1);
    EXPECT_TRUE(label->getRenderLabel()->isShadowEnabled());
    label->disableShadow();
    EXPECT_EQ(label->getRenderLabel()->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_FALSE(label->getRenderLabel()->isShadowEnabled());

    label->setFontFillColor(Color3B(0, 255, 0));
    EXPECT_EQ(label->getRenderLabel()->getTextColor(), Color4B(0, 255, 0, 255));
    label->setFlippedX(true);
    // Flipping is passed on as a negative scale on the inner label.
    EXPECT_EQ(label->getRenderLabel()->getScaleX(), -1);
    label->setFlippedY(false);
    EXPECT_EQ(label->getRenderLabel()->getScaleY(), 1);
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    label->setVerticalAlignment(TextVAlignment::BOTTOM);
    label->setDimensions(Size(200, 100));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(label->getDimensions(), Size(200, 100));
    // With dimensions set, the content size equals them rather than the text's own size.
    EXPECT_EQ(label->getContentSize(), Size(200, 100));

    FontDefinition definition;
    definition._fontName = "DejaVu Sans";
    definition._fontSize = 18;
    LabelTTF* defined = LabelTTF::createWithFontDefinition("x", definition);
    ASSERT_NE(defined, nullptr);
    // The wrapper keeps the definition it was given, size 18 included.
    EXPECT_EQ(defined->getTextDefinition()._fontSize, 18);
    EXPECT_NE(LabelTTF::create(), nullptr);
}

// A system-font label renders its text texture again only when something it
// shows changed. The text sprite of a render is marked; a new render brings
// an unmarked one.
TEST_F(LegacyLabelsTest, TextTexturesAreRenderedAgainOnlyForChanges) {
    Scene* scene = Scene::create();
    env.director()->replaceScene(scene);
    env.step();
    // Before each step the current text sprite is named "seen"; a sprite without that name after
    // the step is a new render, so the result counts frames that rendered again.
    auto framesThatRendered = [&](Label* label, int frames) {
        int renders = 0;
        for (int i = 0; i < frames; ++i) {
            if (Sprite* sprite = label->getTextSprite()) {
                sprite->setName("seen");
            }
            env.step();
            renders += label->getTextSprite() && label->getTextSprite()->getName() != "seen";
        }
        return renders;
    };
    struct Case {
        const char* name;
        Color3B fill;
    };
    // The loop runs once with a non-white fill and once with white, since the checks below must
    // hold for both.
    for (const Case& c : {Case{"green fill", Color3B(0, 255, 0)}, Case{"white fill", Color3B::WHITE}}) {
        SCOPED_TRACE(c.name);
        FontDefinition definition;
        definition._fontName = "DejaVu Sans";
        definition._fontSize = 30;
        definition._fontFillColor = c.fill;
        LabelTTF* label = LabelTTF::createWithFontDefinition("compat", definition);
        ASSERT_NE(label, nullptr);
        scene->addChild(label);
        Label* inner = label->getRenderLabel();
        // The first step renders the text once, before counting starts.
        env.step();
        ASSERT_NE(inner->getTextSprite(), nullptr);
        EXPECT_EQ(framesThatRendered(inner, 10), 0);

        // Each change renders once, then the texture is kept.
        label->setString("compat 2");
        EXPECT_EQ(framesThatRendered(inner, 5), 1) << "new text";
        // A larger definition size must render once and make the inner label taller.
        definition._fontSize = 40;
        const float height = inner->getContentSize().height;
        label->setTextDefinition(definition);
        EXPECT_EQ(framesThatRendered(inner, 5), 1) << "new definition";
        EXPECT_GT(inner->getContentSize().height, height);
        label->setFontFillColor(Color3B(255, 0, 0));
        EXPECT_LE(framesThatRendered(inner, 5), 1) << "a text colour asks once at most";
        // Removing the label leaves the shared scene empty for the next case.
        label->removeFromParent();
    }

    // Without a definition of its own the text colour is the fill: setting
    // it renders once, in the new colour.
    LabelTTF* plain = LabelTTF::create("plain", "DejaVu Sans", 30);
    scene->addChild(plain);
    env.step();
    Label* inner = plain->getRenderLabel();
    EXPECT_EQ(framesThatRendered(inner, 5), 0);
    plain->setFontFillColor(Color3B(0, 0, 255));
    EXPECT_EQ(framesThatRendered(inner, 5), 1);
    // The fill colour also ends up in the inner label's font definition.
    EXPECT_EQ(inner->getFontDefinition()._fontFillColor, Color3B(0, 0, 255));
}

} // namespace
} // namespace kiln
