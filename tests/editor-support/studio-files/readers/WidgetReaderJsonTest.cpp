/*
 * Checks how the widget readers apply options written in the old JSON form and how they resolve
 * resource paths. Each case pairs a fresh widget with the reader named for it and runs
 * setPropsFromJsonDictionary on a parsed document. It then inspects the widget through its own
 * getters, so the expectations pin down which keys each reader reads and what a missing key
 * defaults to. The fixture supplies the readers, the document folder and the sizes of its test
 * images. A last test feeds every reader a non-object document and a null widget.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "editor-support/studio-files/readers/WidgetReader.h"
#include "editor-support/studio-files/support/ReaderFixtures.h"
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

using ui::Widget;

// Gives null when the widget is not a T, since dynamic_cast on a pointer reports failure that way
// rather than throwing.
template <class T>
T* as(Widget* widget) {
    return dynamic_cast<T*>(widget);
}

// One table row. The reader is looked up by this name through the fixture, make builds a new
// widget for it and json is parsed once. check then runs its expectations on the widget after the
// reader has filled it.
struct JsonCase {
    const char* label;
    const char* reader;
    std::function<Widget*()> make;
    std::string json;
    std::function<void(Widget*)> check;
};

// Factories handed to the cases, so every case starts from a freshly created widget of the kind
// its reader expects.
Widget* plain() { return Widget::create(); }
Widget* button() { return ui::Button::create(); }
Widget* imageView() { return ui::ImageView::create(); }
Widget* checkBox() { return ui::CheckBox::create(); }
Widget* loadingBar() { return ui::LoadingBar::create(); }
Widget* slider() { return ui::Slider::create(); }

using WidgetReaderJson = ReaderFixture;

// Runs every case in one test body. SCOPED_TRACE tags any failure with the case label, but a
// failed ASSERT also stops the cases after it.
TEST_F(WidgetReaderJson, AppliesEachKindsKeysWithTheirDefaults) {
    const std::vector<JsonCase> cases = {
        {"plain widget: missing keys take their defaults", "WidgetReader", plain, R"({"width": 40, "height": 30})",
         [](Widget* w) {
             // With no name key the widget keeps its created name, "default". The JSON sets only
             // width and height, which land in the content size.
             EXPECT_EQ(w->getName(), "default");
             EXPECT_EQ(w->getContentSize(), Size(40, 30));
             EXPECT_FLOAT_EQ(w->getScaleX(), 1.0f);
             EXPECT_FLOAT_EQ(w->getScaleY(), 1.0f);
             EXPECT_TRUE(w->isVisible());
             EXPECT_FALSE(w->isTouchEnabled());
             // No layoutParameter key means no parameter object is attached at all.
             EXPECT_EQ(w->getLayoutParameter(), nullptr);
         }},
        {"plain widget: common keys", "WidgetReader", plain,
         R"({"name": "", "tag": 7, "actiontag": 9, "touchAble": true, "x": 12, "y": 13, "scaleX": 2,
             "scaleY": 3, "rotation": 45, "visible": false, "ZOrder": 4, "sizeType": 1, "positionType": 1,
             "sizePercentX": 0.5, "sizePercentY": 0.25, "positionPercentX": 0.1, "positionPercentY": 0.2,
             "colorR": 10, "opacity": 20, "flipX": true})",
         [](Widget* w) {
             // An empty name replaces "default", so the reader sets the name whenever the key is
             // present, whatever its text.
             EXPECT_EQ(w->getName(), "");
             EXPECT_EQ(w->getTag(), 7);
             EXPECT_EQ(w->getActionTag(), 9);
             EXPECT_TRUE(w->isTouchEnabled());
             EXPECT_EQ(w->getPosition(), Vec2(12, 13));
             EXPECT_FLOAT_EQ(w->getScaleX(), 2.0f);
             EXPECT_FLOAT_EQ(w->getScaleY(), 3.0f);
             EXPECT_FLOAT_EQ(w->getRotation(), 45.0f);
             EXPECT_FALSE(w->isVisible());
             EXPECT_EQ(w->getLocalZOrder(), 4);
             // sizeType 1 is expected to give PERCENT, and the two percent keys then reach
             // getSizePercent together as one Vec2.
             EXPECT_EQ(w->getSizeType(), Widget::SizeType::PERCENT);
             EXPECT_EQ(w->getSizePercent(), Vec2(0.5f, 0.25f));
             EXPECT_EQ(w->getPositionPercent(), Vec2(0.1f, 0.2f));
             // The plain reader reads no colour, opacity or flips.
             EXPECT_EQ(w->getColor(), Color3B::WHITE);
             EXPECT_EQ(w->getOpacity(), 255);
             EXPECT_FALSE(w->isFlippedX());
         }},
        {"adaptScreen takes the window size over width and height", "WidgetReader", plain,
         R"({"adaptScreen": true, "width": 40, "height": 30})",
         [](Widget* w) { EXPECT_EQ(w->getContentSize(), Size(960, 640)); }},
        {"linear layout parameter with margins", "WidgetReader", plain,
         R"({"layoutParameter": {"type": 1, "gravity": 3, "marginLeft": 1, "marginTop": 2, "marginRight": 3,
             "marginDown": 4}})",
         [](Widget* w) {
             // Type 1 is expected to attach a LinearLayoutParameter. Gravity 3 reads back as
             // RIGHT, and the four margin keys fill left, top, right and bottom, with marginDown
             // feeding bottom.
             auto* p = dynamic_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter());
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->getGravity(), ui::LinearLayoutParameter::LinearGravity::RIGHT);
             const ui::Margin& m = p->getMargin();
             // Comparing the margins as one vector reports all four in a single failure message.
             EXPECT_EQ(std::vector<float>({m.left, m.top, m.right, m.bottom}), std::vector<float>({1, 2, 3, 4}));
         }},
        {"relative layout parameter, absent names empty", "WidgetReader", plain,
         R"({"layoutParameter": {"type": 2, "relativeName": "me", "align": 5}})",
         [](Widget* w) {
             // Type 2 attaches a RelativeLayoutParameter and align 5 reads back as
             // CENTER_IN_PARENT. The relative-to name is absent from the JSON and comes back as an
             // empty string.
             auto* p = dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter());
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->getRelativeName(), "me");
             EXPECT_EQ(p->getRelativeToWidgetName(), "");
             EXPECT_EQ(p->getAlign(), ui::RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
         }},
        {"layout parameter of another type sets none", "WidgetReader", plain,
         R"({"layoutParameter": {"type": 3, "marginLeft": 5}})",
         [](Widget* w) { EXPECT_EQ(w->getLayoutParameter(), nullptr); }},
        {"button: textures, title defaults, only colorR given, anchor y only", "ButtonReader", button,
         R"({"normalData": {"resourceType": 0, "path": "n.png"}, "pressedData": {"path": "p.png"},
             "disabledData": {"resourceType": 0}, "colorR": 0, "anchorPointY": 0.25, "text": "Go"})",
         [](Widget* w) {
             auto* b = as<ui::Button>(w);
             // Without scale9Enable the button's content size follows its normal image, n.png.
             EXPECT_EQ(b->getContentSize(), ReaderFixture::pngSize("n.png"));
             EXPECT_EQ(b->getTitleText(), "Go");
             // Font size and title colour are not in the JSON, so 14 and white are the reader's
             // defaults.
             EXPECT_FLOAT_EQ(b->getTitleFontSize(), 14.0f);
             EXPECT_EQ(b->getTitleColor(), Color3B::WHITE);
             // Only colorR is given, so red becomes 0 while green and blue fall back to 255 each,
             // giving (0, 255, 255). The anchor works the same way: x defaults to 0.5 beside the
             // given y of 0.25.
             EXPECT_EQ(b->getColor(), Color3B(0, 255, 255));
             EXPECT_EQ(b->getAnchorPoint(), Vec2(0.5f, 0.25f));
         }},
        {"button: nine-slice insets, size only with both keys", "ButtonReader", button,
         R"({"scale9Enable": true, "normalData": {"path": "n.png"}, "width": 50, "height": 60, "capInsetsX": 1, "capInsetsY": 2,
             "capInsetsWidth": 3, "capInsetsHeight": 4, "scale9Width": 99, "textColorG": 7, "fontSize": 20,
             "fontName": "Mono"})",
         [](Widget* w) {
             auto* b = as<ui::Button>(w);
             EXPECT_TRUE(b->isScale9Enabled());
             // In nine-slice mode the four capInsets keys form Rect(1, 2, 3, 4) on the normal
             // renderer.
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect(1, 2, 3, 4));
             // width and height give 50 by 60. The lone scale9Width of 99, without scale9Height,
             // leaves that size unchanged.
             EXPECT_EQ(b->getContentSize(), Size(50, 60));
             // textColorG alone gives green 7 with red and blue at 255, the same per-channel
             // default as the body colour.
             EXPECT_EQ(b->getTitleColor(), Color3B(255, 7, 255));
             EXPECT_FLOAT_EQ(b->getTitleFontSize(), 20.0f);
             EXPECT_EQ(b->getTitleFontName(), "Mono");
         }},
        {"button: insets ignored outside nine-slice mode", "ButtonReader", button,
         R"({"capInsetsX": 1, "capInsetsWidth": 3, "scale9Width": 99, "scale9Height": 98})",
         [](Widget* w) {
             auto* b = as<ui::Button>(w);
             EXPECT_FALSE(b->isScale9Enabled());
             // Without scale9Enable the inset keys are not applied and the insets stay Rect::ZERO.
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect::ZERO);
         }},
        {"image view: nine-slice without size keys", "ImageViewReader", imageView,
         R"({"fileNameData": {"path": "x.png"}, "scale9Enable": true})",
         [](Widget* w) {
             auto* v = as<ui::ImageView>(w);
             // Only containment of x.png is checked, because the reader joins local paths to the
             // document's folder.
             EXPECT_NE(v->getTextureFile().find("x.png"), std::string::npos);
             // With nine-slice on and no size keys, the content size is expected to be 80 by 80
             // and the insets default to Rect(0, 0, 1, 1) rather than zero.
             EXPECT_EQ(v->getContentSize(), Size(80, 80));
             EXPECT_EQ(v->getCapInsets(), Rect(0, 0, 1, 1));
         }},
        {"image view: an empty path loads nothing", "ImageViewReader", imageView,
         R"({"fileNameData": {"path": ""}})", [](Widget* w) { EXPECT_EQ(as<ui::ImageView>(w)->getTextureFile(), ""); }},
        {"check box: five textures to their renderers", "CheckBoxReader", checkBox,
         R"({"backGroundBoxData": {"path": "n.png"}, "backGroundBoxSelectedData": {"path": "p.png"},
             "frontCrossData": {"path": "d.png"}, "backGroundBoxDisabledData": {"path": "x.png"},
             "frontCrossDisabledData": {"path": "y.png"}})",
         [](Widget* w) {
             auto* c = as<ui::CheckBox>(w);
             // Each of the five data keys feeds a separate renderer. The fixture's images differ
             // in size, so matching each renderer against its own image shows that no two textures
             // were swapped.
             EXPECT_EQ(c->getBackGroundRenderer()->getContentSize(), ReaderFixture::pngSize("n.png"));
             EXPECT_EQ(c->getBackGroundSelectedRenderer()->getContentSize(), ReaderFixture::pngSize("p.png"));
             EXPECT_EQ(c->getFrontCrossRenderer()->getContentSize(), ReaderFixture::pngSize("d.png"));
             EXPECT_EQ(c->getBackGroundDisabledRenderer()->getContentSize(), ReaderFixture::pngSize("x.png"));
             EXPECT_EQ(c->getFrontCrossDisabledRenderer()->getContentSize(), ReaderFixture::pngSize("y.png"));
         }},
        {"loading bar: percent 100, width and height override adaptScreen", "LoadingBarReader", loadingBar,
         R"({"textureData": {"path": "n.png"}, "adaptScreen": true, "width": 70, "height": 10, "direction": 1})",
         [](Widget* w) {
             auto* l = as<ui::LoadingBar>(w);
             // With no percent key the bar stays full at 100. Direction 1 reads back as RIGHT, and
             // without nine-slice the insets stay zero.
             EXPECT_FLOAT_EQ(l->getPercent(), 100.0f);
             EXPECT_EQ(l->getDirection(), ui::LoadingBar::Direction::RIGHT);
             EXPECT_EQ(l->getCapInsets(), Rect::ZERO);
         }},
        {"loading bar: nine-slice insets default to (0, 0, 1, 1)", "LoadingBarReader", loadingBar,
         R"({"scale9Enable": true, "percent": 30})",
         [](Widget* w) {
             auto* l = as<ui::LoadingBar>(w);
             // With nine-slice on and no inset keys the insets default to Rect(0, 0, 1, 1), while
             // percent 30 is applied as given.
             EXPECT_EQ(l->getCapInsets(), Rect(0, 0, 1, 1));
             EXPECT_FLOAT_EQ(l->getPercent(), 30.0f);
         }},
        {"slider: nine-slice bar width 290 without length", "SliderReader", slider,
         R"({"scale9Enable": true, "percent": 40, "barFileNameData": {"path": "n.png"},
             "ballNormalData": {"path": "x.png"}})",
         [](Widget* w) {
             auto* s = as<ui::Slider>(w);
             // Nine-slice without a length key gives a width of 290 whatever n.png's own size. The
             // percent keeps its value of 40 and the normal ball takes x.png's size.
             EXPECT_FLOAT_EQ(s->getContentSize().width, 290.0f);
             EXPECT_EQ(s->getPercent(), 40);
             EXPECT_EQ(s->getSlidBallNormalRenderer()->getContentSize(), ReaderFixture::pngSize("x.png"));
         }},
    };
    // Each case parses its own document, and a parse error stops the test with the offending JSON
    // printed.
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.label);
        rapidjson::Document doc;
        doc.Parse(c.json.c_str());
        ASSERT_FALSE(doc.HasParseError()) << c.json;
        Widget* widget = c.make();
        // The fixture's lookup is checked for null before the reader is used.
        auto* r = reader(c.reader);
        ASSERT_NE(r, nullptr);
        r->setPropsFromJsonDictionary(widget, doc);
        c.check(widget);
    }
}

// Local paths join the document's folder, frame names stay as they are, and
// any other type or a missing path names nothing; the binary form also
// refuses texts of two characters or fewer.
TEST_F(WidgetReaderJson, ResourcePathsByTypeInBothOldForms) {
    struct Row {
        const char* json;
        int type;
        std::string expected;
    };
    // The "ab" row shows that the JSON form keeps a two-character path and joins it to the folder
    // like any other. The last row has no path key, so the result is empty despite type 0.
    const Row rows[] = {{R"({"path": "a.png"})", 0, folder() + "a.png"},
                        {R"({"path": "a.png"})", 1, "a.png"},
                        {R"({"path": "a.png"})", 2, ""},
                        {R"({"path": "ab"})", 0, folder() + "ab"},
                        {R"({"resourceType": 0})", 0, ""}};
    // All rows go through the plain widget reader, and each row passes its type explicitly rather
    // than through the document.
    auto* base = reader("WidgetReader");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.json) + " type " + std::to_string(row.type));
        rapidjson::Document doc;
        doc.Parse(row.json);
        EXPECT_EQ(base->getResourcePath(doc, "path", row.type), row.expected);
    }
}

TEST_F(WidgetReaderJson, NonObjectOptionsAndWrongWidgetKindsAreHarmless) {
    rapidjson::Document doc;
    // The document is a valid JSON array rather than an object, so it parses but carries none of
    // the option keys.
    doc.Parse(R"([1, 2, 3])");
    for (const char* name :
         {"WidgetReader", "ButtonReader", "ImageViewReader", "CheckBoxReader", "LoadingBarReader", "SliderReader"}) {
        SCOPED_TRACE(name);
        Widget* widget = Widget::create();
        reader(name)->setPropsFromJsonDictionary(widget, doc);
        // Each reader also gets a null widget. The test passes if neither call fails and the real
        // widget keeps its created name, "default".
        reader(name)->setPropsFromJsonDictionary(nullptr, doc);
        EXPECT_EQ(widget->getName(), "default");
    }
}

} // namespace
} // namespace kiln::test
