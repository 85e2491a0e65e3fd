// The panel, scroll, page and list view readers on the old formats: one table
// of cases for JSON options, one for binary options nodes, and a panel drawn.
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"
#include "editor-support/studio-files/readers/LayoutReader.h"
#include "editor-support/studio-files/readers/ListViewReader.h"
#include "editor-support/studio-files/readers/PageViewReader.h"
#include "editor-support/studio-files/readers/ScrollViewReader.h"
#include "editor-support/studio-files/readers/TextAtlasReader.h"
#include "editor-support/studio-files/readers/TextBMFontReader.h"
#include "editor-support/studio-files/readers/TextFieldReader.h"
#include "editor-support/studio-files/readers/TextReader.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/WidgetReaderProtocol.h"
#include "editor-support/studio-files/support/ContainerReaderFixtures.h"
#include "support/UiTestSupport.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

namespace kiln::test {
namespace {

using kilnstudio::WidgetReaderProtocol;
using ui::Layout;
using ui::ListView;
using ui::PageView;
using ui::ScrollView;
using Direction = ui::ScrollView::Direction;

// The document folder of the running test.
std::string g_folder;

// Checks that the container readers, fetched from the object factory by class name, turn
// old-format options into widget properties. The table tests build a fresh widget per case, turn
// the case's Doc into either a parsed JSON document or a binary options node, hand both to the
// reader's setProps method, then run the case's check on the same widget. The fixture registers
// the readers, points the reader context at a temporary folder holding a 16x8 bg.png, and clears
// that folder on teardown, so resource paths resolve to g_folder plus the file name. The remaining
// tests cover reader identity, state left between passes, a short resource node, and a drawn
// panel.
struct ContainerCase {
    const char* name;
    const char* reader;
    std::function<Layout*()> make;
    Doc options;
    std::function<void(Layout*)> check;
};

// Downcasts for checks that need the concrete type; it uses EXPECT rather than ASSERT because
// gtest's ASSERT macros only compile in functions returning void, so a wrong type is recorded as a
// failure and nullptr is returned.
template <typename T>
T* as(Layout* widget) {
    auto* typed = dynamic_cast<T*>(widget);
    EXPECT_NE(typed, nullptr);
    return typed;
}

// Compares the solid background colour and both gradient ends in one call, in that order: colour,
// start, end.
void expectBackground(Layout* layout, Color3B color, Color3B start, Color3B end) {
    EXPECT_EQ(layout->getBackGroundColor(), color);
    EXPECT_EQ(layout->getBackGroundStartColor(), start);
    EXPECT_EQ(layout->getBackGroundEndColor(), end);
}

// Members are built before the constructor body runs, so the temporary folder exists when its path
// is read and bg.png is written into it.
class ContainerReadersTest : public UiFixture {
public:
    ContainerReadersTest() {
        // Registration must come before any reader() lookup, or the factory has no class by these
        // names and the loops' ASSERT_NE fails.
        kilnstudio::registerContainerReaders();
        // The trailing slash makes g_folder + "bg.png" the exact string the checks compare against
        // the image file a reader loads.
        g_folder = folder.path() + "/";
        kilnstudio::ReaderContext::setDocumentFolder(g_folder);
        // Its 16x8 size is what the short-resource test expects as the loaded texture size.
        writeSolidPng(folder.file("bg.png"), 16, 8, Color4B(10, 20, 30, 255));
    }
    // Resets the document folder so a later test does not resolve resource paths against this
    // test's temporary folder.
    ~ContainerReadersTest() override { kilnstudio::ReaderContext::setDocumentFolder(""); }

    // Returns nullptr both when the factory knows no such name and when the created object is not
    // a WidgetReaderProtocol.
    WidgetReaderProtocol* reader(const char* name) {
        return dynamic_cast<WidgetReaderProtocol*>(ObjectFactory::getInstance()->createObject(name));
    }

    TempFolder folder;
};

// Kept as std::function so the tables can mix these shared factories with inline lambdas that
// preconfigure a widget; makeProbe's PanelProbe exposes the image file the reader set.
std::function<Layout*()> makePanel = [] { return Layout::create(); };
std::function<Layout*()> makeProbe = [] { return PanelProbe::create(); };
std::function<Layout*()> makeScroll = [] { return ScrollView::create(); };
std::function<Layout*()> makePage = [] { return PageView::create(); };
std::function<Layout*()> makeList = [] { return ListView::create(); };

const Color3B kWhite(255, 255, 255);
const Color3B kBlack(0, 0, 0);

TEST_F(ContainerReadersTest, OldJsonOptionsGiveEachContainerItsPropertiesAndDefaults) {
    // Each case gets a fresh widget; an empty object shows each reader's own defaults, which
    // differ by class, for example the page view's end colour (255,150,100) differs from its solid
    // colour (150,150,100).
    const std::vector<ContainerCase> cases = {
        {"panel defaults", "LayoutReader", makePanel, Doc::object({}),
         [](Layout* l) {
             // With no colour keys the JSON reader sets a class-specific solid colour, a white
             // start, and an end equal to the solid colour.
             expectBackground(l, Color3B(150, 200, 255), kWhite, Color3B(150, 200, 255));
             EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
             // JSON defaults the background opacity to 100, whereas the binary reader leaves an
             // opacity set beforehand, as the first binary case shows.
             EXPECT_EQ(l->getBackGroundColorOpacity(), 100);
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2(0, -0.5f));
             EXPECT_EQ(l->getLayoutType(), Layout::Type::ABSOLUTE);
             EXPECT_FALSE(l->isClippingEnabled());
             EXPECT_FALSE(l->isBackGroundImageScale9Enabled());
             EXPECT_EQ(l->getBackGroundImageColor(), kWhite);
             EXPECT_EQ(l->getBackGroundImageOpacity(), 255);
             // No backGroundImageData key, so no texture is loaded and its size stays zero.
             EXPECT_EQ(l->getBackGroundImageTextureSize(), Size::ZERO);
             EXPECT_EQ(l->getContentSize(), Size::ZERO);
         }},
        {"scroll view defaults", "ScrollViewReader", makeScroll, Doc::object({}),
         [](Layout* l) {
             expectBackground(l, Color3B(255, 150, 100), kWhite, Color3B(255, 150, 100));
             auto* view = as<ScrollView>(l);
             // Without innerWidth or innerHeight the inner container takes 200 on each side.
             EXPECT_EQ(view->getInnerContainerSize(), Size(200, 200));
             EXPECT_EQ(view->getDirection(), Direction::VERTICAL);
             EXPECT_FALSE(view->isBounceEnabled());
         }},
        {"page view defaults", "PageViewReader", makePage, Doc::object({}),
         [](Layout* l) { expectBackground(l, Color3B(150, 150, 100), kWhite, Color3B(255, 150, 100)); }},
        {"list view defaults end horizontal", "ListViewReader", makeList, Doc::object({}),
         [](Layout* l) {
             expectBackground(l, Color3B(150, 150, 255), kWhite, Color3B(150, 150, 255));
             auto* list = as<ListView>(l);
             // Missing direction yields HORIZONTAL for a list, unlike the scroll view default
             // VERTICAL just above.
             EXPECT_EQ(list->getDirection(), Direction::HORIZONTAL);
             EXPECT_EQ(list->getGravity(), ListView::Gravity::TOP);
             EXPECT_EQ(list->getItemsMargin(), 0);
         }},
        {"panel values", "LayoutReader", makeProbe,
         Doc::object({{"adaptScreen", Doc::boolean(true)},
                      {"width", Doc::num(10)},
                      {"height", Doc::num(10)},
                      {"clipAble", Doc::boolean(true)},
                      {"backGroundScale9Enable", Doc::boolean(true)},
                      {"backGroundImageData", resourceDoc("bg.png", 0)},
                      {"capInsetsX", Doc::num(2)},
                      {"bgColorR", Doc::integer(1)},
                      {"bgColorG", Doc::integer(2)},
                      {"bgColorB", Doc::integer(259)},
                      {"bgStartColorR", Doc::integer(4)},
                      {"bgEndColorB", Doc::integer(6)},
                      {"vectorX", Doc::num(1)},
                      {"vectorY", Doc::num(0.5)},
                      {"bgColorOpacity", Doc::integer(200)},
                      {"colorType", Doc::integer(2)},
                      {"layoutType", Doc::integer(1)},
                      {"colorR", Doc::integer(10)},
                      {"opacity", Doc::integer(128)}}),
         [](Layout* l) {
             // adaptScreen wins over the width and height of 10, giving the window size 960x640.
             EXPECT_EQ(l->getContentSize(), Size(960, 640));
             EXPECT_TRUE(l->isClippingEnabled());
             EXPECT_TRUE(l->isBackGroundImageScale9Enabled());
             // The resource path "bg.png" is joined to the document folder before loading.
             EXPECT_EQ(as<PanelProbe>(l)->imageFile(), g_folder + "bg.png");
             // Missing inset sizes default to 1.
             EXPECT_EQ(l->getBackGroundImageCapInsets(), Rect(2, 0, 1, 1));
             // Channels are truncated to a byte and missing ones take defaults: bgColorB 259
             // becomes 259 - 256 = 3; the start has only R 4, so G and B are 255; the end has only
             // B 6, so R and G fall back to 150 and 200.
             expectBackground(l, Color3B(1, 2, 3), Color3B(4, 255, 255), Color3B(150, 200, 6));
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2(1, 0.5f));
             EXPECT_EQ(l->getBackGroundColorOpacity(), 200);
             // colorType 2 maps to GRADIENT, while a missing key gave SOLID in the defaults case.
             EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
             // layoutType 1 maps to VERTICAL.
             EXPECT_EQ(l->getLayoutType(), Layout::Type::VERTICAL);
             // colorR 10 with no G or B gives (10,255,255), applied to both the background image
             // and the widget itself, as the next checks show; opacity 128 is applied to both
             // likewise.
             EXPECT_EQ(l->getBackGroundImageColor(), Color3B(10, 255, 255));
             EXPECT_EQ(l->getBackGroundImageOpacity(), 128);
             EXPECT_EQ(l->getColor(), Color3B(10, 255, 255));
             EXPECT_EQ(l->getOpacity(), 128);
         }},
        {"panel: unknown colour and layout types are not applied", "LayoutReader", makePanel,
         Doc::object({{"colorType", Doc::integer(7)}, {"layoutType", Doc::integer(-1)}}),
         [](Layout* l) {
             // colorType 7 ends as NONE, not the SOLID an empty object gives, and layoutType -1
             // leaves ABSOLUTE.
             EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
             EXPECT_EQ(l->getLayoutType(), Layout::Type::ABSOLUTE);
         }},
        {"scroll view values; direction truncated", "ScrollViewReader", makeScroll,
         Doc::object({{"width", Doc::num(100)},
                      {"height", Doc::num(100)},
                      {"innerWidth", Doc::num(500)},
                      {"innerHeight", Doc::num(50)},
                      {"direction", Doc::num(2.9)},
                      {"bounceEnable", Doc::boolean(true)}}),
         [](Layout* l) {
             auto* view = as<ScrollView>(l);
             // The inner container is never shorter than the view: innerHeight 50 against a height
             // of 100 becomes 100, so (500,50) reads as (500,100).
             EXPECT_EQ(view->getInnerContainerSize(), Size(500, 100));
             // Direction 2.9 is truncated to 2, which maps to HORIZONTAL.
             EXPECT_EQ(view->getDirection(), Direction::HORIZONTAL);
             EXPECT_TRUE(view->isBounceEnabled());
         }},
        {"list view: direction 0 leaves the direction", "ListViewReader",
         [] {
             // Set horizontal first so the check can tell that direction 0 leaves the existing
             // value rather than writing one.
             ListView* list = ListView::create();
             list->setDirection(Direction::HORIZONTAL);
             return list;
         },
         Doc::object({{"direction", Doc::integer(0)}, {"gravity", Doc::integer(5)}, {"itemMargin", Doc::num(7.5)}}),
         [](Layout* l) {
             auto* list = as<ListView>(l);
             EXPECT_EQ(list->getDirection(), Direction::HORIZONTAL);
             // JSON gravity 5 maps to CENTER_VERTICAL.
             EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_VERTICAL);
             // The margin keeps its fraction; 7.5 is not truncated like the direction.
             EXPECT_EQ(list->getItemsMargin(), 7.5f);
         }},
        {"list view vertical", "ListViewReader", makeList,
         Doc::object({{"direction", Doc::num(1.9)}, {"gravity", Doc::integer(1)}}),
         [](Layout* l) {
             auto* list = as<ListView>(l);
             // 1.9 truncates to 1, giving VERTICAL; gravity 1 maps to RIGHT.
             EXPECT_EQ(list->getDirection(), Direction::VERTICAL);
             EXPECT_EQ(list->getGravity(), ListView::Gravity::RIGHT);
         }},
    };
    for (const ContainerCase& c : cases) {
        // Names the current case in any failure message, since all cases share one test.
        SCOPED_TRACE(c.name);
        WidgetReaderProtocol* r = reader(c.reader);
        // ASSERT stops the whole test at the first unregistered reader, skipping the remaining
        // cases.
        ASSERT_NE(r, nullptr);
        Layout* widget = c.make();
        auto json = jsonOptions(c.options);
        // A parse error here would make the reader see no keys and the defaults checks pass for
        // the wrong reason.
        ASSERT_FALSE(json->HasParseError());
        r->setPropsFromJsonDictionary(widget, *json);
        c.check(widget);
    }
}

TEST_F(ContainerReadersTest, OldBinaryOptionsGiveEachContainerItsProperties) {
    const std::vector<ContainerCase> cases = {
        {"panel without colour keys", "LayoutReader",
         [] {
             // Opacity 77 and VERTICAL are set beforehand to show which fields the binary reader
             // leaves and which it resets.
             Layout* panel = Layout::create();
             panel->setBackGroundColorOpacity(77);
             panel->setLayoutType(Layout::Type::VERTICAL);
             return panel;
         },
         Doc::object({{"name", Doc::str("panel")}}),
         [](Layout* l) {
             // Missing binary colour keys give black on all three colours, where JSON gave
             // class-specific colours and white; opacity stays 77 while the type, vector and
             // layout are reset.
             expectBackground(l, kBlack, kBlack, kBlack);
             EXPECT_EQ(l->getBackGroundColorOpacity(), 77);
             EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2::ZERO);
             EXPECT_EQ(l->getLayoutType(), Layout::Type::ABSOLUTE);
             // The node's name key is applied as the widget name.
             EXPECT_EQ(l->getName(), "panel");
         }},
        {"panel values", "LayoutReader", makeProbe,
         Doc::object({{"width", Doc::num(10)},
                      {"height", Doc::num(10)},
                      {"adaptScreen", Doc::boolean(true)},
                      {"clipAble", Doc::boolean(true)},
                      {"backGroundScale9Enable", Doc::boolean(true)},
                      {"backGroundImageData", resourceDoc("bg.png", 0)},
                      {"capInsetsX", Doc::num(1)},
                      {"capInsetsY", Doc::num(2)},
                      {"capInsetsWidth", Doc::num(3)},
                      {"capInsetsHeight", Doc::num(4)},
                      {"bgColorR", Doc::integer(260)},
                      {"bgStartColorG", Doc::integer(5)},
                      {"bgEndColorB", Doc::integer(6)},
                      {"vectorX", Doc::num(0.5)},
                      {"bgColorOpacity", Doc::integer(90)},
                      {"colorType", Doc::integer(1)},
                      {"layoutType", Doc::integer(3)},
                      {"colorB", Doc::integer(7)},
                      {"opacity", Doc::integer(100)}}),
         [](Layout* l) {
             // adaptScreen again overrides the explicit 10x10 size with 960x640.
             EXPECT_EQ(l->getContentSize(), Size(960, 640));
             EXPECT_TRUE(l->isClippingEnabled());
             EXPECT_EQ(as<PanelProbe>(l)->imageFile(), g_folder + "bg.png");
             // All four inset keys are present, so none takes the default of 1.
             EXPECT_EQ(l->getBackGroundImageCapInsets(), Rect(1, 2, 3, 4));
             // bgColorR 260 becomes 260 - 256 = 4, and missing channels read as 0 here, not 255 as
             // in JSON.
             expectBackground(l, Color3B(4, 0, 0), Color3B(0, 5, 0), Color3B(0, 0, 6));
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2(0.5f, 0));
             EXPECT_EQ(l->getBackGroundColorOpacity(), 90);
             // In binary options colorType 1 maps to SOLID and layoutType 3 to RELATIVE.
             EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
             EXPECT_EQ(l->getLayoutType(), Layout::Type::RELATIVE);
             // The widget colour's missing channels still read as 255: colorB 7 alone gives
             // (255,255,7).
             EXPECT_EQ(l->getBackGroundImageColor(), Color3B(255, 255, 7));
             EXPECT_EQ(l->getBackGroundImageOpacity(), 100);
             EXPECT_EQ(l->getOpacity(), 100);
         }},
        {"page view reads as a panel", "PageViewReader", makePage,
         Doc::object({{"bgColorG", Doc::integer(9)}, {"clipAble", Doc::boolean(true)}}),
         [](Layout* l) {
             // Only G is given, so the solid colour is (0,9,0) and both gradient ends stay black.
             expectBackground(l, Color3B(0, 9, 0), kBlack, kBlack);
             EXPECT_TRUE(l->isClippingEnabled());
         }},
        {"scroll view: a missing inner side takes 200", "ScrollViewReader", makeScroll,
         Doc::object({{"width", Doc::num(50)},
                      {"height", Doc::num(50)},
                      {"innerWidth", Doc::num(400)},
                      {"direction", Doc::integer(2)},
                      {"bounceEnable", Doc::boolean(true)}}),
         [](Layout* l) {
             auto* view = as<ScrollView>(l);
             // innerWidth 400 is kept and the missing innerHeight becomes 200; both exceed the
             // 50x50 view.
             EXPECT_EQ(view->getInnerContainerSize(), Size(400, 200));
             EXPECT_EQ(view->getDirection(), Direction::HORIZONTAL);
             EXPECT_TRUE(view->isBounceEnabled());
         }},
        {"list view", "ListViewReader", makeList,
         Doc::object({{"direction", Doc::integer(2)},
                      {"gravity", Doc::integer(4)},
                      {"itemMargin", Doc::num(3.5)},
                      {"colorType", Doc::integer(2)}}),
         [](Layout* l) {
             auto* list = as<ListView>(l);
             EXPECT_EQ(list->getDirection(), Direction::HORIZONTAL);
             // Binary gravity 4 maps to BOTTOM.
             EXPECT_EQ(list->getGravity(), ListView::Gravity::BOTTOM);
             EXPECT_EQ(list->getItemsMargin(), 3.5f);
             // The list reader also applies panel keys such as colorType.
             EXPECT_EQ(list->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
         }},
        {"list view: direction 3 leaves the direction", "ListViewReader", makeList,
         Doc::object({{"direction", Doc::integer(3)}, {"gravity", Doc::integer(6)}}),
         [](Layout* l) {
             auto* list = as<ListView>(l);
             // Direction 3 is not applied, so the list keeps the VERTICAL it was created with;
             // gravity 6 maps to CENTER_VERTICAL.
             EXPECT_EQ(list->getDirection(), Direction::VERTICAL);
             EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_VERTICAL);
         }},
    };
    for (const ContainerCase& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetReaderProtocol* r = reader(c.reader);
        ASSERT_NE(r, nullptr);
        Layout* widget = c.make();
        // Builds a loader together with the root options node; the reader receives both, so the
        // loader must stay alive through the call.
        auto csb = csbOptions(c.options);
        ASSERT_NE(csb->root, nullptr);
        r->setPropsFromBinary(widget, &csb->loader, csb->root);
        c.check(widget);
    }
}

// Each reader answers by its class name with one shared instance, of its own
// class (the scroll readers derive from the panel reader).
TEST_F(ContainerReadersTest, EachTextAndContainerReaderIsOneSharedInstanceByName) {
    // Text readers are listed too so the shared-instance rule is checked across every reader
    // registered here.
    const std::vector<std::pair<const char*, kilnstudio::WidgetReader*>> readers = {
        {"TextReader", kilnstudio::TextReader::getInstance()},
        {"TextAtlasReader", kilnstudio::TextAtlasReader::getInstance()},
        {"TextBMFontReader", kilnstudio::TextBMFontReader::getInstance()},
        {"TextFieldReader", kilnstudio::TextFieldReader::getInstance()},
        {"LayoutReader", kilnstudio::LayoutReader::getInstance()},
        {"ScrollViewReader", kilnstudio::ScrollViewReader::getInstance()},
        {"PageViewReader", kilnstudio::PageViewReader::getInstance()},
        {"ListViewReader", kilnstudio::ListViewReader::getInstance()},
    };
    for (const auto& entry : readers) {
        SCOPED_TRACE(entry.first);
        ASSERT_NE(entry.second, nullptr);
        // Asked twice so the check proves the factory hands back the same instance rather than a
        // new one per call.
        EXPECT_EQ(ObjectFactory::getInstance()->createObject(entry.first), entry.second);
        EXPECT_EQ(ObjectFactory::getInstance()->createObject(entry.first), entry.second);
    }
    // Both are cast to the common base so the comparison is between the two objects as
    // WidgetReader pointers.
    EXPECT_NE(static_cast<kilnstudio::WidgetReader*>(kilnstudio::ScrollViewReader::getInstance()),
              static_cast<kilnstudio::WidgetReader*>(kilnstudio::LayoutReader::getInstance()));
}

// "adaptScreen" is remembered on the reader's shared instance during a pass;
// the next panel must take its own size, not the window's.
TEST_F(ContainerReadersTest, AnAdaptedPanelLeavesTheNextPanelItsOwnSize) {
    WidgetReaderProtocol* r = reader("LayoutReader");
    auto adapted = csbOptions(Doc::object({{"adaptScreen", Doc::boolean(true)}}));
    auto plain = csbOptions(Doc::object({{"width", Doc::num(30)}, {"height", Doc::num(20)}}));
    Layout* first = Layout::create();
    // This pass sets adaptScreen on the shared reader instance.
    r->setPropsFromBinary(first, &adapted->loader, adapted->root);
    EXPECT_EQ(first->getContentSize(), Size(960, 640));
    Layout* second = Layout::create();
    // These options carry no adaptScreen key, so only a reset after the first pass gives the 30x20
    // size.
    r->setPropsFromBinary(second, &plain->loader, plain->root);
    EXPECT_EQ(second->getContentSize(), Size(30, 20));
}

// A resource node with fewer than three children has no resource type to
// read: it counts as a file, never as a read past the node's children.
TEST_F(ContainerReadersTest, AShortResourceNodeReadsAsAFile) {
    // The resource node has a path child only, with no plist or type children.
    auto csb = csbOptions(Doc::object({{"backGroundImageData", Doc::object({{"path", Doc::str("bg.png")}})}}));
    Layout* panel = Layout::create();
    reader("LayoutReader")->setPropsFromBinary(panel, &csb->loader, csb->root);
    // The 16x8 size shows the fixture's bg.png was loaded as a plain file.
    EXPECT_EQ(panel->getBackGroundImageTextureSize(), Size(16, 8));
}

TEST_F(ContainerReadersTest, APanelFromJsonDrawsItsBackground) {
    // The panel spans 10 to 50 on each axis, with a fully opaque solid colour so the drawn pixel
    // matches exactly.
    auto json = jsonOptions(Doc::object({{"x", Doc::num(10)},
                                         {"y", Doc::num(10)},
                                         {"width", Doc::num(40)},
                                         {"height", Doc::num(40)},
                                         {"bgColorR", Doc::integer(200)},
                                         {"bgColorG", Doc::integer(30)},
                                         {"bgColorB", Doc::integer(40)},
                                         {"bgColorOpacity", Doc::integer(255)}}));
    Layout* panel = Layout::create();
    reader("LayoutReader")->setPropsFromJsonDictionary(panel, *json);
    // Added to the scene so frame() renders it.
    scene->addChild(panel);
    frame();
    // (30,30) lies inside the panel and shows its colour; (60,60) lies outside and stays black.
    EXPECT_TRUE(pixelIs(30, 30, rgb(200, 30, 40)));
    EXPECT_TRUE(pixelIs(60, 60, rgb(0, 0, 0)));
}

} // namespace
} // namespace kiln::test
