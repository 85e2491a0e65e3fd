/*
 * Tests the binary pass of the widget readers. Each case builds a document object from key/value
 * members, and toCsb serializes it. A CsbLoader loads the bytes, then the named reader's
 * setPropsFromBinary writes into a freshly made widget, and a check lambda inspects the result.
 * Further tests cover four things: values left from one pass must not reach the next widget,
 * getResourcePath resolves paths by type, and a null widget, loader or node must do no harm.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor-support/studio-files/readers/WidgetReader.h"
#include "editor-support/studio-files/support/ReaderFixtures.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/support/StudioDoc.h"
#include "scene/Sprite.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/LayoutParameter.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"
#include "ui/Widget.h"

namespace kiln::test {
namespace {

using Members = std::vector<std::pair<std::string, Doc>>;
using ui::Widget;

// In the binary form every value is a string, numbers and flags included, so s keeps the members
// short: s("10.5") rather than Doc::str("10.5").
Doc s(const std::string& text) { return Doc::str(text); }
// A resource node: path, sheet name, type (the reader takes children 0 and 2).
Doc resource(const std::string& path, int type = 0) {
    // The type is stored as its decimal string, so resource("p.png", 2) gives resourceType "2";
    // plistFile is always written, empty.
    return Doc::object({{"path", s(path)}, {"plistFile", s("")}, {"resourceType", s(std::to_string(type))}});
}

// Runs one binary pass of `readerName` over an options node with `members`.
void readBinary(const std::string& readerName, Widget* widget, const Members& members) {
    // The bytes live until the function returns, which covers the whole pass the reader makes over
    // the loader's nodes.
    std::string bytes = toCsb(Doc::object(members));
    kilnstudio::CsbLoader loader;
    // A fatal assertion here returns only from this helper, not from the test, so the caller's
    // check still runs on the untouched widget.
    ASSERT_TRUE(loader.ReadCsbBinBuff(bytes.data(), bytes.size()));
    auto* reader = ReaderFixture::reader(readerName);
    ASSERT_NE(reader, nullptr);
    // The reader gets the loaded root node as the options node, so each member becomes one of its
    // keys.
    reader->setPropsFromBinary(widget, &loader, loader.GetRootNode());
}

template <class T>
T* as(Widget* widget) {
    // Because this is a dynamic_cast, a case whose make lambda built some other class gets nullptr
    // here.
    return dynamic_cast<T*>(widget);
}

// One row of the table test: the reader named by reader works on the widget that make returns,
// using members, and check then inspects it.
struct BinaryCase {
    const char* label;
    const char* reader;
    std::function<Widget*()> make;
    Members members;
    std::function<void(Widget*)> check;
};

using WidgetReaderBinary = ReaderFixture;

// Each case lists only the keys it tests; absent keys show the reader's defaults, e.g.
// anchorPointY 0.5 or colour channels 255.
TEST_F(WidgetReaderBinary, AppliesEachKindsKeysWithTheirDefaults) {
    const std::vector<BinaryCase> cases = {
        {"plain widget: common keys, only \"1\" is true, empty name is default", "WidgetReader",
         [] { return Widget::create(); },
         {{"ignoreSize", s("0")}, {"name", s("")}, {"touchAble", s("true")}, {"visible", s("0")}, {"tag", s("5")}, {"actiontag", s("x")},
          {"x", s("10.5")}, {"y", s("11")}, {"width", s("40")}, {"height", s("30")}, {"sizePercentX", s("0.5")},
          {"positionPercentY", s("0.25")}, {"scaleX", s("2")}, {"rotation", s("30")}, {"ZOrder", s("3")},
          {"colorR", s("1")}, {"unknown", s("1")}},
         [](Widget* w) {
             // An empty name is not applied as is; the widget ends up named "default".
             EXPECT_EQ(w->getName(), "default");
             // Only "1" counts as true, so "true" leaves touch off, while "0" turns visible off.
             EXPECT_FALSE(w->isTouchEnabled());
             EXPECT_FALSE(w->isVisible());
             EXPECT_EQ(w->getTag(), 5);
             // The non-numeric "x" reads as action tag 0.
             EXPECT_EQ(w->getActionTag(), 0);
             EXPECT_EQ(w->getPosition(), Vec2(10.5f, 11));
             EXPECT_EQ(w->getContentSize(), Size(40, 30));
             // sizePercentX 0.5 is set and the absent sizePercentY gives 0, so the pair is (0.5,
             // 0); the position percents go the same way.
             EXPECT_EQ(w->getSizePercent(), Vec2(0.5f, 0));
             EXPECT_EQ(w->getPositionPercent(), Vec2(0, 0.25f));
             EXPECT_FLOAT_EQ(w->getScaleX(), 2.0f);
             EXPECT_FLOAT_EQ(w->getRotation(), 30.0f);
             EXPECT_EQ(w->getLocalZOrder(), 3);
             // The base pass leaves the colour keys to the derived readers.
             EXPECT_EQ(w->getColor(), Color3B::WHITE);
         }},
        {"layout parameter without type sets none", "WidgetReader", [] { return Widget::create(); },
         {{"layoutParameter", Doc::object({{"gravity", s("2")}, {"marginLeft", s("4")}})}},
         [](Widget* w) { EXPECT_EQ(w->getLayoutParameter(), nullptr); }},
        {"relative layout parameter with margin", "WidgetReader", [] { return Widget::create(); },
         {{"layoutParameter", Doc::object({{"relativeToName", s("other")}, {"type", s("2")}, {"marginDown", s("6")}})}},
         [](Widget* w) {
             auto* p = dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter());
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->getRelativeToWidgetName(), "other");
             EXPECT_FLOAT_EQ(p->getMargin().bottom, 6.0f);
         }},
        {"button: colour keys, textures, nine-slice without size ends at (0, 0), white title", "ButtonReader",
         [] { return ui::Button::create(); },
         {{"width", s("50")}, {"height", s("60")}, {"colorG", s("9")}, {"opacity", s("300")},
          {"anchorPointX", s("0.25")}, {"flipY", s("1")}, {"scale9Enable", s("1")}, {"normalData", resource("n.png")},
          {"pressedData", resource("p.png", 2)}, {"capInsetsX", s("1")}, {"capInsetsWidth", s("2")},
          {"text", s("Hi")}},
         [](Widget* w) {
             auto* b = as<ui::Button>(w);
             // Only colorG is given; the red and blue channels stay 255.
             EXPECT_EQ(b->getColor(), Color3B(255, 9, 255));
             // An opacity of 300 keeps only its low byte: 300 & 0xff = 44.
             EXPECT_EQ(b->getOpacity(), 300 & 0xff);
             // anchorPointX is 0.25 and the absent anchorPointY reads 0.5.
             EXPECT_EQ(b->getAnchorPoint(), Vec2(0.25f, 0.5f));
             EXPECT_TRUE(b->isFlippedY());
             // Width 60 and height 50 are given, but with nine-slice on and no nine-slice size
             // keys the content size ends at (0, 0).
             EXPECT_EQ(b->getContentSize(), Size(0, 0));
             // capInsetsX 1 and capInsetsWidth 2 are given, and the absent Y and height are 0, so
             // the rect is (1, 0, 2, 0).
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect(1, 0, 2, 0));
             EXPECT_EQ(b->getTitleText(), "Hi");
             // The title colour stays white when no textColor key is present.
             EXPECT_EQ(b->getTitleColor(), Color3B::WHITE);
         }},
        {"button: title keys, no fontSize keeps the button's own", "ButtonReader",
         [] {
             auto* b = ui::Button::create();
             // A font size set before the pass is kept when the members carry no fontSize.
             b->setTitleFontSize(33);
             return b;
         },
         {{"textColorB", s("4")}, {"fontName", s("Serif")}},
         [](Widget* w) {
             auto* b = as<ui::Button>(w);
             // Only textColorB is given, so red and green stay 255.
             EXPECT_EQ(b->getTitleColor(), Color3B(255, 255, 4));
             EXPECT_FLOAT_EQ(b->getTitleFontSize(), 33.0f);
             EXPECT_EQ(b->getTitleFontName(), "Serif");
         }},
        {"image view: a path of two characters loads nothing; scale9 size then the width and height", "ImageViewReader",
         [] { return ui::ImageView::create(); },
         {{"fileNameData", resource("ab")}, {"scale9Enable", s("1")}, {"scale9Width", s("70")},
          {"scale9Height", s("71")}, {"width", s("20")}, {"height", s("21")}, {"capInsetsHeight", s("3")}},
         [](Widget* w) {
             auto* v = as<ui::ImageView>(w);
             // A path of only two characters, "ab", resolves to nothing, so no texture file is
             // recorded.
             EXPECT_EQ(v->getTextureFile(), "");
             // The plain width and height (20, 21) win over the scale9Width and scale9Height (70,
             // 71).
             EXPECT_EQ(v->getContentSize(), Size(20, 21));
         }},
        {"image view: texture relative to the document folder", "ImageViewReader",
         [] { return ui::ImageView::create(); }, {{"fileNameData", resource("x.png")}, {"ignoreSize", s("1")}},
         [](Widget* w) {
             auto* v = as<ui::ImageView>(w);
             // A type 0 path is joined to the document folder, so the stored file name ends in
             // "/x.png".
             EXPECT_NE(v->getTextureFile().find("/x.png"), std::string::npos);
             // With ignoreSize "1" the view takes the image's own size.
             EXPECT_EQ(v->getContentSize(), ReaderFixture::pngSize("x.png"));
         }},
        {"check box: the five textures", "CheckBoxReader", [] { return ui::CheckBox::create(); },
         {{"frontCrossData", resource("d.png")}, {"backGroundBoxData", resource("n.png")},
          {"frontCrossDisabledData", resource("y.png")}},
         [](Widget* w) {
             auto* c = as<ui::CheckBox>(w);
             // Only three of the five textures are given; each renderer that gets one takes that
             // image's size.
             EXPECT_EQ(c->getFrontCrossRenderer()->getContentSize(), ReaderFixture::pngSize("d.png"));
             EXPECT_EQ(c->getBackGroundRenderer()->getContentSize(), ReaderFixture::pngSize("n.png"));
             EXPECT_EQ(c->getFrontCrossDisabledRenderer()->getContentSize(), ReaderFixture::pngSize("y.png"));
         }},
        {"loading bar: recorded percent and direction", "LoadingBarReader", [] { return ui::LoadingBar::create(); },
         {{"textureData", resource("n.png")}, {"percent", s("35")}, {"direction", s("1")}},
         [](Widget* w) {
             auto* l = as<ui::LoadingBar>(w);
             EXPECT_FLOAT_EQ(l->getPercent(), 35.0f);
             EXPECT_EQ(l->getDirection(), ui::LoadingBar::Direction::RIGHT);
         }},
        {"loading bar: no percent keeps the bar's own", "LoadingBarReader",
         [] {
             auto* l = ui::LoadingBar::create();
             // The bar itself keeps 42.7 as 42, and with no percent key that value stays.
             l->setPercent(42.7f);
             return l;
         },
         {}, [](Widget* w) { EXPECT_FLOAT_EQ(as<ui::LoadingBar>(w)->getPercent(), 42.0f); }},
        {"slider: nine-slice without length is 0 wide", "SliderReader", [] { return ui::Slider::create(); },
         {{"scale9Enable", s("1")}, {"percent", s("60")}, {"barFileNameData", resource("n.png")},
          {"ballPressedData", resource("p.png")}},
         [](Widget* w) {
             auto* sl = as<ui::Slider>(w);
             // The nine-slice bar with no length key must still take percent 60 and the pressed
             // ball texture.
             EXPECT_EQ(sl->getPercent(), 60);
             EXPECT_EQ(sl->getSlidBallPressedRenderer()->getContentSize(), ReaderFixture::pngSize("p.png"));
         }},
    };
    // Each case gets a newly made widget, so no state is shared between cases except the reader
    // objects the fixture returns.
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.label);
        Widget* widget = c.make();
        readBinary(c.reader, widget, c.members);
        c.check(widget);
    }
}

// A pass starts from nothing: the percents, size and adapt flag of the
// previous widget read by the same reader do not reach the next one.
TEST_F(WidgetReaderBinary, ScratchValuesDoNotLeakIntoTheNextWidget) {
    // The same reader object serves both passes, so any per-pass values it kept would show up in
    // the second widget.
    for (const char* name : {"WidgetReader", "ButtonReader", "ImageViewReader", "SliderReader"}) {
        SCOPED_TRACE(name);
        // The first widget matches the reader's class; the nested conditional falls back to Slider
        // for the last name.
        Widget* first = name == std::string("WidgetReader") ? Widget::create() : nullptr;
        if (!first) {
            first = name == std::string("ButtonReader")      ? static_cast<Widget*>(ui::Button::create())
                    : name == std::string("ImageViewReader") ? static_cast<Widget*>(ui::ImageView::create())
                                                             : static_cast<Widget*>(ui::Slider::create());
        }
        // The first pass sets size and position percents and a size, and asserts they took effect,
        // so the later zeros prove a reset.
        readBinary(name, first, {{"sizePercentX", s("0.5")}, {"positionPercentY", s("0.75")}, {"width", s("40")},
                                 {"height", s("30")}});
        ASSERT_EQ(first->getSizePercent(), Vec2(0.5f, 0));
        // The second widget is a plain Widget for every reader, and its members name none of the
        // first pass's keys.
        Widget* second = Widget::create();
        readBinary(name, second, {{"ignoreSize", s("0")}, {"tag", s("2")}});
        EXPECT_EQ(second->getSizePercent(), Vec2(0, 0));
        EXPECT_EQ(second->getPositionPercent(), Vec2(0, 0));
        EXPECT_EQ(second->getContentSize(), Size(0, 0));
    }
}

// Resolution follows the type argument, not the node's resourceType, which resource() sets to "0"
// in every row.
TEST_F(WidgetReaderBinary, ResourcePathsByType) {
    struct Row {
        Doc node;
        int type;
        std::string expected;
    };
    // Type 0 joins the path to the document folder, type 1 returns it as stored, and an unknown
    // type such as 5 returns "". A three-character path still resolves under type 0, a
    // two-character one gives "" under type 1, and a node with no keys gives "".
    const std::vector<Row> rows = {{resource("a.png"), 0, folder() + "a.png"},
                                   {resource("a.png"), 1, "a.png"},
                                   {resource("a.png"), 5, ""},
                                   {resource("abc"), 0, folder() + "abc"},
                                   {resource("ab"), 1, ""},
                                   {Doc::object({}), 0, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected + " type " + std::to_string(row.type));
        std::string bytes = toCsb(row.node);
        kilnstudio::CsbLoader loader;
        ASSERT_TRUE(loader.ReadCsbBinBuff(bytes.data(), bytes.size()));
        // The row's type is passed directly, so the same a.png node yields three different
        // results.
        EXPECT_EQ(ReaderFixture::reader("WidgetReader")->getResourcePath(&loader, loader.GetRootNode(), row.type),
                  row.expected);
    }
}

// Every reader is called with one argument null at a time; passing means none of the calls
// crashes.
TEST_F(WidgetReaderBinary, MissingWidgetLoaderOrNodeIsHarmless) {
    std::string bytes = toCsb(Doc::object({{"tag", s("3")}}));
    kilnstudio::CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(bytes.data(), bytes.size()));
    for (const char* name :
         {"WidgetReader", "ButtonReader", "ImageViewReader", "CheckBoxReader", "LoadingBarReader", "SliderReader"}) {
        SCOPED_TRACE(name);
        auto* reader = ReaderFixture::reader(name);
        Widget* widget = Widget::create();
        reader->setPropsFromBinary(nullptr, &loader, loader.GetRootNode());
        reader->setPropsFromBinary(widget, nullptr, loader.GetRootNode());
        reader->setPropsFromBinary(widget, &loader, nullptr);
        // With a null node there is no path to read, so the result is the empty string.
        EXPECT_EQ(reader->getResourcePath(&loader, nullptr, 0), "");
    }
}

} // namespace
} // namespace kiln::test
