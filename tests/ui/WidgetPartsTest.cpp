/*
 * Tests that UI widgets keep working after one of their internal parts, a protected child, is
 * taken out from outside. Each case builds a widget in the running scene, picks the part, and
 * removes it with removeProtectedChild while the test holds its own reference. It then calls the
 * widget's ordinary API and checks that a new part was attached and is running, that the number of
 * parts is unchanged, and that the result shows. The second test removes every part of a button at
 * once and checks that each one was replaced.
 */
#include <functional>
#include <string>

#include "support/UiTestSupport.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace kiln::test {
namespace {

using namespace ui;

class WidgetPartsTest : public UiFixture {
public:
    // Every case that loads a texture uses this 20 by 20 file, which is why imageSize is 20 by 20.
    WidgetPartsTest() { writeSolidPng(image, 20, 20, Color4B(255, 0, 0, 255)); }
    TempFolder folder;
    // folder is declared before image, so folder exists when this initialiser asks it for a path.
    std::string image = folder.file("image.png");
};

// A script takes one of a widget's own parts out with removeProtectedChild and
// goes on using the widget. The widget lets that part go (only the test's
// hold is left on it) and works on with a fresh one of its own.
TEST_F(WidgetPartsTest, APartTakenOutIsLetGoAndTheWidgetWorksOnWithAFreshOne) {
    const Size imageSize(20, 20);
    // name labels failures through SCOPED_TRACE; make builds the widget, part fetches the internal
    // node under test, use calls the public method that needs that part again, and works checks
    // the visible outcome.
    struct Case {
        const char* name;
        std::function<Widget*()> make;
        std::function<Node*(Widget*)> part;
        std::function<void(Widget*)> use;
        std::function<bool(Widget*)> works;
    };
    const Case cases[] = {
        {"button title",
         [] {
             Button* button = Button::create();
             button->setTitleText("hi");
             return button;
         },
         [](Widget* w) { return static_cast<Button*>(w)->getTitleRenderer(); },
         [](Widget* w) { static_cast<Button*>(w)->setTitleText("again"); },
         [](Widget* w) {
             auto* button = static_cast<Button*>(w);
             return button->getTitleText() == "again" && button->getTitleRenderer()->getString() == "again";
         }},
        {"button normal image",
         [this] { return Button::create(image); },
         [](Widget* w) { return static_cast<Button*>(w)->getRendererNormal(); },
         [this](Widget* w) { static_cast<Button*>(w)->loadTextureNormal(image); },
         [&imageSize](Widget* w) {
             auto* button = static_cast<Button*>(w);
             return button->isNormalImageLoaded() && button->getRendererNormal()->getContentSize() == imageSize;
         }},
        {"scroll view inner container",
         [] {
             ScrollView* view = ScrollView::create();
             view->setContentSize(Size(100, 100));
             // This child goes into the inner container, so it leaves together with the container
             // that is taken out.
             view->addChild(Widget::create());
             return view;
         },
         [](Widget* w) { return static_cast<ScrollView*>(w)->getInnerContainer(); },
         [](Widget* w) {
             w->setContentSize(Size(200, 150));
             w->addChild(Widget::create());
         },
         [](Widget* w) {
             auto* view = static_cast<ScrollView*>(w);
             // A count of 1 means the child added by make left with the old container, and only
             // the one added by use remains, held by the fresh container.
             return view->getInnerContainerSize() == Size(200, 150) && view->getChildrenCount() == 1 &&
                    view->getChildren().at(0)->getParent() == view->getInnerContainer();
         }},
        {"list view inner container",
         [] {
             ListView* list = ListView::create();
             list->setContentSize(Size(100, 100));
             list->pushBackCustomItem(Widget::create());
             return list;
         },
         [](Widget* w) { return static_cast<ListView*>(w)->getInnerContainer(); },
         [](Widget* w) { static_cast<ListView*>(w)->pushBackCustomItem(Widget::create()); },
         [](Widget* w) {
             auto* list = static_cast<ListView*>(w);
             // As with the scroll view, only the item pushed by use is left, and it sits in the
             // fresh inner container.
             return list->getItems().size() == 1 && list->getItem(0)->getParent() == list->getInnerContainer();
         }},
        {"image view",
         [this] { return ImageView::create(image); },
         [](Widget* w) { return w->getVirtualRenderer(); },
         [this](Widget* w) { static_cast<ImageView*>(w)->loadTexture(image); },
         [&imageSize](Widget* w) { return w->getVirtualRenderer()->getContentSize() == imageSize; }},
        {"loading bar",
         [this] { return LoadingBar::create(image, 50); },
         [](Widget* w) { return w->getVirtualRenderer(); },
         [this](Widget* w) { static_cast<LoadingBar*>(w)->loadTexture(image); },
         [&imageSize](Widget* w) {
             // The loading bar's renderer is a Scale9Sprite; a fresh one must hold a sprite, not
             // just report a size.
             return w->getVirtualRendererSize() == imageSize &&
                    static_cast<Scale9Sprite*>(w->getVirtualRenderer())->getSprite() != nullptr;
         }},
        {"slider bar",
         [this] {
             Slider* slider = Slider::create();
             slider->loadBarTexture(image);
             return slider;
         },
         [](Widget* w) { return w->getVirtualRenderer(); },
         [this](Widget* w) { static_cast<Slider*>(w)->loadBarTexture(image); },
         [&imageSize](Widget* w) { return w->getVirtualRenderer()->getContentSize() == imageSize; }},
        {"check box",
         [this] { return CheckBox::create(image, image, image, image, image); },
         [](Widget* w) { return w->getVirtualRenderer(); },
         [this](Widget* w) { static_cast<CheckBox*>(w)->loadTextureBackGround(image); },
         [&imageSize](Widget* w) { return w->getVirtualRenderer()->getContentSize() == imageSize; }},
        {"text",
         [] { return Text::create("a", "", 20); },
         [](Widget* w) { return w->getVirtualRenderer(); },
         [](Widget* w) { static_cast<Text*>(w)->setString("b"); },
         [](Widget* w) { return static_cast<Text*>(w)->getString() == "b"; }},
        {"text field",
         [] { return TextField::create(); },
         [](Widget* w) { return w->getVirtualRenderer(); },
         [](Widget* w) { static_cast<TextField*>(w)->setString("typed"); },
         [](Widget* w) { return static_cast<TextField*>(w)->getString() == "typed"; }},
        {"layout colour background",
         [] {
             Layout* layout = Layout::create();
             // Turning on a solid colour is what gives the layout the background part that this
             // case removes as its first protected child.
             layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
             return layout;
         },
         [](Widget* w) { return w->getProtectedChildren().at(0); },
         [](Widget* w) {
             auto* layout = static_cast<Layout*>(w);
             layout->setBackGroundColor(Color3B(0, 0, 255));
             // The type is set again after the part was removed; the check then wants exactly one
             // protected child carrying the new colour.
             layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
         },
         [](Widget* w) {
             return static_cast<Layout*>(w)->getBackGroundColorType() == Layout::BackGroundColorType::SOLID &&
                    w->getProtectedChildren().size() == 1 && w->getProtectedChildren().at(0)->getColor() == Color3B(0, 0, 255);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* widget = c.make();
        ASSERT_NE(widget, nullptr);
        // Adding to the scene and running a frame makes the widget and its parts running before
        // anything is removed, so isRunning can be checked on both sides.
        scene->addChild(widget);
        frame();
        Node* old = c.part(widget);
        ASSERT_NE(old, nullptr);
        // The test's own hold keeps the removed part alive, so its parent, running state and count
        // can still be read afterwards.
        old->retain();
        const ssize_t parts = widget->getProtectedChildren().size();

        widget->removeProtectedChild(old);
        EXPECT_EQ(old->getParent(), nullptr);
        EXPECT_FALSE(old->isRunning());
        EXPECT_FALSE(widget->getProtectedChildren().contains(old));
        // A count of 1 shows the widget kept no hold on the part it let go.
        EXPECT_EQ(old->getReferenceCount(), 1u);

        c.use(widget);
        frame();
        Node* fresh = c.part(widget);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, old);
        EXPECT_EQ(fresh->getParent(), widget);
        EXPECT_TRUE(fresh->isRunning());
        // The count matches the one taken before the removal: the fresh part takes the old one's
        // place instead of adding to the list.
        EXPECT_EQ(widget->getProtectedChildren().size(), parts);
        EXPECT_TRUE(c.works(widget));
        // use must not pick the old part up again; the test's hold is still the only one.
        EXPECT_EQ(old->getReferenceCount(), 1u);
        old->release();
        // Each case leaves the scene empty for the next.
        widget->removeFromParent();
    }
}

// Every part goes, and a widget that needs its parts puts fresh ones in their
// place: the list holds those, running, and nothing that left.
TEST_F(WidgetPartsTest, RemovingEveryPartLeavesOnlyFreshOnes) {
    Button* button = Button::create(image);
    button->setTitleText("hi");
    scene->addChild(button);
    const Vector<Node*> before = button->getProtectedChildren();
    // The button has an image and a title, so several parts are removed in one call.
    button->removeAllProtectedChildren();
    // An equal count, together with the checks below, means every part was replaced and none was
    // kept.
    ASSERT_EQ(button->getProtectedChildren().size(), before.size());
    for (Node* part : button->getProtectedChildren()) {
        EXPECT_FALSE(before.contains(part));
        EXPECT_EQ(part->getParent(), button);
        EXPECT_TRUE(part->isRunning());
    }
    for (Node* part : before) {
        EXPECT_EQ(part->getParent(), nullptr);
        EXPECT_FALSE(part->isRunning());
    }
    button->setTitleText("again");
    EXPECT_EQ(button->getTitleText(), "again");
    // A frame is drawn with the fresh parts in place.
    frame();
}

} // namespace
} // namespace kiln::test
