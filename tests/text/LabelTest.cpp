/*
 * Tests Label's creation forms and how failed fonts reset a label, when system-font changes apply,
 * distance-field scaling and layout, configuration switches, clip margins, effects, font
 * definitions and atlas purges. Before each test the fixture writes a 64 by 64 white page image
 * and a cell bitmap font for "ab" into a temporary folder. TearDown puts the content scale factor
 * back to 1, purges cached bitmap-font data and drains the current autorelease pool, so no label,
 * cached font or scale leaks into the next test. run() puts a node into a fresh scene and steps
 * the director once, so the node is visited and updated.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"
#include "support/TextFixtures.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "text/Label.h"

namespace kiln {
namespace {

struct LabelTest : ::testing::Test {
    void SetUp() override {
        test::writePng(folder.file("p.png"), 64, 64, [](int, int) { return Color4B::WHITE; });
        test::FntFont fnt = test::cellFont(u"ab");
        // The font file refers to its page by a bare name, which only resolves because both files
        // sit in the same temporary folder.
        fnt.page = "p.png";
        test::writeText(folder.file("f.fnt"), test::fntText(fnt));
    }
    void TearDown() override {
        // Only needed after the distance-field test, which changes the global scale factor, but
        // resetting it always keeps test order from mattering.
        Director::getInstance()->setContentScaleFactor(1);
        // Each test writes f.fnt into a new temporary folder, so cached data from an earlier
        // folder must not answer a later lookup.
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void run(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        // Replacing the scene and stepping once is what runs the label's update, which builds its
        // atlas or text sprite.
        env.director()->replaceScene(scene);
        env.step();
    }

    test::DirectorTestEnv env;
    test::TempFolder folder;
    // Path of a TrueType font found on the machine, used by every TTF label in these tests.
    std::string font = test::systemFontFile();
};

TEST_F(LabelTest, CreationFormsAndTheirFailures) {
    Label* empty = Label::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getLabelType(), Label::LabelType::SYSTEM_FONT);
    EXPECT_EQ(empty->getSystemFontName(), "Helvetica");
    EXPECT_EQ(empty->getSystemFontSize(), 12);
    EXPECT_EQ(empty->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The description shows the default tag of -1 and the current string in quotes, empty here.
    EXPECT_EQ(empty->getDescription(), "<Label | Tag = -1, Label = ''>");

    Label* ttf = Label::createWithTTF("Hi", font, 24, Size(100, 0), TextHAlignment::CENTER, TextVAlignment::BOTTOM);
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(ttf->getTTFConfig().fontSize, 24);
    EXPECT_EQ(ttf->getDimensions(), Size(100, 0));
    EXPECT_EQ(ttf->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(ttf->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(ttf->getString(), "Hi");
    EXPECT_EQ(ttf->getDescription(), "<Label | Tag = -1, Label = 'Hi'>");

    // This form takes the maximum line width as its last argument and no vertical alignment, which
    // is expected to default to TOP.
    Label* configured = Label::createWithTTF(TTFConfig(font.c_str(), 20), "x", TextHAlignment::RIGHT, 50);
    ASSERT_NE(configured, nullptr);
    EXPECT_EQ(configured->getMaxLineWidth(), 50u);
    EXPECT_EQ(configured->getVerticalAlignment(), TextVAlignment::TOP);

    // An unknown family name doesn't make creation fail; the label keeps the name exactly as
    // given.
    Label* system = Label::createWithSystemFont("x", "No Such Family", 30);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getSystemFontName(), "No Such Family");

    // Every font that can't be set up: null and a log line.
    test::writeText(folder.file("junk.ttf"), std::string(100, 'j'));
    test::writeText(folder.file("junk.fnt"), "junk");
    // Each case pairs a trace name with a factory, so one loop checks every failing form under its
    // own name.
    struct Case {
        const char* name;
        std::function<Label*()> make;
    };
    const Case cases[] = {
        {"missing ttf", [&] { return Label::createWithTTF("x", folder.file("none.ttf"), 20); }},
        {"corrupt ttf", [&] { return Label::createWithTTF("x", folder.file("junk.ttf"), 20); }},
        {"missing config", [&] { return Label::createWithTTF(TTFConfig("none.ttf", 20), "x"); }},
        {"missing fnt", [&] { return Label::createWithBMFont(folder.file("none.fnt"), "x"); }},
        {"corrupt fnt", [&] { return Label::createWithBMFont(folder.file("junk.fnt"), "x"); }},
        {"missing map", [&] { return Label::createWithCharMap(folder.file("none.png"), 8, 8, 32); }},
        {"empty cells", [&] { return Label::createWithCharMap(folder.file("p.png"), 0, 8, 32); }},
        {"null texture", [&] { return Label::createWithCharMap(static_cast<Texture2D*>(nullptr), 8, 8, 32); }},
        {"missing plist", [&] { return Label::createWithCharMap(folder.file("none.plist")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case means an empty log is blamed on the case that produced it.
        test::LogCapture log;
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }
    // The labels that failed must leave no atlas in the cache, so the count stays at the two held
    // by the labels created successfully above.
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 2u) << "only the atlases in use (sizes 24 and 20)";
}

TEST_F(LabelTest, FailedFontSettersResetTheLabel) {
    Label* label = Label::createWithBMFont(folder.file("f.fnt"), "ab");
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B::RED);
    label->enableShadow();
    // The failed TrueType setter resets the label as a whole: system-font type, no atlas, white
    // text and no shadow, even though it started as a bitmap-font label.
    EXPECT_FALSE(label->setTTFConfig(TTFConfig("none.ttf", 10)));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getTextColor(), Color4B::WHITE);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getString(), "ab") << "the text stays";
    // The bitmap font can be set again afterwards, and the label lays out "ab" anew.
    EXPECT_TRUE(label->setBMFontFilePath(folder.file("f.fnt")));
    EXPECT_EQ(label->getBMFontFilePath(), folder.file("f.fnt"));
    // The legacy tests' cell font gives 48 by 32 for three letters, so each cell advances 16
    // points on a 32-point line; two letters here make 2 × 16 = 32 by 32.
    EXPECT_EQ(label->getContentSize(), Size(32, 32));
}

TEST_F(LabelTest, SystemFontChangesTakeEffectAtTheNextUpdate) {
    Label* label = Label::createWithTTF("Hello", font, 20);
    ASSERT_NE(label, nullptr);
    // Stepped once so the TrueType atlas exists before the switch to a system font.
    run(label);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    ASSERT_NE(label->getFontAtlas(), nullptr);
    // Only the system font is marked dirty here; the label type and atlas change at the next
    // update.
    label->setSystemFontSize(30);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF) << "only marked";
    EXPECT_EQ(label->getLetter(0), nullptr) << "no letters while the system font is dirty";
    // This step's update rebuilds the label as a system-font label drawn through one text sprite.
    env.step();
    EXPECT_EQ(label->getLabelType(), Label::LabelType::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_NE(label->getTextSprite(), nullptr);
    EXPECT_EQ(label->getLineHeight(), 0) << "a system-font text sprite has no line height";
    const Size size = label->getContentSize();
    label->setSystemFontSize(60);
    // The size goes from 30 to 60 and is only marked; getContentSize brings the layout up to date
    // without a step, so the height has to exceed 1.5 times the old one.
    label->requestSystemFontRefresh();
    EXPECT_GT(label->getContentSize().height, size.height * 1.5f) << "measuring brings it up to date";
}

TEST_F(LabelTest, DistanceFieldLabelsScaleTheirFixedSizeGlyphs) {
    // At scale factor 2 a size-25 distance-field label expects font scale 1, and at factor 1 it
    // expects 0.5. Both fit font size × scale factor ÷ 50, which also matches the font scale the
    // configuration-switch test expects for a distance field.
    Director::getInstance()->setContentScaleFactor(2);
    Label* label = Label::createWithTTF(TTFConfig(font.c_str(), 25, GlyphCollection::DYNAMIC, nullptr, true), "A");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontScale(), 1);
    EXPECT_EQ(label->getScaleX(), 1);
    // getScaleX reports the scale the script set, while the node transform multiplies in the font
    // scale: 2 × 1 = 2.
    label->setScale(2);
    EXPECT_EQ(label->getScaleX(), 2);
    EXPECT_EQ(label->getNodeToParentTransform().m[0], 2) << "2 x the font scale";

    // The factor is reset before the second label, which is created at factor 1 and so gets font
    // scale 0.5.
    Director::getInstance()->setContentScaleFactor(1);
    Label* small = Label::createWithTTF(TTFConfig(font.c_str(), 25, GlyphCollection::DYNAMIC, nullptr, true), "A");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getFontScale(), 0.5f);
    EXPECT_EQ(small->getScaleX(), 1);
    small->setScaleX(3);
    EXPECT_EQ(small->getScaleX(), 3);
    // The script's 3 times the font scale of 0.5 gives 1.5 in the transform.
    EXPECT_EQ(small->getNodeToParentTransform().m[0], 1.5f);
}

// A distance-field label lays its glyphs out at their fixed size and is
// scaled down by the node; the width, height and maximum line width asked for
// are in the label's parent's points, like those of a plain label.
TEST_F(LabelTest, DistanceFieldLabelsWrapAndAlignInTheirParentsPoints) {
    const std::string text = "The quick brown fox jumps over the lazy dog again";
    struct Case {
        const char* name;
        std::function<void(Label*)> setUp;
    };
    const Case cases[] = {
        {"maximum line width", [](Label* label) { label->setMaxLineWidth(300); }},
        {"width, centred",
         [](Label* label) {
             label->setDimensions(300, 0);
             label->setAlignment(TextHAlignment::CENTER);
         }},
        {"width and height, bottom",
         [](Label* label) {
             label->setDimensions(320, 150);
             label->setAlignment(TextHAlignment::RIGHT, TextVAlignment::BOTTOM);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both labels share the text, font and size; only the distance-field flag differs, so any
        // gap in layout comes from the font scale.
        Label* plain = Label::createWithTTF(TTFConfig(font.c_str(), 25), text);
        Label* field = Label::createWithTTF(TTFConfig(font.c_str(), 25, GlyphCollection::DYNAMIC, nullptr, true), text);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(field, nullptr);
        // The tolerances below assume this 0.5 scale, so the test stops if it differs.
        ASSERT_EQ(field->getFontScale(), 0.5f);
        c.setUp(plain);
        c.setUp(field);
        // Both must break the sentence at the same words, into the three lines a plain label
        // gives.
        EXPECT_EQ(field->getStringNumLines(), plain->getStringNumLines());
        EXPECT_EQ(plain->getStringNumLines(), 3);
        const Rect plainBox = plain->getBoundingBox();
        const Rect fieldBox = field->getBoundingBox();
        // The boxes may differ by up to 12 points across and 6 down, but the field box must stay
        // within the widest requested width, 320, plus half a point.
        EXPECT_NEAR(fieldBox.size.width, plainBox.size.width, 12);
        EXPECT_NEAR(fieldBox.size.height, plainBox.size.height, 6);
        EXPECT_LE(fieldBox.size.width, 320.5f);
        // Where the last letter lands, in the parent's points: alignment
        // moved it the same way in both.
        const size_t last = text.size() - 1;
        // Letter positions are in the label's own space, so the field label's are multiplied by
        // its font scale to compare them in parent points.
        const float fieldX = field->getLettersInfo().at(last).position.x * field->getFontScale();
        EXPECT_NEAR(fieldX, plain->getLettersInfo().at(last).position.x, 12);
        const float fieldY = field->getLettersInfo().at(last).position.y * field->getFontScale();
        EXPECT_NEAR(fieldY, plain->getLettersInfo().at(last).position.y, 6);
    }
}

// Switching a label's configuration keeps the scale scripts set: entering a
// distance field scales the node by the font scale, leaving it (an outline, a
// bitmap font, a failed setter) takes that scale away again.
TEST_F(LabelTest, SwitchingConfigurationsKeepsTheScaleScriptsSet) {
    // Size 40 gives font scale 40 ÷ 50 = 0.8, as asserted for every fresh label in the loop.
    const TTFConfig field(font.c_str(), 40, GlyphCollection::DYNAMIC, nullptr, true);
    struct Case {
        const char* name;
        float userScale;
        std::function<void(Label*)> change;
        // Whether the label is still a distance field after the change, which decides the expected
        // font scale.
        bool distanceField;
    };
    const Case cases[] = {
        {"outline", 1, [](Label* label) { label->enableOutline(Color4B::BLUE, 2); }, false},
        {"outline, scaled", 2, [](Label* label) { label->enableOutline(Color4B::BLUE, 2); }, false},
        {"plain configuration", 1.5f, [&](Label* label) { label->setTTFConfig(TTFConfig(font.c_str(), 40)); }, false},
        {"bitmap font", 2, [&](Label* label) { label->setBMFontFilePath(folder.file("f.fnt")); }, false},
        {"failed setter", 2, [](Label* label) { label->setTTFConfig(TTFConfig("none.ttf", 40)); }, false},
        {"other distance-field size", 2,
         [&](Label* label) {
             label->setTTFConfig(TTFConfig(font.c_str(), 25, GlyphCollection::DYNAMIC, nullptr, true));
         },
         true},
        {"outline then glow", 2,
         [](Label* label) {
             // The outline takes the label out of the distance field, and the glow puts it back,
             // so this case ends as a distance field.
             label->enableOutline(Color4B::BLUE, 2);
             label->enableGlow(Color4B::YELLOW);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = Label::createWithTTF(field, "Ab");
        ASSERT_NE(label, nullptr);
        ASSERT_FLOAT_EQ(label->getFontScale(), 0.8f);
        // The 1 cases skip setScale, so they check a label whose scale the script never touched.
        if (c.userScale != 1) {
            label->setScale(c.userScale);
        }
        c.change(label);
        // Whatever the change did to the font scale, getScaleX and getScaleY still report only
        // what the script set.
        EXPECT_FLOAT_EQ(label->getScaleX(), c.userScale);
        EXPECT_FLOAT_EQ(label->getScaleY(), c.userScale);
        // Expected font scale: font size over 50 for a distance field, so the 25 case gives 0.5;
        // otherwise 1.
        const float fontScale = c.distanceField ? label->getTTFConfig().fontSize / 50.0f : 1.0f;
        EXPECT_FLOAT_EQ(label->getFontScale(), fontScale);
        // The transform's x scale is user scale times font scale; the other-size case expects 2 ×
        // 0.5 = 1.
        EXPECT_FLOAT_EQ(label->getNodeToParentTransform().m[0], c.userScale * fontScale);
    }

    // An outlined label is as large as a plain one of its size.
    Label* outlined = Label::createWithTTF(field, "Ab");
    outlined->enableOutline(Color4B::BLUE, 1);
    Label* plain = Label::createWithTTF(TTFConfig(font.c_str(), 40), "Ab");
    // Up to 4 points of height difference between the outlined and the plain label is accepted.
    EXPECT_NEAR(outlined->getBoundingBox().size.height, plain->getBoundingBox().size.height, 4);
}

TEST_F(LabelTest, ClipMarginTrimsTheLineGaps) {
    Label* label = Label::createWithTTF("ace", font, 40);
    ASSERT_NE(label, nullptr);
    // Height and first-letter position are read before clipping, to compare against afterwards.
    const float full = label->getContentSize().height;
    const float y = label->getLettersInfo().at(0).position.y;
    label->setClipMarginEnabled(true);
    label->setString("acex");  // the flag alone marks nothing
    // Changing the text and changing it back forces a new layout with the flag on, while the
    // letters stay the ones measured before.
    label->setString("ace");
    const float clipped = label->getContentSize().height;
    EXPECT_LT(clipped, full - 10) << "short letters leave wide gaps above and below";
    EXPECT_LT(label->getLettersInfo().at(0).position.y, y) << "letters move down by the bottom gap";
}

TEST_F(LabelTest, OutlineAndGlowReapplyTheTrueTypeConfiguration) {
    const char* glyphs = "abc";
    std::string custom = glyphs;
    // The custom glyph text points into a std::string buffer that is overwritten right after
    // creation.
    Label* label = Label::createWithTTF(TTFConfig(font.c_str(), 18, GlyphCollection::CUSTOM, custom.c_str()), "a");
    ASSERT_NE(label, nullptr);
    custom.assign("###");
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "abc") << "the label owns its configuration's glyph text";

    label->enableOutline(Color4B::BLUE, 0);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0) << "size 0 changes only the colour";
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    label->enableOutline(Color4B::BLUE, 2);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "abc");
    // A glow makes the configuration a distance field and clears the outline size the previous
    // call set.
    label->enableGlow(Color4B::YELLOW);
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(LabelTest, FontDefinitionsDriveSystemFontLabels) {
    FontDefinition definition;
    definition._fontName = "Arial";
    definition._fontSize = 24;
    definition._fontFillColor = Color3B(0, 255, 0);
    definition._shadow._shadowEnabled = true;
    definition._shadow._shadowOpacity = 0.5f;
    definition._shadow._shadowOffset = Size(3, -3);
    Label* label = Label::create();
    // The shadow moves out of the stored definition into the label's own shadow state, keeping the
    // offset of 3 by -3.
    label->setFontDefinition(definition);
    EXPECT_FALSE(label->getFontDefinition()._shadow._shadowEnabled) << "the label draws the shadow itself";
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(3, -3));
    label->setString("x");
    // A size-24 font is expected to give more than 20 points of height for one letter.
    EXPECT_GT(label->getContentSize().height, 20);
    EXPECT_EQ(label->getFontDefinition()._fontSize, 24) << "kept as given";
}

TEST_F(LabelTest, APurgeRendersTheLettersAgain) {
    // Sixteen letters at size 150 are expected to need at least two atlas textures, which the
    // assertion below checks.
    Label* label = Label::createWithTTF("ABCDEFGHIJKLMNOP", font, 150);
    ASSERT_NE(label, nullptr);
    // Stepped once so the letters are rendered into the atlas before the purge.
    run(label);
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_GE(atlas->getTextures().size(), 2u);
    const Size size = label->getContentSize();
    Director::getInstance()->purgeCachedData();
    // The atlas object survives both purges, since the label keeps using the same pointer, but its
    // letters are dropped.
    FontAtlasCache::purgeCachedData();
    EXPECT_GE(atlas->getLetterCount(), 16u) << "the label asked for its letters again";
    EXPECT_GE(atlas->getTextures().size(), 2u);
    // Refilling the atlas must give the same layout as before the purge.
    EXPECT_EQ(label->getContentSize(), size);
    // One more frame draws the label with the refilled atlas.
    env.step();
}

} // namespace
} // namespace kiln
