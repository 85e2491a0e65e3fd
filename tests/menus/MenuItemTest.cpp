/*
 * Tests the concrete menu items. Label items zoom while pressed and grey out when disabled, and
 * sprite items show one of three images by state. Image items are built from PNG files written
 * during setup, toggles cycle through sub-items, and the image and label setters refuse nodes the
 * tree cannot take. FakeLabel sizes itself from its text so sizes can be checked exactly, and
 * boxNode makes plain sized nodes. Interaction goes through MenuFixture's injected touches and
 * frame() steps, and counter() counts callback runs in `callbacks`.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MenuTestSupport.h"
#include "menus/Menu.h"
#include "menus/MenuItemImage.h"
#include "menus/MenuItemLabel.h"
#include "menus/MenuItemSprite.h"
#include "menus/MenuItemToggle.h"
#include "platform/Image.h"
#include "scene/Sprite.h"
#include "support/LogCapture.h"
#include "text/LabelProtocol.h"

namespace kiln {
namespace {

// A text node whose size follows its text: 10 points per character, 20 high.
class FakeLabel : public Node, public LabelProtocol {
public:
    // Follows the engine's create pattern: init, then set the text (which also sets the size),
    // then autorelease so the caller does not own the label.
    static FakeLabel* create(const std::string& text) {
        auto* label = new FakeLabel();
        label->init();
        label->setString(text);
        label->autorelease();
        return label;
    }
    void setString(const std::string& text) override {
        _text = text;
        // At 10 points per character, "Play" gives 40 x 20 and "Longer" gives 60 x 20.
        setContentSize(Size(10.0f * static_cast<float>(text.size()), 20));
    }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

// A plain node of fixed size with no text. It serves as a sprite image and as a label that lacks
// LabelProtocol.
Node* boxNode(float w, float h) {
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

class MenuItemTest : public test::MenuFixture {
protected:
    // The new menu places itself at the window centre (480, 320) with the item at its origin, so
    // touches at (480, 320) land on the item. One frame is drawn before any touch.
    Menu* show(MenuItem* item) {
        Menu* menu = Menu::create(item, nullptr);
        scene->addChild(menu);
        frame();
        return menu;
    }
    int callbacks = 0;
    MenuItemCallback counter() {
        // The lambda captures `this`, so the callback must not outlive the fixture.
        return [this](Ref*) { ++callbacks; };
    }
};

TEST_F(MenuItemTest, LabelItemZoomsWhilePressed) {
    MenuItemLabel* item = MenuItemLabel::create(FakeLabel::create("Play"), counter());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getContentSize(), Size(40, 20));
    EXPECT_EQ(item->getLabel()->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);
    show(item);

    // Press: zoom to 1.2 over 0.1 s.
    // The action's first step starts its clock, the next two cover 0.1 s.
    touch(&GLView::handleTouchesBegin, 1, 480, 320);
    frame(0.05f);
    frame(0.05f);
    EXPECT_GT(item->getScale(), 1.0f);
    EXPECT_LT(item->getScale(), 1.2f);
    frame(0.05f);
    // The third 0.05 s step completes the 0.1 s zoom, so the scale is exactly 1.2.
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f);
    // Release over it: straight back to 1 and activated.
    touch(&GLView::handleTouchesEnd, 1, 480, 320);
    // The release resets the scale to 1 at once, with no frame in between, and runs the callback
    // once.
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
    EXPECT_EQ(callbacks, 1);
    // A further frame leaves the scale at 1, so no zoom action is still running after the release.
    frame(0.05f);
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);

    // Slide off: zoom back to 1 over 0.1 s; pressing again meanwhile keeps base 1.
    touch(&GLView::handleTouchesBegin, 2, 480, 320);
    for (int i = 0; i < 3; ++i) {
        frame(0.05f);
    }
    // Moving off the item starts the zoom back toward 1; after two frames the scale is still
    // between 1 and 1.2.
    touch(&GLView::handleTouchesMove, 2, 100, 100);
    frame(0.05f);
    frame(0.05f);
    EXPECT_GT(item->getScale(), 1.0f);
    EXPECT_LT(item->getScale(), 1.2f);
    // Moving back over the item mid-way restarts the zoom toward 1.2 from the original scale of 1.
    touch(&GLView::handleTouchesMove, 2, 480, 320);
    for (int i = 0; i < 4; ++i) {
        frame(0.05f);
    }
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f) << "zoomed from base 1, not from the mid-way scale";
    // A cancel unselects the item and returns it to 1 without activating it, so the callback count
    // stays at 1.
    touch(&GLView::handleTouchesCancel, 2, 480, 320);
    for (int i = 0; i < 4; ++i) {
        frame(0.05f);
    }
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(MenuItemTest, LabelItemGreysOutAndSetsText) {
    MenuItemLabel* item = MenuItemLabel::create(FakeLabel::create("Go"));
    item->setColor(Color3B(10, 20, 30));
    // Disabling saves the item's colour and shows the fixed disabled grey, which cascades to the
    // label.
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(item->getLabel()->getDisplayedColor(), Color3B(126, 126, 126)) << "cascades to the label";
    // A second setEnabled(false) must not save the grey over the stored colour, so re-enabling
    // brings back (10, 20, 30).
    item->setEnabled(false);
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(10, 20, 30));

    // setString goes to the LabelProtocol label and the item resizes to it: 6 characters give 60 x
    // 20.
    item->setString("Longer");
    EXPECT_EQ(item->getString(), "Longer");
    EXPECT_EQ(item->getContentSize(), Size(60, 20));

    // A label without text setting keeps everything as it was.
    Node* plain = boxNode(33, 44);
    // The new label replaces the old one rather than sitting beside it. One child remains and the
    // item takes the plain node's 33 x 44.
    item->setLabel(plain);
    EXPECT_EQ(item->getChildrenCount(), 1);
    EXPECT_EQ(item->getContentSize(), Size(33, 44));
    // The label lacks LabelProtocol, so setString leaves the size unchanged and getString returns
    // the empty string.
    item->setString("ignored");
    EXPECT_EQ(item->getContentSize(), Size(33, 44));
    EXPECT_EQ(item->getString(), "");
}

TEST_F(MenuItemTest, SpriteItemShowsTheLookOfItsState) {
    Node* normal = boxNode(80, 30);
    Node* selected = boxNode(80, 30);
    Node* disabled = boxNode(80, 30);
    // All three images are 80 x 30, so the item is 80 x 30.
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled, counter());
    EXPECT_EQ(item->getContentSize(), Size(80, 30));
    // Each image is a child that can be found by its fixed tag.
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::NORMAL_TAG), normal);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::SELECTED_TAG), selected);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::DISABLED_TAG), disabled);

    auto looks = [&] {
        return std::vector<bool>{normal->isVisible(), selected->isVisible(), disabled->isVisible()};
    };
    EXPECT_EQ(looks(), (std::vector<bool>{true, false, false}));
    item->selected();
    EXPECT_EQ(looks(), (std::vector<bool>{false, true, false}));
    item->unselected();
    EXPECT_EQ(looks(), (std::vector<bool>{true, false, false}));
    // While disabled, only the disabled image is visible.
    item->setEnabled(false);
    EXPECT_EQ(looks(), (std::vector<bool>{false, false, true}));
    item->setEnabled(true);

    // Re-setting the held image changes nothing.
    item->setSelectedImage(selected);
    // `normal` already fills the normal slot, so it is refused as the selected image; the item
    // keeps three children and the same selected image.
    item->setSelectedImage(normal);
    EXPECT_EQ(item->getChildrenCount(), 3);
    EXPECT_EQ(item->getSelectedImage(), selected);

    // Without selected or disabled images the normal one stays in view.
    Node* only = boxNode(50, 50);
    // With no selected or disabled image, the normal image must stay visible through selection and
    // disabling.
    MenuItemSprite* plain = MenuItemSprite::create(only, nullptr);
    plain->selected();
    EXPECT_TRUE(only->isVisible());
    plain->setEnabled(false);
    EXPECT_TRUE(only->isVisible());

    show(item);
    // A touch down shows the selected image before any frame. The release returns to the normal
    // image and fires the callback once.
    touch(&GLView::handleTouchesBegin, 1, 480, 320);
    EXPECT_EQ(looks(), (std::vector<bool>{false, true, false}));
    touch(&GLView::handleTouchesEnd, 1, 480, 320);
    EXPECT_EQ(looks(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(callbacks, 1);
}

// An image or label the tree refuses (the item itself, the menu above it, a
// node another parent holds, another image of the item) is not kept: the item
// goes on showing what it had, and a line names the setter. Kept unheld, it
// was used after its parent freed it, or hidden and moved with the item.
TEST_F(MenuItemTest, AnImageTheTreeRefusesIsNotKept) {
    // Each setter comes with its getter and the name that the log line has to start with.
    struct Setter {
        const char* who;
        std::function<void(MenuItem*, Node*)> set;
        std::function<Node*(MenuItem*)> get;
    };
    const Setter setters[] = {
        {"MenuItemSprite::setNormalImage",
         [](MenuItem* item, Node* node) { static_cast<MenuItemSprite*>(item)->setNormalImage(node); },
         [](MenuItem* item) { return static_cast<MenuItemSprite*>(item)->getNormalImage(); }},
        {"MenuItemSprite::setSelectedImage",
         [](MenuItem* item, Node* node) { static_cast<MenuItemSprite*>(item)->setSelectedImage(node); },
         [](MenuItem* item) { return static_cast<MenuItemSprite*>(item)->getSelectedImage(); }},
        {"MenuItemSprite::setDisabledImage",
         [](MenuItem* item, Node* node) { static_cast<MenuItemSprite*>(item)->setDisabledImage(node); },
         [](MenuItem* item) { return static_cast<MenuItemSprite*>(item)->getDisabledImage(); }},
        {"MenuItemLabel::setLabel",
         [](MenuItem* item, Node* node) { static_cast<MenuItemLabel*>(item)->setLabel(node); },
         [](MenuItem* item) { return static_cast<MenuItemLabel*>(item)->getLabel(); }},
    };
    // The four kinds of node each setter is given, matching the list in the comment above the
    // test.
    enum class Given { Itself, Menu, HeldElsewhere, OwnPart };
    const std::pair<const char*, Given> cases[] = {
        {"the item itself", Given::Itself},
        {"the menu holding the item", Given::Menu},
        {"a node another parent holds", Given::HeldElsewhere},
        {"another part of the item", Given::OwnPart},
    };
    for (const Setter& setter : setters) {
        for (const auto& [name, given] : cases) {
            SCOPED_TRACE(std::string(setter.who) + ", " + name);
            // Label setters get a label item and sprite setters get a sprite item with all three
            // images, so `before` is never null.
            const bool labelItem = std::string(setter.who).rfind("MenuItemLabel", 0) == 0;
            MenuItem* item = labelItem ? static_cast<MenuItem*>(MenuItemLabel::create(FakeLabel::create("go")))
                                       : MenuItemSprite::create(boxNode(80, 30), boxNode(80, 30), boxNode(80, 30));
            Menu* menu = show(item);
            // Extra references keep the item and the menu alive through the removals at the end of
            // the case, which may take either out of the tree.
            item->retain();
            menu->retain();
            Node* other = Node::create();
            Node* held = boxNode(10, 10);
            // `held` belongs to another parent, so the item could only adopt it by taking it from
            // that parent.
            other->addChild(held);
            Node* part = boxNode(5, 5);
            // `part` is a child of the item but not one of its images.
            item->addChild(part);
            Node* node = given == Given::Itself ? item
                         : given == Given::Menu ? menu
                         : given == Given::HeldElsewhere ? held
                                                         : part;
            // The image in place before the refused call; it must still be the current one
            // afterwards, parented to the item.
            Node* before = setter.get(item);
            {
                test::LogCapture log;
                setter.set(item, node);
                // The log line starts with the setter's name followed by a colon.
                EXPECT_TRUE(log.contains(std::string(setter.who) + ":"));
            }
            EXPECT_EQ(setter.get(item), before);
            EXPECT_EQ(before->getParent(), item);
            EXPECT_EQ(menu->getParent(), scene);
            EXPECT_EQ(held->getParent(), other);
            // Its holder lets go of it: the item still shows and answers.
            node->retain();
            node->removeFromParent();
            node->release();
            item->selected();
            item->unselected();
            frame();
            // Clean-up drops the extra references taken at the start of the case. Removing an
            // already removed menu is harmless.
            menu->removeFromParent();
            menu->release();
            item->release();
        }
    }
}

class MenuItemImageTest : public MenuItemTest {
protected:
    MenuItemImageTest() {
        char pattern[] = "/tmp/kiln-menu-XXXXXX";
        // mkdtemp replaces the X's with a unique name in place. If it fails, the files go straight
        // into /tmp.
        const char* made = mkdtemp(pattern);
        folder = made != nullptr ? made : "/tmp";
        redFile = writeSquare("red.png", 255, 0, 0);
        greenFile = writeSquare("green.png", 0, 255, 0);
    }
    ~MenuItemImageTest() override {
        std::remove(redFile.c_str());
        std::remove(greenFile.c_str());
        // Only a folder that mkdtemp made is removed, never the /tmp fallback.
        if (folder.rfind("/tmp/kiln-menu-", 0) == 0) {
            ::rmdir(folder.c_str());
        }
    }
    std::string writeSquare(const char* name, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 40 * 40; ++i) {
            // Four bytes per pixel (RGBA, fully opaque), which gives 40 * 40 * 4 = 6400 bytes.
            pixels.insert(pixels.end(), {r, g, b, 255});
        }
        Image image;
        // The raw data is declared as 40 x 40 with 8 bits per component.
        image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 40, 40, 8);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(image.saveToFile(path, false));
        return path;
    }
    std::string folder;
    std::string redFile;
    std::string greenFile;
};

TEST_F(MenuItemImageTest, ImageItemShowsItsFilesAndAnswersTaps) {
    MenuItemImage* item = MenuItemImage::create(redFile, greenFile, counter());
    ASSERT_NE(item->getNormalImage(), nullptr);
    ASSERT_NE(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(item->getContentSize(), Size(40, 40));
    show(item);

    // The item is centred in the window, so pixel (480, 320) and the touch at (490, 330) both lie
    // inside its 40 x 40 image.
    EXPECT_TRUE(test::pixelIs(480, 320, {255, 0, 0, 255}));
    touch(&GLView::handleTouchesBegin, 1, 490, 330);
    frame();
    EXPECT_TRUE(test::pixelIs(480, 320, {0, 255, 0, 255}));
    touch(&GLView::handleTouchesEnd, 1, 490, 330);
    frame();
    EXPECT_TRUE(test::pixelIs(480, 320, {255, 0, 0, 255}));
    EXPECT_EQ(callbacks, 1);

    // A file that cannot be read leaves that image empty; the rest still works.
    MenuItemImage* partial = MenuItemImage::create(redFile, folder + "/missing.png");
    EXPECT_NE(partial->getNormalImage(), nullptr);
    EXPECT_EQ(partial->getSelectedImage(), nullptr);
    // With no files at all the item has no images but stays enabled.
    MenuItemImage* empty = MenuItemImage::create();
    EXPECT_EQ(empty->getNormalImage(), nullptr);
    EXPECT_TRUE(empty->isEnabled());
}

TEST_F(MenuItemTest, ToggleCyclesThroughItsSubItems) {
    // The sub-items are 10, 20 and 30 square, so the toggle's size shows which one is current.
    MenuItem* x = MenuItemSprite::create(boxNode(10, 10), nullptr);
    MenuItem* y = MenuItemSprite::create(boxNode(20, 20), nullptr);
    MenuItem* z = MenuItemSprite::create(boxNode(30, 30), nullptr);
    MenuItemToggle* toggle = MenuItemToggle::create(x);
    toggle->addSubItem(y);
    toggle->addSubItem(z);
    std::vector<unsigned int> seen;
    toggle->setCallback([&](Ref* sender) {
        seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex());
    });

    EXPECT_EQ(toggle->getSelectedItem(), x);
    EXPECT_EQ(toggle->getChildByTag(MenuItemToggle::CURRENT_ITEM_TAG), x);
    EXPECT_EQ(toggle->getContentSize(), Size(10, 10));
    // The current sub-item is centred in the toggle: half of 10 x 10 gives (5, 5).
    EXPECT_EQ(x->getPosition(), Vec2(5, 5));

    // Index 5 is past the three sub-items, so the call is ignored and the index stays 0.
    toggle->setSelectedIndex(5);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);

    show(toggle);
    // Each tap advances the index before the callback reads it, so the indices seen are 1, 2, 0,
    // 1.
    for (int i = 0; i < 4; ++i) {
        tap(480, 320);
    }
    EXPECT_EQ(seen, (std::vector<unsigned int>{1, 2, 0, 1})) << "the callback runs after the switch";
    EXPECT_EQ(toggle->getSelectedItem(), y);
    // Only the current sub-item is a child, and the toggle takes its size, 20 x 20 for y.
    EXPECT_EQ(toggle->getChildrenCount(), 1);
    EXPECT_EQ(toggle->getContentSize(), Size(20, 20));
    EXPECT_EQ(x->getParent(), nullptr) << "the hidden sub-items stay in the list only";
    EXPECT_EQ(toggle->getSubItems().size(), 3);

    // Disabling the toggle disables every sub-item, including the ones not shown. A tap then adds
    // nothing to `seen`.
    toggle->setEnabled(false);
    EXPECT_FALSE(x->isEnabled());
    EXPECT_FALSE(z->isEnabled());
    tap(480, 320);
    EXPECT_EQ(seen.size(), 4u);

    // A toggle with no sub-items has no selected item; activate and selected are still called on
    // it, and it reports itself selected.
    MenuItemToggle* bare = MenuItemToggle::create();
    EXPECT_EQ(bare->getSelectedItem(), nullptr);
    bare->activate();
    bare->selected();
    EXPECT_TRUE(bare->isSelected());
}

}  // namespace
}  // namespace kiln
