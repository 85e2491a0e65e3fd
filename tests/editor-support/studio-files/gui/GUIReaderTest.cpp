/*
 * Tests for `GUIReader`, which reads UI layout files in JSON (`widgetFromJsonFile`) and binary
 * (`widgetFromBinaryFile`) form into widget trees. Each test builds a `Doc`, writes it into a temp
 * folder put on the file search path, and reads it back by name. The file's version picks the
 * older or the newer properties reader. The tests cover version parsing, class-name mapping,
 * design sizes, how each reader attaches children, custom widget parsers, file actions given to
 * `ActionManagerEx`, and damaged or very deep input. `GUIReader` and `ActionManagerEx` are
 * singletons, so `TearDown` destroys both and restores the search paths, so that no state carries
 * over to the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/gui/ActionManagerEx.h"
#include "editor-support/studio-files/gui/ActionObject.h"
#include "editor-support/studio-files/gui/GUIReader.h"
#include "editor-support/studio-files/gui/WidgetPropertiesReader.h"
#include "editor-support/studio-files/gui/WidgetPropertiesReader0300.h"
#include "editor-support/studio-files/support/UiActionFixtures.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"
#include "support/UiTestSupport.h"
#include "ui/Button.h"
#include "ui/Helper.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"
#include "ui/TextBMFont.h"

namespace kiln {
namespace {

using namespace kilnstudio;
using test::Doc;
using test::Members;
using test::widgetNode;

// UI files written into a temp folder on the search path, read back by name.
class GUIReaderTest : public test::UiFixture {
protected:
    // The search paths are saved before the temp folder is added, so `TearDown` can put them back
    // as they were.
    void SetUp() override {
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        // The `true` argument is passed as given. With the folder on the path, files can be read
        // by bare names such as "ui/menu.json".
        FileUtils::getInstance()->addSearchPath(folder.path(), true);
        reader = GUIReader::getInstance();
    }
    // The order is: destroy the singletons, restore the search paths, then purge cached lookups so
    // that no path found in the temp folder stays cached.
    void TearDown() override {
        GUIReader::destroyInstance();
        ActionManagerEx::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        // Without this, a cached path found through the temp folder could be used again after the
        // folder is gone.
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // Writes `bytes` to `name` under the temp folder, creating the folder part of the name first.
    void write(const std::string& name, const std::string& bytes) {
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            std::string dir = folder.file(name.substr(0, slash));
            // The folder is made through the shell, and the test fails if the command does not
            // return 0.
            std::string command = "mkdir -p '" + dir + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        test::writeText(folder.file(name), bytes);
        // The cache is purged because tests write the same name more than once and must read the
        // new bytes each time.
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // Serialises `doc` as JSON, writes it and returns the reader's result, which may be null.
    ui::Widget* json(const std::string& name, const Doc& doc) {
        write(name, test::toJson(doc));
        return reader->widgetFromJsonFile(name.c_str());
    }
    // Same as `json`, but writes the binary form and reads it with `widgetFromBinaryFile`.
    ui::Widget* binary(const std::string& name, const Doc& doc) {
        write(name, test::toCsb(doc));
        return reader->widgetFromBinaryFile(name.c_str());
    }

    test::TempFolder folder;
    std::vector<std::string> savedPaths;
    GUIReader* reader = nullptr;
};

TEST_F(GUIReaderTest, VersionTextsAsIntegers) {
    // Each pair holds a version string and the integer expected for it.
    const std::vector<std::pair<const char*, int>> cases = {
        {"1.2.0.0", 1200}, {"0.2.4.0", 240}, {"1.6.0.0", 1600}, {"0.2.4.9", 249}, {"0.2.5.0", 250},
        {"1.0.0.", 0},     {"", 0},          {"10.2.3", 0},     {"10.2.3x", 10233}, {"a.b.c.d", 0},
        {"1.2.3.4.5", 1234},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader->getVersionInteger(c.first), c.second) << c.first;
    }
    // A null version gives 0.
    EXPECT_EQ(reader->getVersionInteger(nullptr), 0);
}

// Old class names map to newer widget classes, and each reader name is the class name plus
// "Reader". Widget objects map by their dynamic type, and null gives "".
TEST_F(GUIReaderTest, ClassNamesAndReaderNames) {
    // "DragPanel" and "Slider" map to themselves.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Panel", "Layout"},         {"TextArea", "Text"},      {"TextButton", "Button"}, {"Label", "Text"},
        {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}, {"DragPanel", "DragPanel"}, {"Slider", "Slider"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(WidgetPropertiesReader::getGUIClassName(n.first), n.second);
        // The reader name adds "Reader" to the mapped class name, for example "Panel" gives
        // "LayoutReader".
        EXPECT_EQ(WidgetPropertiesReader::getWidgetReaderClassName(n.first), n.second + "Reader");
    }
    // Each widget's expected reader name follows its own class, not a base class: a ListView,
    // which is also a scroll view, gets "ListViewReader".
    const std::vector<std::pair<ui::Widget*, std::string>> widgets = {
        {ui::ListView::create(), "ListViewReader"},     {ui::PageView::create(), "PageViewReader"},
        {ui::ScrollView::create(), "ScrollViewReader"}, {ui::Layout::create(), "LayoutReader"},
        {ui::TextBMFont::create(), "TextBMFontReader"}, {ui::Text::create(), "TextReader"},
        {ui::Button::create(), "ButtonReader"},         {ui::Widget::create(), "WidgetReader"},
        {nullptr, ""},
    };
    for (const auto& w : widgets) {
        EXPECT_EQ(WidgetPropertiesReader::getWidgetReaderClassName(w.first), w.second);
    }
}

// `getFilePath` gives the folder part of the last file read, with a trailing slash. `setFilePath`
// replaces it.
TEST_F(GUIReaderTest, FilePathIsTheFolderOfTheLastFile) {
    const Doc doc = test::uiDocument("1.6.0.0", widgetNode("Panel", {}));
    json("menu.json", doc);
    // A file with no folder gives an empty path.
    EXPECT_EQ(reader->getFilePath(), "");
    json("ui/menu.json", doc);
    // "ui/menu.json" gives "ui/".
    EXPECT_EQ(reader->getFilePath(), "ui/");
    reader->setFilePath("other/");
    EXPECT_EQ(reader->getFilePath(), "other/");
}

// Only the older reader knows "DragPanel": which reader ran shows in whether
// the root exists.
TEST_F(GUIReaderTest, VersionChoosesTheReaderInBothEntryPoints) {
    // `older` marks the versions that should go to the older reader.
    struct Case {
        const char* version;
        bool older;
    };
    for (const Case& c : {Case{"", true}, Case{"0.2.4.9", true}, Case{"0.2.5.0", false}, Case{"1.6.0.0", false}}) {
        const Doc doc = test::uiDocument(c.version, widgetNode("DragPanel", {{"width", Doc::num(50)}}));
        ui::Widget* root = json("ui/v.json", doc);
        // A root is only expected when the older reader ran.
        EXPECT_EQ(root != nullptr, c.older) << c.version;
        if (root) {
            EXPECT_NE(dynamic_cast<ui::ScrollView*>(root), nullptr);
        }
        // In the binary form files before 250 give nothing; later ones read
        // through the newer reader (which has no DragPanel either).
        test::LogCapture log;
        // The binary read is expected to return null for every version, and to log the version
        // warning only for the older ones.
        EXPECT_EQ(binary("ui/v.csb", doc), nullptr) << c.version;
        EXPECT_EQ(log.contains("older than version 250"), c.older) << c.version;
    }
    // A binary file at exactly version 250 with a known class does load, as a `Layout`.
    ui::Widget* root = binary("ui/v.csb", test::uiDocument("0.2.5.0", widgetNode("Panel", {})));
    EXPECT_NE(dynamic_cast<ui::Layout*>(root), nullptr);
}

// A zero design width makes the stored design size fall back to the window size for width and
// height, while the root keeps the file's own values. The stored sizes are capped, and the oldest
// files are dropped first.
TEST_F(GUIReaderTest, DesignSizesFallBackToTheWindowAndAreBounded) {
    ui::Widget* root = json("ui/menu.json",
                            test::uiDocument("1.6.0.0", widgetNode("Panel", {}),
                                             {{"designWidth", Doc::num(0)}, {"designHeight", Doc::num(320)}}));
    ASSERT_NE(root, nullptr);
    // The fallback is the director's window size.
    const Size window = director->getWinSize();
    // Each size is stored under two keys, the file name followed by "width" or by "height".
    EXPECT_EQ(reader->getFileDesignSizes().at("ui/menu.jsonwidth").asFloat(), window.width);
    EXPECT_EQ(reader->getFileDesignSizes().at("ui/menu.jsonheight").asFloat(), window.height);
    EXPECT_EQ(root->getContentSize(), Size(0, 320));  // the file's values, not the fallback

    json("ui/menu.json", test::uiDocument("1.6.0.0", widgetNode("Panel", {}),
                                          {{"designWidth", Doc::num(480)}, {"designHeight", Doc::num(320)}}));
    EXPECT_EQ(reader->getFileDesignSize("ui/menu.json"), Size(480, 320));

    // Stores kMaxDesignSizes + 10 more files on top of "ui/menu.json".
    for (size_t i = 0; i < GUIReader::kMaxDesignSizes + 10; ++i) {
        reader->storeFileDesignSize(("f" + std::to_string(i)).c_str(), Size(1, 2));
    }
    // Two keys per file: once full, the map holds kMaxDesignSizes files.
    EXPECT_EQ(reader->getFileDesignSizes().size(), 2 * GUIReader::kMaxDesignSizes);
    // There were kMaxDesignSizes + 11 files, so the 11 oldest are dropped: "ui/menu.json" and f0
    // to f9.
    EXPECT_EQ(reader->getFileDesignSize("ui/menu.json"), Size::ZERO);  // the oldest went first
    EXPECT_EQ(reader->getFileDesignSize("f9"), Size::ZERO);
    EXPECT_EQ(reader->getFileDesignSize("f10"), Size(1, 2));
}

// In the binary form, design sizes only count if they come before `widgetTree`. Sizes after it are
// ignored, and the window size is stored instead.
TEST_F(GUIReaderTest, BinaryDesignSizeCountsOnlyValuesBeforeTheTree) {
    const Doc late = Doc::object({{"version", Doc::str("1.6.0.0")},
                                  {"widgetTree", widgetNode("Panel", {})},
                                  {"designWidth", Doc::num(480)},
                                  {"designHeight", Doc::num(320)}});
    ui::Widget* root = binary("late.csb", late);
    ASSERT_NE(root, nullptr);
    // The sizes come after the tree, so the stored size is the window size and the root's content
    // size stays zero.
    EXPECT_EQ(reader->getFileDesignSize("late.csb"), director->getWinSize());
    EXPECT_EQ(root->getContentSize(), Size::ZERO);

    // The same values placed before the tree are used for both the stored size and the root.
    const Doc early = Doc::object({{"version", Doc::str("1.6.0.0")},
                                   {"designWidth", Doc::num(480)},
                                   {"designHeight", Doc::num(320)},
                                   {"widgetTree", widgetNode("Panel", {})}});
    root = binary("early.csb", early);
    EXPECT_EQ(reader->getFileDesignSize("early.csb"), Size(480, 320));
    EXPECT_EQ(root->getContentSize(), Size(480, 320));
}


// The older reader: its own setters, children added as read.
TEST_F(GUIReaderTest, OlderReaderSetsPropertiesItself) {
    // An empty version sends the file to the older reader. The tree includes an unknown class with
    // a child, a "Label" inside a "TextButton", and a "LabelAtlas" with no char map.
    const Doc doc = test::uiDocument(
        "", widgetNode("DragPanel", {{"name", Doc::str("outer")}, {"width", Doc::num(200)}, {"height", Doc::num(100)},
                                     {"innerWidth", Doc::num(400)}, {"innerHeight", Doc::num(300)},
                                     {"clipAble", Doc::boolean(false)}, {"direction", Doc::num(2.7)}},
                       {widgetNode("Panel", {{"name", Doc::str("inner")}, {"clipAble", Doc::boolean(true)},
                                             {"colorG", Doc::integer(0)}, {"opacity", Doc::integer(300)},
                                             {"anchorPointY", Doc::num(0.25)}, {"x", Doc::num(5)}, {"tag", Doc::integer(3)},
                                             {"actiontag", Doc::integer(9)}}),
                        widgetNode("TextButton", {{"name", Doc::str("button")}, {"text", Doc::str("Go")},
                                                  {"width", Doc::num(100)}, {"height", Doc::num(40)}},
                                   {widgetNode("Label", {{"name", Doc::str("label")}, {"x", Doc::num(10)},
                                                         {"y", Doc::num(20)}, {"text", Doc::str("hi")},
                                                         {"hAlignment", Doc::integer(7)}})}),
                        widgetNode("Unknown", {{"name", Doc::str("lost")}}, {widgetNode("Panel", {{"name", Doc::str("orphan")}})}),
                        widgetNode("LabelAtlas", {{"name", Doc::str("atlas")}, {"charMapFile", Doc::str("")},
                                                  {"stringValue", Doc::str("12")}, {"itemWidth", Doc::integer(25)},
                                                  {"itemHeight", Doc::integer(25)}, {"startCharMap", Doc::str("0")},
                                                  {"visible", Doc::boolean(false)}})}));
    test::LogCapture log;
    ui::Widget* root = json("old.json", doc);
    auto* scroll = dynamic_cast<ui::ScrollView*>(root);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getName(), "outer");
    EXPECT_EQ(scroll->getContentSize(), Size(200, 100));
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(400, 300));
    EXPECT_EQ(scroll->getDirection(), ui::ScrollView::Direction::HORIZONTAL);  // 2.7 truncated

    auto* inner = dynamic_cast<ui::Layout*>(ui::Helper::seekWidgetByName(root, "inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->isClippingEnabled());
    // Only `colorG` is given. Red and blue stay at 255.
    EXPECT_EQ(inner->getColor(), Color3B(255, 0, 255));
    // Opacity 300 is set as 300 mod 256 = 44.
    EXPECT_EQ(inner->getOpacity(), 44);
    EXPECT_EQ(inner->getAnchorPoint(), Vec2(0, 0.25f));  // only y from the file
    EXPECT_EQ(inner->getTag(), 3);
    EXPECT_EQ(inner->getActionTag(), 9);

    auto* button = dynamic_cast<ui::Button*>(ui::Helper::seekWidgetByName(root, "button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleText(), "Go");
    ui::Widget* label = ui::Helper::seekWidgetByName(root, "label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), button);
    EXPECT_EQ(label->getPosition(), Vec2(10, 20));  // no anchor correction in old files
    EXPECT_TRUE(log.contains("hAlignment 7 is out of range"));

    // A node of unknown class is dropped together with all of its children.
    EXPECT_EQ(ui::Helper::seekWidgetByName(root, "lost"), nullptr);
    EXPECT_EQ(ui::Helper::seekWidgetByName(root, "orphan"), nullptr);
    ui::Widget* atlas = ui::Helper::seekWidgetByName(root, "atlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_FALSE(atlas->isVisible());  // the common properties apply without a char map
}

// Resource names in old files are resolved against the folder of the UI file, unless
// `useMergedTexture` marks them as sprite-frame names.
TEST_F(GUIReaderTest, OlderReaderResourcesAreFilesOrSpriteFrames) {
    // An empty write comes first so that `write` creates the "ui" folder. Then `writePng` puts the
    // image there.
    write("ui/img.png", "");
    // The image is 4 by 4, so a correct load shows up in the view's content size.
    ASSERT_TRUE(test::writePng(folder.file("ui/img.png"), 4, 4));
    const Doc doc = test::uiDocument("", widgetNode("Panel", {},
        {widgetNode("ImageView", {{"name", Doc::str("file")}, {"fileName", Doc::str("img.png")}}),
         widgetNode("ImageView", {{"name", Doc::str("frame")}, {"fileName", Doc::str("missing_frame.png")},
                                  {"useMergedTexture", Doc::boolean(true)}})}));
    test::LogCapture log;
    ui::Widget* root = json("ui/images.json", doc);
    ASSERT_NE(root, nullptr);
    auto* file = static_cast<ui::ImageView*>(ui::Helper::seekWidgetByName(root, "file"));
    // The name "img.png" is found next to "ui/images.json".
    EXPECT_EQ(file->getContentSize(), Size(4, 4));  // loaded from ui/img.png
    // A sprite-frame name is looked up as given, without the folder.
    EXPECT_FALSE(log.contains("ui/missing_frame.png"));
}

// The newer reader: readers by class, children attached by the parent's kind.
TEST_F(GUIReaderTest, NewerReaderAttachesChildrenByTheParentsKind) {
    const Doc doc = test::uiDocument(
        "1.6.0.0",
        widgetNode("Panel", {{"name", Doc::str("root")}},
                   {widgetNode("Button", {{"name", Doc::str("button")}, {"width", Doc::num(100)},
                                          {"height", Doc::num(40)}, {"ignoreSize", Doc::boolean(false)},
                                          {"anchorPointX", Doc::num(0.5)}, {"anchorPointY", Doc::num(0.5)}},
                               {widgetNode("ImageView", {{"name", Doc::str("icon")}, {"x", Doc::num(10)},
                                                         {"y", Doc::num(20)}})}),
                    widgetNode("PageView", {{"name", Doc::str("pages")}},
                               {widgetNode("Panel", {{"name", Doc::str("page")}, {"x", Doc::num(3)}})}),
                    widgetNode("ListView", {{"name", Doc::str("list")}},
                               {widgetNode("Button", {{"name", Doc::str("item")}, {"x", Doc::num(0)}})}),
                    widgetNode("NoSuchWidget", {}, {widgetNode("Button", {{"name", Doc::str("dropped")}})})}));
    for (bool useBinary : {false, true}) {
        ui::Widget* root = useBinary ? binary("new.csb", doc) : json("new.json", doc);
        ASSERT_NE(dynamic_cast<ui::Layout*>(root), nullptr) << useBinary;
        ui::Widget* icon = ui::Helper::seekWidgetByName(root, "icon");
        ASSERT_NE(icon, nullptr) << useBinary;
        // The icon at (10, 20) inside a 100 by 40 button with anchor (0.5, 0.5) is moved by (50,
        // 20) to (60, 40).
        EXPECT_EQ(icon->getPosition(), Vec2(60, 40)) << useBinary;  // moved by the button's anchor

        ui::PageView* pages = nullptr;
        ui::ListView* list = nullptr;
        // The page view and list view are found by type among the root's direct children, because
        // they are identified by class here.
        for (Node* child : root->getChildren()) {
            pages = pages ? pages : dynamic_cast<ui::PageView*>(child);
            list = list ? list : dynamic_cast<ui::ListView*>(child);
        }
        ASSERT_NE(pages, nullptr);
        // A child of the PageView is added as its one page.
        ASSERT_EQ(pages->getPages().size(), 1);
        ASSERT_NE(list, nullptr);
        // A child of the ListView is added as its one item.
        ASSERT_EQ(list->getItems().size(), 1);
        EXPECT_EQ(list->getItems().at(0)->getName(), "item");
        // The unknown class is dropped together with its child.
        EXPECT_EQ(ui::Helper::seekWidgetByName(root, "dropped"), nullptr) << useBinary;
    }
}

// A UI file of the 1.6 editor with plain "Widget" children among others:
// all four children load, and a plain widget keeps its own children.
TEST_F(GUIReaderTest, PlainWidgetsLoadLikeEveryOtherKind) {
    // Four children, two of them of the plain "Widget" class, one of which has an ImageView child.
    const Doc doc = test::uiDocument(
        "1.6.0.0",
        widgetNode("Panel", {{"name", Doc::str("root")}},
                   {widgetNode("Button", {{"name", Doc::str("ok")}}),
                    widgetNode("Widget", {{"name", Doc::str("group")}, {"x", Doc::num(30)}, {"y", Doc::num(40)}},
                               {widgetNode("ImageView", {{"name", Doc::str("icon")}})}),
                    widgetNode("Label", {{"name", Doc::str("caption")}}),
                    widgetNode("Widget", {{"name", Doc::str("spacer")}})}));
    for (bool useBinary : {false, true}) {
        SCOPED_TRACE(useBinary ? "binary" : "json");
        test::LogCapture log;
        ui::Widget* root = useBinary ? binary("plain.csb", doc) : json("plain.json", doc);
        ASSERT_NE(root, nullptr);
        // All four children are expected under the root.
        EXPECT_EQ(root->getChildrenCount(), 4);
        ui::Widget* group = ui::Helper::seekWidgetByName(root, "group");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->getPosition(), Vec2(30, 40));
        ASSERT_NE(ui::Helper::seekWidgetByName(root, "icon"), nullptr);
        EXPECT_EQ(ui::Helper::seekWidgetByName(root, "icon")->getParent(), group);
        EXPECT_NE(ui::Helper::seekWidgetByName(root, "spacer"), nullptr);
        EXPECT_NE(ui::Helper::seekWidgetByName(root, "caption"), nullptr);
    }
}

// `attachChild` moves a percent position by the parent's anchor: (0.1, 0.2) plus (0.5, 0.25) gives
// (0.6, 0.45).
TEST_F(GUIReaderTest, PercentPositionsMoveByTheParentsAnchor) {
    auto* button = ui::Button::create();
    button->setContentSize(Size(100, 40));
    button->setAnchorPoint(Vec2(0.5f, 0.25f));
    auto* child = ui::Widget::create();
    child->setPositionType(ui::Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.1f, 0.2f));
    WidgetPropertiesReader0300::attachChild(button, child);
    EXPECT_EQ(child->getParent(), button);
    // x is 0.1 + 0.5 = 0.6, and y is 0.2 + 0.25 = 0.45 on the next line.
    EXPECT_NEAR(child->getPositionPercent().x, 0.6f, 1e-6);
    EXPECT_NEAR(child->getPositionPercent().y, 0.45f, 1e-6);
    WidgetPropertiesReader0300::attachChild(nullptr, ui::Widget::create());  // nothing to attach to
}

// A custom widget class known to the object factory but to no reader: the
// reader of its type reads it, then its parser gets the custom options.
class CustomButton : public ui::Button {
public:
    // Not used below: the factory is registered with `newOne`.
    static Ref* createInstance() { return Button::create() ? newOne() : nullptr; }
    // Makes an initialised `CustomButton` and hands it to autorelease. This is the factory
    // function registered for "CustomButton".
    static Ref* newOne() {
        auto* button = new CustomButton();
        button->init();
        button->autorelease();
        return button;
    }
};

// Records each parse callback: the class name, the widget it got, and the value of "power" from
// the custom options.
class CustomParser : public Ref {
public:
    // Takes the class name, the widget and the custom options. Each call appends to `calls`, so
    // the test can count calls.
    void parse(const std::string& classType, Ref* widget, const rapidjson::Value& options) {
        calls.push_back(classType);
        lastWidget = widget;
        // Options that are not an object, or that have no "power" member, give -1.
        power = options.IsObject() && options.HasMember("power") ? options["power"].GetInt() : -1;
    }
    std::vector<std::string> calls;
    Ref* lastWidget = nullptr;
    int power = 0;
};

// A class known only to the object factory is built by the factory, given the button reader's
// common properties, and then passed to the registered parser with its `customProperty` text.
TEST_F(GUIReaderTest, CustomWidgetsReachTheirParser) {
    // The factory registration makes "CustomButton" a class name the reader can create.
    ObjectFactory::getInstance()->registerType(ObjectFactory::TInfo("CustomButton", &CustomButton::newOne));
    CustomParser parser;
    // Parsers are kept by the reader instance, so destroying the instance below removes this one.
    reader->registerParseCallback("CustomButton", &parser, KILN_PARSE_SELECTOR(CustomParser::parse));
    struct Case {
        const char* custom;
        int power;
    };
    for (bool useBinary : {false, true}) {
        // Valid options give power 7. Text that is not valid JSON still reaches the parser, which
        // sees -1.
        for (const Case& c : {Case{"{\"power\": 7}", 7}, Case{"{not json", -1}}) {
            parser.calls.clear();
            const Doc doc = test::uiDocument(
                "1.6.0.0", widgetNode("CustomButton", {{"name", Doc::str("custom")}, {"customProperty", Doc::str(c.custom)},
                                                       {"width", Doc::num(30)}, {"height", Doc::num(30)},
                                                       {"ignoreSize", Doc::boolean(false)}}));
            ui::Widget* root = useBinary ? binary("custom.csb", doc) : json("custom.json", doc);
            ASSERT_NE(dynamic_cast<CustomButton*>(root), nullptr);
            EXPECT_EQ(root->getName(), "custom");  // read by the button reader first
            // The parser is called exactly once per read.
            ASSERT_EQ(parser.calls.size(), 1u);
            EXPECT_EQ(parser.calls[0], "CustomButton");
            EXPECT_EQ(parser.lastWidget, root);
            EXPECT_EQ(parser.power, c.power) << c.custom;
        }
    }
    // Without a registered parser the custom options are ignored.
    GUIReader::destroyInstance();
    // A new reader instance has no registered parser, and the custom widget still loads.
    reader = GUIReader::getInstance();
    EXPECT_NE(json("custom.json", test::uiDocument("1.6.0.0", widgetNode("CustomButton", {}))), nullptr);
}

// Actions read with a file bind to the file's widgets and play over frames.
TEST_F(GUIReaderTest, FileActionsPlayOnTheFilesWidgets) {
    // One action, "slide", with a track for action tag 5 that moves from x 0 at frame 0 to x 100
    // at frame 10.
    const Doc anim = test::animation({test::uiAction(
        "slide", {test::actionTrack(5, {test::moveRecord(0, 0, 0), test::moveRecord(10, 100, 0)})})});
    // The button's `actiontag` 5 matches the track's tag, which binds the action to it.
    const Doc tree = widgetNode("Panel", {}, {widgetNode("Button", {{"name", Doc::str("mover")}, {"actiontag", Doc::integer(5)}})});
    for (const char* version : {"", "1.6.0.0"}) {
        for (bool useBinary : {false, true}) {
            // The old binary version is skipped. The test above shows it gives no tree.
            if (useBinary && !*version) {
                continue;  // old binary files give no tree
            }
            const Doc doc = test::uiDocument(version, tree, {{"animation", anim}});
            ui::Widget* root = useBinary ? binary("ui/anim.csb", doc) : json("ui/anim.json", doc);
            ASSERT_NE(root, nullptr);
            scene->addChild(root);
            ui::Widget* mover = ui::Helper::seekWidgetByName(root, "mover");
            ASSERT_NE(mover, nullptr);
            // Actions are looked up by the file name without its folder: "anim.json", not
            // "ui/anim.json".
            ActionObject* slide = ActionManagerEx::getInstance()->playActionByName(
                useBinary ? "anim.csb" : "anim.json", "slide");
            ASSERT_NE(slide, nullptr) << version << useBinary;
            // 25 frames of 0.05 give 1.25 seconds, which the test expects to be enough for the
            // move to end at x 100.
            for (int i = 0; i < 25; ++i) {
                frame(0.05f);
            }
            EXPECT_NEAR(mover->getPositionX(), 100, 1e-3) << version << useBinary;
            // The root is removed so the next pass starts with an empty scene.
            root->removeFromParent();
        }
    }
}

// A file that cannot be read must not wipe the actions its last good read
// left; a binary file without "animation" leaves them as well.
TEST_F(GUIReaderTest, FailedReadsKeepEarlierActions) {
    // A good read stores the action "go" under "keep.json", and later failed reads must not remove
    // it.
    const Doc anim = test::animation({test::uiAction("go", {})});
    const Doc good = test::uiDocument("1.6.0.0", widgetNode("Panel", {}), {{"animation", anim}});
    ASSERT_NE(json("ui/keep.json", good), nullptr);
    auto* manager = ActionManagerEx::getInstance();
    ASSERT_NE(manager->getActionByName("keep.json", "go"), nullptr);

    test::LogCapture log;
    // Truncated JSON must fail with the "not valid JSON" log and leave the actions alone.
    write("ui/keep.json", "{\"version\": \"1.6.0.0\", \"widgetTree\": ");
    EXPECT_EQ(reader->widgetFromJsonFile("ui/keep.json"), nullptr);
    EXPECT_TRUE(log.contains("not valid JSON"));
    // A file that does not exist also returns null and keeps the actions.
    EXPECT_EQ(reader->widgetFromJsonFile("ui/none.json"), nullptr);
    EXPECT_NE(manager->getActionByName("keep.json", "go"), nullptr);

    // The binary good read stores "go" under "keep.csb". The next read has no "animation" and
    // still keeps it.
    ASSERT_NE(binary("keep.csb", good), nullptr);
    ASSERT_NE(binary("keep.csb", test::uiDocument("1.6.0.0", widgetNode("Panel", {}))), nullptr);
    EXPECT_NE(manager->getActionByName("keep.csb", "go"), nullptr);
    // A binary file that does not exist returns null.
    EXPECT_EQ(reader->widgetFromBinaryFile("ui/none.csb"), nullptr);
}

// Damaged files: every truncation and a walk of byte flips give a tree or
// null, never a crash or a read past the data (run under the sanitizers).
TEST_F(GUIReaderTest, DamagedFilesGiveNullOrATree) {
    // The record at frame 0 has extra attributes and a custom easing argument, so the damage also
    // hits the action parsing.
    const Doc anim = test::animation({test::uiAction(
        "go", {test::actionTrack(5, {test::actionRecord(0, {{"positionx", Doc::num(1)}, {"positiony", Doc::num(2)},
                                                            {"colorr", Doc::integer(3)}}, -1, {0.5}),
                                     test::moveRecord(4, 9, 9)})})});
    // The document brings in a custom property, a ListView, design sizes and animation, so damage
    // can fall in each of them.
    const Doc doc = test::uiDocument(
        "1.6.0.0",
        widgetNode("Panel", {{"width", Doc::num(10)}},
                   {widgetNode("Button", {{"actiontag", Doc::integer(5)}, {"customProperty", Doc::str("{}")}},
                               {widgetNode("ImageView", {{"x", Doc::num(1)}})}),
                    widgetNode("ListView", {}, {widgetNode("Button", {})})}),
        {{"designWidth", Doc::num(10)}, {"designHeight", Doc::num(10)}, {"animation", anim}});
    for (bool useBinary : {false, true}) {
        const std::string bytes = useBinary ? test::toCsb(doc) : test::toJson(doc);
        const std::string name = useBinary ? "bad.csb" : "bad.json";
        // Writes the damaged bytes, reads them with the matching entry point and ignores the
        // result. Only a crash or a bad read would fail the test.
        auto readBack = [&](const std::string& data) {
            write(name, data);
            if (useBinary) {
                reader->widgetFromBinaryFile(name.c_str());
            } else {
                reader->widgetFromJsonFile(name.c_str());
            }
            // Actions are released after each read so they do not build up over hundreds of reads.
            ActionManagerEx::getInstance()->releaseActions();
        };
        // Binary data is cut at every byte. JSON is cut every seventh byte to keep the run short.
        const size_t step = useBinary ? 1 : 7;
        for (size_t cut = 0; cut < bytes.size(); cut += step) {
            readBack(bytes.substr(0, cut));
        }
        // Flips a byte every third byte in the binary form and every eleventh in the JSON form.
        for (size_t at = 0; at < bytes.size(); at += useBinary ? 3 : 11) {
            std::string flipped = bytes;
            // XOR with a fixed mask always changes the byte.
            flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
            readBack(flipped);
        }
    }
}

// A chain of 401 nested panels makes both readers log that the tree is cut, and still return a
// root.
TEST_F(GUIReaderTest, DeepTreesAreCut) {
    Doc tree = widgetNode("Panel", {});
    // Each pass wraps the tree so far in a new panel, so after the loop the first panel is 400
    // levels deep.
    for (int i = 0; i < 400; ++i) {
        tree = widgetNode("Panel", {}, {tree});
    }
    for (const char* version : {"", "1.6.0.0"}) {
        test::LogCapture log;
        ui::Widget* root = json("deep.json", test::uiDocument(version, tree));
        EXPECT_NE(root, nullptr) << version;
        EXPECT_TRUE(log.contains("is cut")) << version;
    }
}

} // namespace
} // namespace kiln
