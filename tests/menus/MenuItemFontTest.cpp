/*
 * Checks two kinds of menu item. Font items copy the class-wide default font name and size at the
 * moment they are created, follow their label's size and draw. Atlas-font items lay out and draw
 * cells cut from a PNG written at run time. The fixture empties the autorelease pool after each
 * test. inkIn counts bright pixels inside a node's on-screen box after frame(), so drawing is
 * checked by reading pixels back.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/AutoreleasePool.h"
#include "menus/Menu.h"
#include "menus/MenuItemAtlasFont.h"
#include "menus/MenuItemFont.h"
#include "scene/SpecialNodeFixture.h"
#include "support/SpriteFixtures.h"
#include "text/Label.h"
#include "text/LabelAtlas.h"

namespace kiln {
namespace {

struct MenuItemFontTest : test::SpecialNodeFixture {
    // Empties the current autorelease pool so the objects a test made with create() are released
    // before the next test starts.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // Bright pixels inside a node's box on screen.
    static int inkIn(Node* node) {
        const Rect box = node->getBoundingBox();
        // The bounding box is in the parent's space, so only its origin is converted through the
        // parent to world space; the node must have a parent. The size is used unconverted, so the
        // box matches screen pixels only when no ancestor scales.
        const Vec2 origin = node->getParent()->convertToWorldSpace(box.origin);
        int ink = 0;
        for (int y = static_cast<int>(origin.y); y < static_cast<int>(origin.y + box.size.height); ++y) {
            for (int x = static_cast<int>(origin.x); x < static_cast<int>(origin.x + box.size.width); ++x) {
                const test::Pixel p = test::readPixel(x, y);
                // A pixel counts when red, green and blue each exceed 150; alpha is not looked at,
                // so transparent areas over a dark background add nothing.
                ink += p.r > 150 && p.g > 150 && p.b > 150;
            }
        }
        return ink;
    }
    // Scratch folder that holds the generated atlas image for the atlas test.
    test::TempFolder folder;
};

TEST_F(MenuItemFontTest, FontItemsTakeTheDefaultsOfTheirTimeAndDraw) {
    const int oldSize = MenuItemFont::getFontSize();
    const std::string oldName = MenuItemFont::getFontName();
    EXPECT_EQ(oldSize, 32);
    EXPECT_EQ(oldName, "Marker Felt");

    // Made while the defaults are still 32 and the original name, so it shows what an item keeps
    // after the statics change.
    MenuItemFont* before = MenuItemFont::create("Start");
    MenuItemFont::setFontSize(48);
    MenuItemFont::setFontName("DejaVu Sans");
    MenuItemFont* after = MenuItemFont::create("Start", [](Ref*) {});
    // The statics are shared by every test, so they are put back right after creating, before
    // ASSERT_NE below can end the test early.
    MenuItemFont::setFontSize(oldSize);
    MenuItemFont::setFontName(oldName);

    // The defaults changed after `before` was made, yet it still reports 32: each item copies the
    // defaults at creation rather than reading the statics later.
    EXPECT_EQ(before->getFontSizeObj(), 32);
    EXPECT_EQ(before->getFontNameObj(), "Marker Felt");
    EXPECT_EQ(after->getFontSizeObj(), 48);
    auto* label = dynamic_cast<Label*>(after->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontName(), "DejaVu Sans");
    EXPECT_EQ(label->getSystemFontSize(), 48.0f);
    EXPECT_EQ(label->getString(), "Start");
    // The item's content size is its label's content size, here and again after each change below.
    EXPECT_EQ(after->getContentSize(), label->getContentSize());
    EXPECT_GT(after->getContentSize().height, 40) << "rendered at its size";

    // The per-item setters change only this item's label and size; going from 48 to 16 brings the
    // height under 30.
    after->setFontSizeObj(16);
    after->setFontNameObj("Liberation Sans");
    EXPECT_EQ(label->getSystemFontSize(), 16.0f);
    EXPECT_EQ(label->getSystemFontName(), "Liberation Sans");
    EXPECT_LT(after->getContentSize().height, 30);
    after->setString("Start the game");
    EXPECT_EQ(label->getString(), "Start the game");
    EXPECT_EQ(after->getContentSize(), label->getContentSize());

    // The holder offsets the item to (300, 300) in world space, so inkIn's conversion through the
    // parent is exercised.
    Node* holder = Node::create();
    holder->setPosition(300, 300);
    holder->addChild(after);
    scene->addChild(holder);
    frame();
    EXPECT_GT(inkIn(after), 100) << "the item's label is drawn";
}

TEST_F(MenuItemFontTest, AtlasFontItemsDrawTheirCells) {
    // Ten 16-pixel cells across a 160 x 32 image. In each cell the block covers x 4 to 11 and y 9
    // to 23, which is 8 x 15 pixels.
    test::writePng(folder.file("digits.png"), 160, 32, [](int x, int y) {
        // A white block in the middle of each cell.
        return (x % 16 > 3 && x % 16 < 12 && y > 8 && y < 24) ? Color4B::WHITE : Color4B(0, 0, 0, 0);
    });
    // Cells are 16 x 32 and start at the character '0', so "0123" uses the first four cells and
    // the item is 4 x 16 = 64 wide and 32 high.
    MenuItemAtlasFont* item = MenuItemAtlasFont::create("0123", folder.file("digits.png"), 16, 32, '0');
    ASSERT_NE(item, nullptr);
    EXPECT_NE(dynamic_cast<LabelAtlas*>(item->getLabel()), nullptr);
    EXPECT_EQ(item->getContentSize(), Size(64, 32));
    EXPECT_EQ(item->getString(), "0123");

    Menu* menu = Menu::create(item, nullptr);
    menu->setPosition(300, 300);
    scene->addChild(menu);
    frame();
    // Four blocks of 8 x 15 give 480 bright pixels; the transparent parts of the cells add none.
    EXPECT_EQ(inkIn(item), 4 * 8 * 15) << "four blocks of 8 x 15";

    test::LogCapture log;
    // With an atlas file that cannot be read, create returns nullptr and at least one log line is
    // written.
    EXPECT_EQ(MenuItemAtlasFont::create("1", folder.file("none.png"), 16, 32, '0'), nullptr);
    EXPECT_FALSE(log.lines().empty());
}

} // namespace
} // namespace kiln
